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
  if (S_ISREG(st.st_mode)) {
    *size = static_cast<uint64_t>(st.st_size);
  } else if (S_ISBLK(st.st_mode)) {
    // A disk or partition: its status says 0 bytes, its end says how many.
    off_t end = lseek(fdBinary, 0, SEEK_END);
    if (end < 0 || lseek(fdBinary, 0, SEEK_SET) < 0) return false;
    *size = static_cast<uint64_t>(end);
  } else {
    // A pipe or a character device has no size: list it to its end.
    *size = kUnknownSize;
  }
  return true;
}

long BinaryRead(unsigned char* dst, size_t n) {
  // The common case, a field of at most 8 bytes wholly in the buffer, is
  // copied without the general loop.
  if (nBinLen - nBinPos >= n) {
    const unsigned char* src = saBinBuf + nBinPos;
    for (size_t i = 0; i < n; ++i) dst[i] = src[i];
    nBinPos += n;
    return static_cast<long>(n);
  }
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
