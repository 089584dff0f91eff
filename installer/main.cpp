// install: puts the distribution into X:\VEXLOR and that directory on the
// PATH of AUTOEXEC.BAT. It takes no arguments; it is started from the
// directory that holds the distribution files.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "dos/command.h"
#include "dos/drives.h"
#include "installer/installation.h"
#include "installer/shared.h"

int main() {
  // The console shows every character as it is written, so that prompts
  // and the command interpreter's own messages appear in order.
  setvbuf(stdout, nullptr, _IONBF, 0);
  if (run_command("cls") == -1)
    abort_install(join_strings({"Could not execute COMMAND.COM -- ", strerror(errno)}));
  fputs("Vexlor Installation Program, Version 1.0\n", stderr);
  fputs("Copyright (C) The Vexlor developers. All rights reserved.\n", stderr);
  // Without a drive every answer would only get "Drive does not exist".
  if (!any_drive_mapped())
    abort_install("No drive is mapped: set DOSDRIVES to letter=directory entries separated "
                  "by ;, as in DOSDRIVES=\"A=/path/to/distribution;C=/path/to/boot-drive\"");

  Installation installation;
  if (!run_dialogue(installation)) return 0;
  puts("\nBeginning installation...");
  copy_product_files(installation);
  update_autoexec(installation);
  return 0;
}
