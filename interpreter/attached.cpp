#include "interpreter/attached.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "interpreter/run.h"

namespace vexlor {
namespace {

constexpr uint32_t kSectionNoBits = 8;  // a section that takes no file bytes

// Reads an unsigned field of `size` bytes at `offset` in the byte order of
// the ELF file; false when it lies outside the file.
bool Field(int fd, uint64_t offset, int size, bool big, uint64_t* value) {
  unsigned char b[8];
  if (pread(fd, b, static_cast<size_t>(size), static_cast<off_t>(offset)) !=
      size)
    return false;
  uint64_t v = 0;
  for (int i = 0; i < size; ++i)
    v = (v << 8) | b[big ? i : size - 1 - i];
  *value = v;
  return true;
}

void Furthest(uint64_t* end, uint64_t offset, uint64_t size) {
  if (offset + size >= offset && offset + size > *end) *end = offset + size;
}

// Offsets of the ELF header fields and table entries this needs, for the
// 32-bit and the 64-bit class.
struct ElfLayout {
  int word;  // size of an offset or size field
  int phoff, shoff, ehsize;
  int ph_offset, ph_filesz, ph_min;  // in a program header
  int sh_type, sh_offset, sh_size, sh_min;  // in a section header
};
constexpr ElfLayout kElf32 = {4, 28, 32, 40, 4, 16, 32, 4, 16, 20, 40};
constexpr ElfLayout kElf64 = {8, 32, 40, 52, 8, 32, 56, 4, 24, 32, 64};

uint64_t ElfImageEnd(int fd, const unsigned char* ident) {
  if (ident[4] != 1 && ident[4] != 2) return 0;
  if (ident[5] != 1 && ident[5] != 2) return 0;
  const ElfLayout& L = ident[4] == 1 ? kElf32 : kElf64;
  bool big = ident[5] == 2;
  uint64_t phoff, shoff, ehsize, phentsize, phnum, shentsize, shnum;
  if (!Field(fd, L.phoff, L.word, big, &phoff) ||
      !Field(fd, L.shoff, L.word, big, &shoff) ||
      !Field(fd, L.ehsize, 2, big, &ehsize) ||
      !Field(fd, L.ehsize + 2, 2, big, &phentsize) ||
      !Field(fd, L.ehsize + 4, 2, big, &phnum) ||
      !Field(fd, L.ehsize + 6, 2, big, &shentsize) ||
      !Field(fd, L.ehsize + 8, 2, big, &shnum))
    return 0;
  if ((phnum > 0 && phentsize < static_cast<uint64_t>(L.ph_min)) ||
      (shnum > 0 && shentsize < static_cast<uint64_t>(L.sh_min)))
    return 0;
  uint64_t end = ehsize;
  Furthest(&end, phoff, phnum * phentsize);
  Furthest(&end, shoff, shnum * shentsize);
  for (uint64_t i = 0; i < phnum; ++i) {
    uint64_t at = phoff + i * phentsize, offset, filesz;
    if (!Field(fd, at + L.ph_offset, L.word, big, &offset) ||
        !Field(fd, at + L.ph_filesz, L.word, big, &filesz))
      return 0;
    Furthest(&end, offset, filesz);
  }
  for (uint64_t i = 0; i < shnum; ++i) {
    uint64_t at = shoff + i * shentsize, type, offset, size;
    if (!Field(fd, at + L.sh_type, 4, big, &type) ||
        !Field(fd, at + L.sh_offset, L.word, big, &offset) ||
        !Field(fd, at + L.sh_size, L.word, big, &size))
      return 0;
    if (type != kSectionNoBits) Furthest(&end, offset, size);
  }
  return end;
}

}  // namespace

uint64_t ImageEnd(int fd) {
  unsigned char head[16];
  ssize_t n = pread(fd, head, sizeof head, 0);
  if (n >= 6 && head[0] == 'M' && head[1] == 'Z') {
    unsigned pages = head[4] | (head[5] << 8);
    unsigned last = head[2] | (head[3] << 8);
    if (pages == 0) return 0;
    return 512ull * (pages - 1) + last;
  }
  if (n == 16 && memcmp(head, "\x7f" "ELF", 4) == 0) return ElfImageEnd(fd, head);
  return 0;
}

int OpenAttachedRules(RunState& run, const char* argv0, bool show_title) {
  // The running program's own file, not whatever argv[0] happens to name in
  // the current directory (a program started through PATH has no path
  // there, and a file of that name nearby is somebody else's).
  const char* path = "/proc/self/exe";
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0 && argv0 != nullptr) {
    path = argv0;
    fd = open(path, O_RDONLY | O_CLOEXEC);
  }
  if (fd < 0) return 0;
  unsigned char head[6];
  ssize_t r = pread(fd, head, sizeof head, 0);
  if (r != static_cast<ssize_t>(sizeof head)) {
    if (r < 0) run.iSysError = errno;
    close(fd);
    Fail(run, "Cannot read %s", path);
    return -1;
  }
  uint64_t end = ImageEnd(fd);
  char marker[3];
  char title[kMaxTitle + 2] = {0};
  ssize_t got = 0;
  if (end != 0 && pread(fd, marker, 3, static_cast<off_t>(end)) == 3 &&
      memcmp(marker, "RMP", 3) == 0)
    got = pread(fd, title, kMaxTitle + 1, static_cast<off_t>(end + 3));
  size_t len = strlen(title);
  // No title bytes, or a title without its zero byte: not an attachment.
  if (got <= 0 || len > kMaxTitle) {
    close(fd);
    return 0;
  }
  if (show_title) fprintf(stderr, "%s\n", title);
  if (lseek(fd, static_cast<off_t>(end + 3 + len + 1), SEEK_SET) < 0 ||
      dup2(fd, 0) < 0) {
    close(fd);
    return 0;
  }
  close(fd);
  return 1;
}

}  // namespace vexlor
