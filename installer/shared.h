// Routines that every step of the installation uses: joining short texts,
// the one error routine, and reading an answer key.
#ifndef VEXLOR_INSTALLER_SHARED_H_
#define VEXLOR_INSTALLER_SHARED_H_

#include <initializer_list>

namespace vexlor::installer {

/// Joins the texts into one shared 512-byte buffer and returns it; the next
/// call overwrites it, so pass the result straight on. A join longer than
/// 511 bytes is cut there.
const char* join_strings(std::initializer_list<const char*> parts);

/// Reports the message that `fmt` (printf) makes, cut at 511 bytes as a
/// join is, in the installer's error block on standard output and ends the
/// program with exit code 1. Nothing already done is undone.
[[noreturn]] void abort_install(const char* fmt, ...)
    __attribute__((format(printf, 1, 2)));

/// One answer key, echoed on standard output with a line end: a letter in
/// upper case, a cursor or function key as "?", anything else as it is.
/// At the end of input the installation is aborted: there is no one left to
/// answer, and waiting would hang.
char read_choice_key();

}  // namespace vexlor::installer

#endif  // VEXLOR_INSTALLER_SHARED_H_
