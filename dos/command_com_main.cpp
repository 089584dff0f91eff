// command.com: the command interpreter the installer starts, as
// "command.com /c <command line>". It carries out one command and ends.
#include <strings.h>

#include <cstdio>
#include <string>

#include "dos/commands.h"

using vexlor::dos::run_dos_command;

int main(int argc, char** argv) {
  if (argc < 3 || strcasecmp(argv[1], "/c") != 0) {
    fputs("usage: command.com /c <command line>\n", stderr);
    return 1;
  }
  // DOS hands the interpreter one command line; words given separately are
  // joined back into it.
  std::string line = argv[2];
  for (int i = 3; i < argc; ++i) line += std::string(" ") + argv[i];
  int status = run_dos_command(line.c_str());
  return fflush(stdout) == 0 ? status : 1;
}
