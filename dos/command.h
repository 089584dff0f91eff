// Starting the DOS command interpreter.
#ifndef VEXLOR_DOS_COMMAND_H_
#define VEXLOR_DOS_COMMAND_H_

namespace vexlor::dos {

/// Runs `command_line` through the command interpreter and waits for it:
/// the program COMSPEC names, with the arguments "/c" and the line; when
/// COMSPEC is unset or names no file, "command.com" found along PATH. The
/// line is passed as one argument and never reaches a host shell. Returns
/// the interpreter's exit status (128 + signal when a signal ended it), or
/// -1 with errno set when no interpreter could be started.
int run_command(const char* command_line);

}  // namespace vexlor::dos

#endif  // VEXLOR_DOS_COMMAND_H_
