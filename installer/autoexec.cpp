// Adding the product directory to the PATH that AUTOEXEC.BAT sets.
#include "installer/autoexec.h"

#include <cerrno>
#include <cstring>

#include "dos/command.h"
#include "dos/paths.h"
#include "dos/text_file.h"
#include "installer/installation.h"
#include "installer/matcher/matcher.h"
#include "installer/shared.h"

namespace {

// "path ..." or "PATH ...": the word, then at least two more characters of
// which one after the first is neither a blank nor a TAB.
constexpr const char* kPathLine = "^[ \t]*(path|PATH).*[^ \t]+";
constexpr const char* kSetPathLine = "^[ \t]*(set|SET)[ \t]*(path|PATH)[ \t]*=";
constexpr const char* kPathVariable = "%PATH%";

// A line as read holds at most 511 characters (the line reader's limit);
// the buffer also has room for the path entry ";X:\VEXLOR" and the 0.
constexpr size_t kLineRead = 512;
constexpr size_t kEntryLength = 10;
constexpr size_t kPathSize = 512;

// One line as read. Its length is kept beside it: a damaged file may hold a
// 0 byte, and the characters after it must be copied all the same.
struct Line {
  char text[kLineRead + kEntryLength];
  size_t length;
};

bool matches(const Line& line, const char* pattern) {
  return vexlor::match_pattern({line.text, line.length}, pattern).has_value();
}

void upper_case(Line& line) {
  for (size_t i = 0; i < line.length; ++i) {
    char& c = line.text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
}

// The pattern that finds the product directory: the backslash is doubled
// because the matcher reads "\\" as one backslash.
struct PathEntry {
  char pattern[16];  // e.g. C:\\VEXLOR
  char entry[16];    // e.g. ;C:\VEXLOR
};

void add_entry_unless_present(Line& line, const PathEntry& path) {
  if (matches(line, path.pattern)) return;
  memcpy(line.text + line.length, path.entry, kEntryLength + 1);
  line.length += kEntryLength;
}

}  // namespace

bool rewrite_autoexec(FILE* in, FILE* out, const char target_drive[2]) {
  PathEntry path;
  snprintf(path.pattern, sizeof path.pattern, "%s:\\\\VEXLOR", target_drive);
  snprintf(path.entry, sizeof path.entry, ";%s:\\VEXLOR", target_drive);
  bool path_seen = false;
  bool ok = true;
  Line line;
  while (in && vexlor::read_line(line.text, kLineRead, in) == 0) {
    line.length = vexlor::line_length();
    if (matches(line, kPathLine)) {
      upper_case(line);
      add_entry_unless_present(line, path);
      path_seen = true;
    } else if (matches(line, kSetPathLine)) {
      // A SET PATH line that builds on an earlier path line keeps it; any
      // other one sets the whole path and so needs the entry itself.
      if (path_seen) upper_case(line);
      if (!path_seen || !matches(line, kPathVariable)) {
        add_entry_unless_present(line, path);
        path_seen = true;
      }
    }
    ok = write_dos_line(out, {line.text, line.length}) && ok;
  }
  if (!path_seen) ok = write_dos_line(out, join_strings({"PATH=", target_drive, ":\\VEXLOR"})) && ok;
  return ok;
}

namespace {

// Reads AUTOEXEC.BAT whole before anything is written: a file that exists
// but cannot be read must stay as it is, not give way to a one-line file.
FILE* open_autoexec(const char* autoexec_path) {
  if (!dos_exists(autoexec_path)) return nullptr;
  FILE* in = dos_open_text_read(autoexec_path);
  if (!in) abort_install(join_strings({"Could not read ", autoexec_path, " -- ", strerror(errno)}));
  return in;
}

// Writes the new text into the temporary file; on a write error the file is
// removed and AUTOEXEC.BAT left alone, so that a cut-short copy never
// replaces it.
void write_temporary(FILE* autoexec, const char* temp_path, const char target_drive[2]) {
  FILE* temp = dos_fopen(temp_path, "wb");
  if (!temp) abort_install(join_strings({"Could not open ", temp_path, " -- ", strerror(errno)}));
  bool ok = rewrite_autoexec(autoexec, temp, target_drive) && fflush(temp) == 0;
  int error = ok ? 0 : errno;
  if (fclose(temp) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    run_command(join_strings({"del ", temp_path}));
    abort_install(join_strings({"Could not write ", temp_path, " -- ", strerror(error)}));
  }
}

}  // namespace

void update_autoexec(const Installation& in) {
  puts("Updating autoexec.bat");
  char autoexec_path[kPathSize];
  char temp_path[kPathSize];
  snprintf(autoexec_path, sizeof autoexec_path, "%s:\\autoexec.bat", in.boot_drive);
  snprintf(temp_path, sizeof temp_path, "%s:\\vexlaut.new", in.boot_drive);

  FILE* autoexec = open_autoexec(autoexec_path);
  write_temporary(autoexec, temp_path, in.target_drive);
  if (autoexec) {
    fclose(autoexec);
    run_command(join_strings({"del ", autoexec_path}));
  }
  run_command(join_strings({"ren ", temp_path, " autoexec.bat"}));

  if (dos_exists(temp_path)) {
    if (dos_exists(autoexec_path)) {
      run_command(join_strings({"del ", temp_path}));
      abort_install(join_strings({autoexec_path, " is write-protected"}));
    }
    // The old file is gone and the new one did not take its name: the
    // temporary file is now the only copy, so it stays.
    abort_install(join_strings({"Could not rename ", temp_path,
                                " to autoexec.bat; the new AUTOEXEC.BAT is kept in it"}));
  }
  puts("\n** Installation Complete **");
  puts("\n>>>> You must re-boot the computer NOW so that its PATH is updated! <<<<");
}
