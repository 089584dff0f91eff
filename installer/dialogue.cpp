// The questions: target drive, boot drive, summary and confirmation.
#include <cstdio>
#include <cstring>
#include <string>

#include "dos/paths.h"
#include "installer/installation.h"
#include "installer/shared.h"

namespace vexlor::installer {

using namespace vexlor::dos;

namespace {

// Asks for a drive until the answer is a letter whose drive exists.
void ask_drive(const char* question, char drive[2]) {
  for (;;) {
    printf("%s\n", question);
    fputs(">>> Drive (A-Z)? ", stdout);
    drive[0] = read_choice_key();
    // The terminator makes the two bytes a C string, which the messages here and the paths built
    // from `drive` rely on.
    drive[1] = '\0';
    // The range is tested first, so the drive lookup below only ever gets a path that starts with
    // a letter, such as "C:\.".
    if (drive[0] < 'A' || drive[0] > 'Z') {
      printf("** Invalid Drive: %s %s\n", drive, "**");
    } else if (!dos_exists(join_strings({drive, ":\\."}))) {
      printf("** Drive does not exist: %s %s\n", drive, "**");
    } else {
      return;
    }
  }
}

// Either system file in the drive's root is enough; the second is looked for only when the first
// is absent.
bool is_bootable(const char drive[2]) {
  return dos_exists(join_strings({drive, ":\\IBMBIO.COM"})) ||
         dos_exists(join_strings({drive, ":\\IO.SYS"}));
}

// kOther is something there that is no directory; prepare_product_dir() deletes it before making
// the directory.
ProductDirState product_dir_state(const char* product_dir) {
  if (!dos_exists(product_dir)) return ProductDirState::kAbsent;
  return dos_is_directory(product_dir) ? ProductDirState::kDirectory
                                       : ProductDirState::kOther;
}

bool confirmed() {
  for (;;) {
    fputs("\n>>> Continue (Y/N)? ", stdout);
    char answer = read_choice_key();
    if (answer == 'N') return false;
    if (answer == 'Y') return true;
    puts("** Invalid selection -- Please select Y or N **");
  }
}

}  // namespace

bool run_dialogue(Installation& in) {
  puts("\nIf installing on a two floppy system, insert target disk into Drive B now.");
  puts("\n");
  ask_drive("\nEnter drive on which to install Vexlor:", in.target_drive);
  // With drive C this gives "C:\VEXLOR", 9 characters and the terminator, which fits the 16 bytes.
  snprintf(in.product_dir, sizeof in.product_dir, "%s:\\VEXLOR", in.target_drive);
  // The files are copied by bare name from the current directory, so here each would be copied
  // onto itself.
  if (dos_current_directory() == in.product_dir)
    abort_install("Source and target directories are the same");

  // The target drive is the first guess, and the question comes up only when it holds no system
  // file: with target B and boot drive C, B fails the test, the user enters C, and the loop ends.
  memcpy(in.boot_drive, in.target_drive, sizeof in.boot_drive);
  while (!is_bootable(in.boot_drive)) {
    printf("\n** Drive %s %s\n", in.boot_drive, "is not bootable **");
    ask_drive("\nEnter drive from which your computer boots:", in.boot_drive);
  }

  in.product_dir_state = product_dir_state(in.product_dir);
  bool autoexec_present = dos_exists(join_strings({in.boot_drive, ":\\AUTOEXEC.BAT"}));
  printf("\n\nThis program will 1) %s VEXLOR directory on Drive %s;\n",
         in.product_dir_state == ProductDirState::kDirectory ? "Modify" : "Create",
         in.target_drive);
  printf("                  2) %s AUTOEXEC.BAT on Drive %s.\n",
         autoexec_present ? "Modify" : "Create", in.boot_drive);
  return confirmed();
}

}  // namespace vexlor::installer
