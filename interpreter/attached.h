// Attached rules: a copy of the program file may carry a compiled rule file
// after its executable image, behind the marker "RMP" and a title.
#ifndef VEXLOR_INTERPRETER_ATTACHED_H_
#define VEXLOR_INTERPRETER_ATTACHED_H_

#include <cstdint>

namespace vexlor {

/// Longest title an attachment may carry.
constexpr int kMaxTitle = 256;

/// Where the executable image in `fd` ends: for an MS-DOS image ("MZ") from
/// its page counts, for an ELF image the end of the furthest of its
/// segments, sections and header tables. 0 when the format is unknown or
/// the headers cannot be read.
uint64_t ImageEnd(int fd);

struct RunState;

/// Looks for rules attached to the program's own file (found through
/// /proc/self/exe, else `argv0`). When there are some, writes their title
/// to standard error (with `show_title`), makes standard input read them
/// and returns 1; else 0. -1 when the program file cannot be read (the run
/// has ended with the error).
int OpenAttachedRules(RunState& run, const char* argv0, bool show_title);

}  // namespace vexlor

#endif  // VEXLOR_INTERPRETER_ATTACHED_H_
