#include "compiler/source_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "compiler/compiler.h"
#include "compiler/error.h"

namespace vexlor::compiler {
namespace {

void WriteError(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
}

bool IsBlank(int ch) { return ch == ' ' || ch == '\t'; }

// The rest of a line whose first kept characters were all blanks, read as
// it streams: true when it is blank or a comment to its end, false when it
// holds anything else (the line is then over the limit and refused).
bool RestIsSkipped(std::FILE* in) {
  int ch;
  while ((ch = getc_unlocked(in)) != EOF && IsBlank(ch)) {}
  if (ch == '#') {
    while ((ch = getc_unlocked(in)) != EOF && ch != '\n') {}
    return true;
  }
  if (ch == '\r') {
    // Only a CR that ends the line belongs to the line end.
    ch = getc_unlocked(in);
    if (ch != EOF && ch != '\n') ungetc(ch, in);
  }
  return ch == EOF || ch == '\n';
}

// Reads one line, without its line feed, into `line`, which never holds
// more than kMaxLineLength + 2 characters: enough to show that a line is
// too long, CR or not. False at the end of the input. Sets `overlong` for a
// longer line, of which only the start is kept; its end is not read.
bool ReadLine(std::FILE* in, std::string& line, bool& overlong) {
  line.clear();
  overlong = false;
  int ch;
  while ((ch = getc_unlocked(in)) != EOF && ch != '\n') {
    if (line.size() == kMaxLineLength + 2) {
      ungetc(ch, in);
      overlong = true;
      return true;
    }
    line += static_cast<char>(ch);
  }
  return ch != EOF || !line.empty();
}

// Hands an overlong line to the compiler. A blank or comment line of any
// length is skipped as it streams, and counted; any other one is refused.
int TakeOverlong(Compilation& c, std::FILE* in, const std::string& start) {
  size_t first = start.find_first_not_of(" \t");
  if (first == std::string::npos) {
    if (!RestIsSkipped(in)) return TakeOverlongLine(c);
    return TakeLine(c, "");
  }
  if (start[first] != '#') return TakeOverlongLine(c);
  int ch;
  while ((ch = getc_unlocked(in)) != EOF && ch != '\n') {}
  return TakeLine(c, "#");
}

// Feeds every line of an open source through the compiler, up to the first
// error. A read error would leave the compiled rules incomplete, so it ends
// the run.
int ReadSource(Compilation& c, std::FILE* in) {
  std::string line;
  line.reserve(kMaxLineLength + 2);
  bool overlong;
  bool first = true;
  while (ReadLine(in, line, overlong)) {
    // A byte-order mark is no part of the source's first line.
    if (first && line.starts_with(kByteOrderMark)) line.erase(0, kByteOrderMark.size());
    first = false;
    int status = overlong ? TakeOverlong(c, in, line) : TakeLine(c, line);
    if (status != 0) return status;
  }
  if (std::ferror(in)) {
    std::string message = std::string("Cannot read the rule source: ") + std::strerror(errno);
    WriteError(ErrorLine(c, c.LineNo, message));
    return kErrorStatus;
  }
  return 0;
}

// Opens a named source; on failure warns and returns null so that reading
// goes on with the next file. A directory opens but cannot be read as lines.
std::FILE* OpenSource(Compilation& c, const char* name) {
  std::FILE* in = std::fopen(name, "rb");
  int err = errno;
  struct stat st;
  if (in && fstat(fileno(in), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(in);
    in = nullptr;
    err = EISDIR;
  }
  if (!in && c.bDiagnostics) {
    std::fprintf(stderr, "%s:1:1: warning: cannot open rule source file: %s\n", name,
                 std::strerror(err));
  } else if (!in) {
    std::fprintf(stderr, "Warning: cannot open rule source file %s: %s\n", name,
                 std::strerror(err));
  }
  return in;
}

}  // namespace

int ReadSources(Compilation& c, const char* const* names, int count) {
  if (count == 0) return ReadSource(c, stdin);
  bool opened = false;
  int status = 0;
  for (int i = 0; i < count && status == 0; ++i) {
    std::FILE* in = OpenSource(c, names[i]);
    // Until some file is read, errors name the last file tried.
    if (in || !opened) SetSourceName(c, names[i]);
    if (!in) continue;
    opened = true;
    if (c.bDiagnostics) c.SourceStarts.push_back({c.LineNo + 1, names[i]});
    status = ReadSource(c, in);
    std::fclose(in);
  }
  return status;
}

}  // namespace vexlor::compiler
