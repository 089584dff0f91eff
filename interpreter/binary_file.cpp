#include "interpreter/binary_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vexlor {

void InitInput(Input& in, int fd) {
  in.fd = fd;
  in.p = in.saBuf;
  in.nPos = in.nLen = 0;
  in.pKeep = nullptr;
  in.lKeepFrom = in.lKeepTo = in.lSeen = 0;
  in.nKept = 0;
  in.lLimit = kNoLimit;
}

void InitMemoryInput(Input& in, const void* bytes, size_t n) {
  in.fd = -1;
  in.p = static_cast<const unsigned char*>(bytes);
  in.nPos = 0;
  in.nLen = n;
  in.pKeep = nullptr;
  in.lKeepFrom = in.lKeepTo = in.lSeen = 0;
  in.nKept = 0;
  in.lLimit = kNoLimit;
}

bool OpenBinary(Input& in, const char* name) {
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
  InitInput(in, fd);
  return true;
}

bool BinarySize(const Input& in, uint64_t* size) {
  if (in.fd < 0) {
    *size = in.nLen;
    return true;
  }
  struct stat st;
  if (fstat(in.fd, &st) != 0) return false;
  if (S_ISREG(st.st_mode)) {
    *size = static_cast<uint64_t>(st.st_size);
  } else if (S_ISBLK(st.st_mode)) {
    // A disk or partition: its status says 0 bytes, its end says how many.
    off_t end = lseek(in.fd, 0, SEEK_END);
    if (end < 0 || lseek(in.fd, 0, SEEK_SET) < 0) return false;
    *size = static_cast<uint64_t>(end);
  } else {
    // A pipe or a character device has no size: list it to its end.
    *size = kUnknownSize;
  }
  return true;
}

long InputFill(Input& in) {
  if (in.nPos < in.nLen) return static_cast<long>(in.nLen - in.nPos);
  if (in.fd < 0) return 0;
  size_t want = sizeof in.saBuf;
  if (in.lLimit != kNoLimit) {
    off_t at = lseek(in.fd, 0, SEEK_CUR);
    if (at < 0) return -1;
    uint64_t left = static_cast<uint64_t>(at) < in.lLimit ? in.lLimit - static_cast<uint64_t>(at) : 0;
    if (left < want) want = static_cast<size_t>(left);
    if (want == 0) return 0;
  }
  ssize_t r;
  do r = read(in.fd, in.saBuf, want);
  while (r < 0 && errno == EINTR);
  if (r < 0) return -1;
  in.p = in.saBuf;
  in.nPos = 0;
  in.nLen = static_cast<size_t>(r);
  if (in.pKeep != nullptr && r > 0) InputKeep(in, in.saBuf, in.nLen);
  return r;
}

void InputKeep(Input& in, const unsigned char* bytes, size_t n) {
  uint64_t from = in.lSeen, to = in.lSeen + n;
  in.lSeen = to;
  uint64_t keepFrom = in.lKeepFrom + in.nKept, keepTo = in.lKeepTo;
  if (in.pKeep == nullptr || to <= keepFrom || from >= keepTo) return;
  uint64_t a = from > keepFrom ? from : keepFrom, b = to < keepTo ? to : keepTo;
  memcpy(in.pKeep + (a - in.lKeepFrom), bytes + (a - from), b - a);
  in.nKept = static_cast<uint32_t>(b - in.lKeepFrom);
}

long long InputSkip(Input& in, uint64_t n) {
  uint64_t got = 0;
  size_t k = in.nLen - in.nPos;
  if (k > n) k = static_cast<size_t>(n);
  in.nPos += k;
  got += k;
  if (got == n) return static_cast<long long>(got);
  // Only a file moves on by its position; a pipe or a device is read.
  struct stat st;
  if (in.fd >= 0 && fstat(in.fd, &st) == 0 && S_ISREG(st.st_mode) &&
      lseek(in.fd, static_cast<off_t>(n - got), SEEK_CUR) >= 0) {
    // The buffer no longer holds the bytes before the file's position.
    in.nPos = in.nLen = 0;
    return static_cast<long long>(n);
  }
  while (got < n) {
    long avail = InputFill(in);
    if (avail < 0) return -1;
    if (avail == 0) break;
    k = static_cast<size_t>(avail);
    if (k > n - got) k = static_cast<size_t>(n - got);
    in.nPos += k;
    got += k;
  }
  return static_cast<long long>(got);
}

bool InputCanSeek(const Input& in) {
  if (in.fd < 0) return true;
  struct stat st;
  return fstat(in.fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode));
}

bool InputSeek(Input& in, uint64_t lAt, uint64_t lTarget) {
  // The buffer holds the bytes from lAt - nPos up to the file's position:
  // reads are sequential, and a skip by the file's position empties it.
  uint64_t lFirst = lAt - in.nPos, lLast = lAt + (in.nLen - in.nPos);
  if (lTarget >= lFirst && lTarget <= lLast) {
    in.nPos = static_cast<size_t>(lTarget - lFirst);
    return true;
  }
  if (in.fd < 0) {
    in.nPos = in.nLen;
    return true;
  }
  if (lseek(in.fd, static_cast<off_t>(lTarget), SEEK_SET) < 0) return false;
  in.p = in.saBuf;
  in.nPos = in.nLen = 0;
  return true;
}

long InputRead(Input& in, unsigned char* dst, size_t n) {
  size_t got = 0;
  while (got < n) {
    long avail = InputFill(in);
    if (avail < 0) return -1;
    if (avail == 0) break;
    size_t k = static_cast<size_t>(avail);
    if (k > n - got) k = n - got;
    memcpy(dst + got, in.p + in.nPos, k);
    in.nPos += k;
    got += k;
  }
  return static_cast<long>(got);
}

}  // namespace vexlor
