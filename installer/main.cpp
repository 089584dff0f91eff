// install: puts the distribution into X:\VEXLOR and that directory on the
// PATH of AUTOEXEC.BAT. It takes no arguments but --help and --version
// (other words are ignored, an unknown option refused); it is started from
// the directory that holds the distribution files.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dos/command.h"
#include "dos/drives.h"
#include "cli/options.h"
#include "installer/installation.h"
#include "installer/shared.h"

using namespace vexlor::dos;
using namespace vexlor::installer;

namespace {

const char kHelp[] =
    "Usage:  install\n"
    "Copies the distribution files of the current directory into X:\\VEXLOR\n"
    "on the DOS drive you choose and adds that directory to the PATH in\n"
    "AUTOEXEC.BAT on the drive the computer boots from. It asks for the\n"
    "drives, shows what it will do and asks Y or N.\n"
    "\n"
    "Drives are host directories, mapped in DOSDRIVES as letter=directory\n"
    "entries separated by \";\"; commands go to the program that COMSPEC\n"
    "names, else to command.com on PATH:\n"
    "  cd /path/to/distribution-files\n"
    "  DOSDRIVES=\"A=$PWD;C=$HOME/dos-c\" COMSPEC=/path/to/command.com install\n"
    "\n"
    "Exit status 0 after an installation or the answer N, 1 after an error.\n";

// --help and --version answer at once; install takes no other argument
// and has always ignored what it was given, but a word that looks like an
// option it does not know is a mistake it says so of, before it starts.
void take_options(int argc, char** argv) {
  using namespace vexlor;
  ScannedOptions options = ScanOptions(argc, argv, kOptionHelp | kOptionVersion);
  if (options.unknown) {
    fprintf(stderr, "Unknown option: %s\nUsage:  install\n", options.unknown);
    exit(1);
  }
  if (options.given & kOptionHelp) {
    fputs(kHelp, stdout);
    exit(0);
  }
  if (options.given & kOptionVersion) {
    printf("Vexlor Installation Program, Version 1.0\n"
           "Vexlor %s. Copyright (C) The Vexlor developers; MIT licence.\n",
           kPackageVersion);
    exit(0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  take_options(argc, argv);
  // The console shows every character as it is written, so that prompts
  // and the command interpreter's own messages appear in order.
  setvbuf(stdout, nullptr, _IONBF, 0);
  if (run_command("cls") == -1)
    abort_install("Could not execute COMMAND.COM -- %s", strerror(errno));
  fputs("Vexlor Installation Program, Version 1.0\n", stderr);
  fputs("Copyright (C) The Vexlor developers. All rights reserved.\n", stderr);
  // Without a drive every answer would only get "Drive does not exist".
  if (!any_drive_mapped())
    abort_install("No drive is mapped: set DOSDRIVES to letter=directory entries separated "
                  "by ;, as in DOSDRIVES=\"A=/path/to/distribution;C=/path/to/boot-drive\"");

  Installation installation;
  if (!run_dialogue(installation)) return 0;
  puts("\nBeginning installation...");
  check_autoexec(installation);
  copy_product_files(installation);
  update_autoexec(installation);
  return 0;
}
