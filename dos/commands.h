// The commands of the command interpreter stand-in: cls, del, md, copy and
// ren on DOS paths, with DOS's messages on standard output.
#ifndef VEXLOR_DOS_COMMANDS_H_
#define VEXLOR_DOS_COMMANDS_H_

namespace vexlor::dos {

/// Carries out one command line; 0 when the command did its work, 1 when it
/// failed or is not known. The line is data: it is split into words at
/// blanks and TABs and nothing in it is handed to another program.
int run_dos_command(const char* command_line);

}  // namespace vexlor::dos

#endif  // VEXLOR_DOS_COMMANDS_H_
