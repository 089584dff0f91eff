// Start-up of vexlfi: the interrupt handler, the banner, the command line
// and its checks, the binary file, the rules, and the walk that never
// returns.
#ifndef VEXLOR_INTERPRETER_STARTUP_H_
#define VEXLOR_INTERPRETER_STARTUP_H_

#include <cstdint>

namespace vexlor {

/// Most text characters per listing line (W).
constexpr uint32_t kMaxWidth = 1024;

/// The handler of the keyboard interrupt (SIGINT, SIGTERM): drops the
/// pending listing, ends it with a line break, exit code 3.
void OnBreak(int signal);

/// A parameter's number: signed 32-bit decimal, or hexadecimal when the
/// decimal conversion stops at an x (0x1A); the whole text must be used.
/// Kept as an unsigned number, so -1 is 0xFFFFFFFF.
bool ConvertParameter(const char* text, uint32_t* value);

/// The program name for the usage text: no directory, no extension.
void ProgramBaseName(const char* path, char* out, unsigned size);

/// The whole run; returns only the usage exit code 1.
int VexlfiMain(int argc, char** argv);

}  // namespace vexlor

#endif  // VEXLOR_INTERPRETER_STARTUP_H_
