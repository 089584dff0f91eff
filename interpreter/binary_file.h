// The binary file: opened once, read strictly in sequence through an
// 8,192-byte buffer, never repositioned.
#ifndef VEXLOR_INTERPRETER_BINARY_FILE_H_
#define VEXLOR_INTERPRETER_BINARY_FILE_H_

#include <cstddef>
#include <cstdint>

namespace vexlor {

constexpr size_t kBinaryBufferSize = 8192;

/// Opens `name` for reading; false (errno set) when it cannot be opened or
/// is a directory.
bool OpenBinary(const char* name);
/// The size BinarySize gives a pipe or character device: beyond every
/// 32-bit offset, so that it is listed up to its end.
constexpr uint64_t kUnknownSize = uint64_t{1} << 32;

/// The size of the open file in bytes; false (errno set) when unavailable.
bool BinarySize(uint64_t* size);
/// Reads up to `n` bytes; fewer only at the end of the file. -1 on a read
/// error (errno set).
long BinaryRead(unsigned char* dst, size_t n);

}  // namespace vexlor

#endif  // VEXLOR_INTERPRETER_BINARY_FILE_H_
