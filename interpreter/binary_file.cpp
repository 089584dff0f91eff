#include "interpreter/binary_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vexlor {
namespace {

int fdBinary = -1;
unsigned char saBinBuf[kBinaryBufferSize];
size_t nBinPos = 0, nBinLen = 0;

}  // namespace

bool OpenBinary(const char* name) {
  int fd = open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  // A directory opens, but holds no bytes to list: refuse it here, where the
  // message can say so, rather than at the first read.
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    errno = EISDIR;
    return false;
  }
  fdBinary = fd;
  nBinPos = nBinLen = 0;
  return true;
}

bool BinarySize(uint64_t* size) {
  struct stat st;
  if (fstat(fdBinary, &st) != 0) return false;
  *size = static_cast<uint64_t>(st.st_size);
  return true;
}

long BinaryRead(unsigned char* dst, size_t n) {
  size_t got = 0;
  while (got < n) {
    if (nBinPos == nBinLen) {
      ssize_t r;
      do r = read(fdBinary, saBinBuf, sizeof saBinBuf);
      while (r < 0 && errno == EINTR);
      if (r < 0) return -1;
      if (r == 0) break;
      nBinLen = static_cast<size_t>(r);
      nBinPos = 0;
    }
    size_t k = nBinLen - nBinPos;
    if (k > n - got) k = n - got;
    memcpy(dst + got, saBinBuf + nBinPos, k);
    nBinPos += k;
    got += k;
  }
  return static_cast<long>(got);
}

}  // namespace vexlor
