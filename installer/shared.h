// Routines that every step of the installation uses: joining short texts,
// the one error routine, and reading an answer key.
#ifndef VEXLOR_INSTALLER_SHARED_H_
#define VEXLOR_INSTALLER_SHARED_H_

#include <initializer_list>

/// Joins the texts into one shared 512-byte buffer and returns it; the next
/// call overwrites it, so pass the result straight on. A join longer than
/// 511 bytes is cut there.
const char* join_strings(std::initializer_list<const char*> parts);

/// Reports `message` in the installer's error block on standard output and
/// ends the program with exit code 1. Nothing already done is undone.
[[noreturn]] void abort_install(const char* message);

/// One answer key, echoed on standard output with a line end: a letter in
/// upper case, a cursor or function key as "?", anything else as it is.
/// At the end of input the installation is aborted: there is no one left to
/// answer, and waiting would hang.
char read_choice_key();

#endif  // VEXLOR_INSTALLER_SHARED_H_
