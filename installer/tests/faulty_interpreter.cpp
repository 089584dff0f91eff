// A command interpreter for the tests: command.com's commands, except that
// every ren fails the way it would on a disk error, after the del before it
// has done its work.
#include <strings.h>

#include <cstdio>

#include "dos/commands.h"

int main(int argc, char** argv) {
  if (argc != 3 || strcasecmp(argv[1], "/c") != 0) return 1;
  if (strncasecmp(argv[2], "ren ", 4) == 0) {
    puts("Write fault");
    return 1;
  }
  return run_dos_command(argv[2]);
}
