// The command line's parameters (L<length>, S<start>, W<width>), the range
// they select in a file of a given size, and the program name for the
// usage text.
#ifndef VEXLOR_INTERPRETER_PARAMETERS_H_
#define VEXLOR_INTERPRETER_PARAMETERS_H_

#include <cstdint>

namespace vexlor {

struct RunState;

/// Most text characters per listing line (W).
constexpr uint32_t kMaxWidth = 1024;

/// A parameter's number: signed 32-bit decimal, or hexadecimal when the
/// decimal conversion stops at an x (0x1A); the whole text must be used.
/// Kept as an unsigned number, so -1 is 0xFFFFFFFF.
bool ConvertParameter(const char* text, uint32_t* value);

/// The same for an offset or a length (S, L), which may also be given as
/// any unsigned 32-bit number: 4294967295 and 0xFFFFFFFF are -1.
bool ConvertOffsetParameter(const char* text, uint32_t* value);

/// The program name for the usage text: no directory, no extension.
void ProgramBaseName(const char* path, char* out, unsigned size);

/// Sets the parameter `word` (its letter in either case, then its number).
/// False when it is invalid (the run has ended with the error).
bool SetParameter(RunState& run, const char* word);

/// Sets the end of the range for a file of `size` bytes. False when the
/// listing ends before it begins: nothing to list (END_NOTHING) or a length
/// that cannot be (an error).
bool SetRange(RunState& run, uint64_t size);

}  // namespace vexlor

#endif  // VEXLOR_INTERPRETER_PARAMETERS_H_
