// The listing's output buffer: 16,384 bytes in front of standard output, with
// the three operations the listing needs besides appending: write out,
// discard, and retract the last pending byte. An append that does not fit
// writes the buffer out first, as a block-buffered stream does. Where the
// buffer is written out decides how much room is left later, and the listing
// breaks quoted text by that room, so every append matches one write of the
// listing's layout (one label column, one number, one blank of padding).
#ifndef VEXLOR_INTERPRETER_OUTPUT_H_
#define VEXLOR_INTERPRETER_OUTPUT_H_

#include <cstddef>
#include <cstdint>

namespace vexlor {

constexpr size_t kOutputBufferSize = 16384;

/// Points the buffer at another descriptor (standard output by default).
void SetOutputFd(int fd);

/// Room for at least `n` bytes (n <= kOutputBufferSize), writing the buffer
/// out first when they do not fit. Fill it, then OutCommit what was written.
char* OutSpace(size_t n);
void OutCommit(size_t n);

void OutBytes(const char* bytes, size_t n);
void OutText(const char* text);
void OutChar(char c);
/// `n` appends of one blank each: the buffer is filled to its end first.
void OutBlanks(size_t n);
/// "%d" with at least `digits` digits ("%.04d", "%.06ld").
void OutDecimal(int32_t value, int digits);
/// `prefix`, then upper-case hexadecimal zero-filled to `digits` digits
/// ("0x%08lX"), as one append.
void OutHex(const char* prefix, uint32_t value, int digits);

size_t OutPending();
size_t OutRoom();
/// Passes the pending bytes to the output and empties the buffer.
void FlushOutput();
/// Empties the buffer without writing; safe inside a signal handler.
void DiscardOutput();
/// Removes the last pending byte; does nothing when none is pending.
void RetractOutput();

}  // namespace vexlor

#endif  // VEXLOR_INTERPRETER_OUTPUT_H_
