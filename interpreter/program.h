// Program-wide state of one vexlfi run: the binary file, the requested range
// and width, and the byte orders. Set by start-up; read by the walk and the
// listing.
#ifndef VEXLOR_INTERPRETER_PROGRAM_H_
#define VEXLOR_INTERPRETER_PROGRAM_H_

#include <cstdint>

namespace vexlor {

extern const char* sBinaryName;  // the binary file name as given
extern uint32_t lStart;          // fields ending at or before it are not listed
extern uint32_t lLength;         // bytes to list from lStart
extern uint32_t lEnd;            // the listing ends after the field passing it
extern uint32_t lWidth;          // text characters per listing line
extern int wHostOrder;           // 0: this machine is LSB first, 1: MSB first
extern uint32_t lOffset;         // current offset in the binary file

/// Ends the listing normally: a final line break, the buffer written out,
/// exit code 0.
[[noreturn]] void EndListing();

}  // namespace vexlor

#endif  // VEXLOR_INTERPRETER_PROGRAM_H_
