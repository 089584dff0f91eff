// Putting the new AUTOEXEC.BAT in place. At every instant the boot drive
// holds the whole old or the whole new file under its own name: the new
// text is written to a file of this run's own, made safe on the disk, and
// renamed over the old one in one step.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "dos/files.h"
#include "installer/autoexec.h"
#include "installer/installation.h"
#include "installer/shared.h"

namespace vexlor::installer {

using namespace vexlor::dos;

namespace {

constexpr size_t kPathSize = 512;

// Reads AUTOEXEC.BAT whole before anything is written: a file that exists
// but cannot be read must stay as it is, not give way to a one-line file.
// "" when there is none.
std::string read_autoexec(const char* autoexec_path) {
  std::string bytes;
  if (dos_read_file(autoexec_path, bytes)) return bytes;
  if (errno != ENOENT) {
    abort_install("Could not read %s -- %s", autoexec_path, strerror(errno));
  }
  return "";
}

// Whether the temporary file that is there is one this program left: a
// plain file holding the text it would write now, or the start of it (a
// run cut short while writing, or before it wrote). Such a file is left
// beside the intact AUTOEXEC.BAT and holds nothing that would be lost.
bool left_by_this_program(const char* temp_path, const std::string& text) {
  std::string bytes;
  return dos_link(temp_path) == DosLink::kNone && dos_read_file(temp_path, bytes) &&
         text.starts_with(bytes);
}

// Writes `text` into a new temporary file. One that is there already is
// left alone unless this program wrote it: it may be the only copy of the
// user's AUTOEXEC.BAT, from a run that was cut short. On a write error the
// file is removed, so that a cut-short copy never replaces AUTOEXEC.BAT.
void write_temporary(const char* temp_path, const std::string& text) {
  if (dos_link(temp_path) == DosLink::kDangling) {
    abort_install("%s is a symbolic link to a file that does not exist"
                  " -- delete it and run INSTALL again", temp_path);
  }
  FILE* temp = dos_create_new(temp_path);
  if (!temp && errno == EEXIST) {
    if (!left_by_this_program(temp_path, text) || !dos_remove(temp_path)) {
      abort_install("%s already exists and may hold the old AUTOEXEC.BAT"
                    " -- save what you need of it, delete it and run"
                    " INSTALL again", temp_path);
    }
    temp = dos_create_new(temp_path);
  }
  if (!temp) abort_install("Could not open %s -- %s", temp_path, strerror(errno));
  reached_update_step("created");
  bool ok = fwrite(text.data(), 1, text.size(), temp) == text.size();
  int error = errno;
  if (!dos_close_synced(temp) && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    dos_remove(temp_path);
    abort_install("Could not write %s -- %s", temp_path, strerror(error));
  }
  reached_update_step("written");
}

void autoexec_path_of(const Installation& in, char (&path)[kPathSize]) {
  snprintf(path, sizeof path, "%s:\\autoexec.bat", in.boot_drive);
}

}  // namespace

// The program itself does nothing at the steps; a test build replaces this
// to end the program there, as a crash or a power cut would.
__attribute__((weak)) void reached_update_step(const char*) {}

void check_autoexec(const Installation& in) {
  char autoexec_path[kPathSize];
  autoexec_path_of(in, autoexec_path);
  // A rename would replace a read-only file all the same, so it is
  // refused here, before anything is written.
  if (dos_is_read_only(autoexec_path))
    abort_install("%s is write-protected", autoexec_path);
  switch (dos_link(autoexec_path)) {
    case DosLink::kNone:
    case DosLink::kOnDrive:  // the file it names is updated
      return;
    case DosLink::kOffDrive:
      abort_install("%s is a symbolic link to a file on no DOS drive"
                    " -- put the file itself there and run INSTALL"
                    " again", autoexec_path);
    case DosLink::kDangling:
      abort_install("%s is a symbolic link to a file that does not"
                    " exist -- delete it or make the file and run"
                    " INSTALL again", autoexec_path);
  }
}

void update_autoexec(const Installation& in) {
  puts("Updating autoexec.bat");
  char autoexec_path[kPathSize];
  char temp_path[kPathSize];
  autoexec_path_of(in, autoexec_path);
  snprintf(temp_path, sizeof temp_path, "%s:\\vexlaut.new", in.boot_drive);

  std::string before = read_autoexec(autoexec_path);
  check_autoexec(in);
  std::string after;
  rewrite_autoexec(before, in.product_dir, after);
  reached_update_step("read");
  write_temporary(temp_path, after);
  if (!dos_replace(temp_path, autoexec_path)) {
    int error = errno;
    dos_remove(temp_path);
    abort_install("Could not rename %s to autoexec.bat -- %s; AUTOEXEC.BAT is unchanged",
                  temp_path, strerror(error));
  }
  reached_update_step("replaced");
  puts("\n** Installation Complete **");
  puts("\n>>>> You must re-boot the computer NOW so that its PATH is updated! <<<<");
}

}  // namespace vexlor::installer
