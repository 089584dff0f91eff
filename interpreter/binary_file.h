// Sequential input: the binary file (or the compiled rule file), read in
// sequence through an 8,192-byte buffer; or bytes already in memory, read in
// place. Only a visit at another offset (AT) repositions it, and only a file
// that can be read again allows that.
#ifndef VEXLOR_INTERPRETER_BINARY_FILE_H_
#define VEXLOR_INTERPRETER_BINARY_FILE_H_

#include <cstddef>
#include <cstdint>

namespace vexlor {

constexpr size_t kBinaryBufferSize = 8192;

/// The size BinarySize gives a pipe or character device: beyond every
/// 32-bit offset, so that it is listed up to its end.
constexpr uint64_t kUnknownSize = uint64_t{1} << 32;

struct Input {
  int fd;                   // -1: only the bytes in memory
  const unsigned char* p;   // the bytes not yet taken: p[nPos..nLen)
  size_t nPos, nLen;
  unsigned char saBuf[kBinaryBufferSize];
  // Bytes [lKeepFrom, lKeepTo) of what is read from fd go to pKeep as
  // they pass, when it is set (the driver keeps a pipe's bytes so for an
  // output that shows them); nKept of them so far.
  unsigned char* pKeep;
  uint64_t lKeepFrom, lKeepTo;
  uint64_t lSeen;  // bytes read from fd so far
  // No byte at or past this offset of fd is delivered: a file's size as
  // measured at the start, so that one that grows meanwhile ends there (and
  // the walk can tell). kNoLimit: none.
  uint64_t lLimit;
  uint32_t nKept;
};

constexpr uint64_t kNoLimit = ~uint64_t{0};

/// Keeps what of `bytes`, the `n` bytes read from fd after lSeen, falls in
/// the window to keep, and counts them in lSeen.
void InputKeep(Input& in, const unsigned char* bytes, size_t n);

/// An input reading descriptor `fd`.
void InitInput(Input& in, int fd);
/// An input of the `n` bytes at `bytes` (kept, not copied).
void InitMemoryInput(Input& in, const void* bytes, size_t n);

/// Opens `name` for reading into `in`; false (errno set) when it cannot be
/// opened or is a directory.
bool OpenBinary(Input& in, const char* name);
/// The size of the open file in bytes; false (errno set) when unavailable.
bool BinarySize(const Input& in, uint64_t* size);

/// Makes at least one byte available when the input has more; 0 at the end,
/// -1 on a read error (errno set), else the bytes available.
long InputFill(Input& in);

/// Reads up to `n` bytes; fewer only at the end of the input. -1 on a read
/// error (errno set).
long InputRead(Input& in, unsigned char* dst, size_t n);

/// Passes over the next `n` bytes without copying them: in the buffer, then
/// by moving a file's position on, or by reading and dropping what a pipe
/// holds. Returns the bytes passed over, fewer only at the end of the
/// input; -1 on a read error (errno set). A file's position may be moved
/// past its end: the caller checks the target against the file's size.
long long InputSkip(Input& in, uint64_t n);

/// Whether the input can be repositioned: bytes in memory, a file or a
/// disk; not a pipe or another device.
bool InputCanSeek(const Input& in);

/// Repositions the input, whose next byte is at offset `lAt` of the file,
/// to offset `lTarget`: within the buffered bytes by moving in it, else by
/// moving the file's position (the buffer then starts empty). False (errno
/// set) when the file cannot be repositioned. Bytes in memory end at their
/// end: a target past it reads nothing.
bool InputSeek(Input& in, uint64_t lAt, uint64_t lTarget);

}  // namespace vexlor

#endif  // VEXLOR_INTERPRETER_BINARY_FILE_H_
