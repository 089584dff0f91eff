// The interpreter's one error routine, and the system error indicator that
// decides whether a message carries the system's text.
#ifndef VEXLOR_INTERPRETER_FATAL_H_
#define VEXLOR_INTERPRETER_FATAL_H_

namespace vexlor {

/// Writes out the listing, reports "ERROR(offset 0x<offset>): <message>" on
/// standard error (with ": <system text>" after a failed system call), ends
/// the listing with a line break and exits with code 3.
[[noreturn]] void Fatal(const char* fmt, ...)
    __attribute__((format(printf, 1, 2)));

/// Records the errno of a failed system call whose failure is reported next.
void SetSysError(int error);
/// Forgets any earlier failure; the walk does this at its start.
void ClearSysError();

}  // namespace vexlor

#endif  // VEXLOR_INTERPRETER_FATAL_H_
