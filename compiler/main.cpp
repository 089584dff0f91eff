// vexl4gl: compiles rule source files, read in order as one source, into a
// compiled rule file on standard output. Banner, warnings and the error line
// go to standard error; exit status 0, or 2 after an error.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "compiler/compiler.h"
#include "compiler/error.h"
#include "cli/options.h"

namespace {

using vexlor::compiler::Compilation;

using vexlor::compiler::kMaxLineLength;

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
    if (!RestIsSkipped(in)) return vexlor::compiler::TakeOverlongLine(c);
    return vexlor::compiler::TakeLine(c, "");
  }
  if (start[first] != '#') return vexlor::compiler::TakeOverlongLine(c);
  int ch;
  while ((ch = getc_unlocked(in)) != EOF && ch != '\n') {}
  return vexlor::compiler::TakeLine(c, "#");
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
    if (first && line.starts_with(vexlor::compiler::kByteOrderMark))
      line.erase(0, vexlor::compiler::kByteOrderMark.size());
    first = false;
    int status = overlong ? TakeOverlong(c, in, line) : vexlor::compiler::TakeLine(c, line);
    if (status != 0) return status;
  }
  if (std::ferror(in)) {
    std::string message = std::string("Cannot read the rule source: ") + std::strerror(errno);
    WriteError(vexlor::compiler::ErrorLine(c, c.LineNo, message));
    return vexlor::compiler::kErrorStatus;
  }
  return 0;
}

// Opens a named source; on failure warns and returns null so that reading
// goes on with the next file. A directory opens but cannot be read as lines.
std::FILE* OpenSource(const char* name) {
  std::FILE* in = std::fopen(name, "rb");
  int err = errno;
  struct stat st;
  if (in && fstat(fileno(in), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(in);
    in = nullptr;
    err = EISDIR;
  }
  if (!in) {
    std::fprintf(stderr, "Warning: cannot open rule source file %s: %s\n", name,
                 std::strerror(err));
  }
  return in;
}

const char kHelp[] =
    "Usage:  vexl4gl  [-q]  [rule source ...]  > rules.cmp\n"
    "Compiles rule sources, read in order as one source, into compiled rules\n"
    "for vexlfi, written to standard output only when the whole source is\n"
    "correct. Banner, warnings and the first error go to standard error.\n"
    "\n"
    "  rule source  a rule source file; line numbers count on through all the\n"
    "               files. Without one, standard input is read, named \"-\".\n"
    "  -q, --quiet  leave out the banner\n"
    "  --help       show this help and exit\n"
    "  --version    show the version and exit\n"
    "  --           end of the options (a file name may then start with --)\n"
    "\n"
    "Exit status 0 when the compiled rules were written, 2 after an error.\n"
    "The rule language is described in vexlor-rules(5).\n";

// Ends the run after --help or --version: status 0 only when the text has
// reached standard output (not, say, a full disk).
[[noreturn]] void EndAnswer() {
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::string message = std::string("Cannot write to standard output: ") +
                          std::strerror(errno != 0 ? errno : EIO);
    std::unique_ptr<Compilation> c = vexlor::compiler::BeginRun();
    WriteError(vexlor::compiler::ErrorLine(*c, c->LineNo, message));
    std::exit(vexlor::compiler::kErrorStatus);
  }
  std::exit(0);
}

// Handles --help, --version and a word that is no option of ours; returns
// where the file names start and whether the banner is left out.
int TakeOptions(int argc, char** argv, bool& quiet) {
  using namespace vexlor;
  ScannedOptions options =
      ScanOptions(argc, argv, kOptionHelp | kOptionVersion | kOptionQuiet);
  if (options.unknown) {
    std::fprintf(stderr, "Unknown option: %s\nTry: vexl4gl --help\n",
                 options.unknown);
    std::exit(vexlor::compiler::kErrorStatus);
  }
  if (options.given & kOptionHelp) {
    std::fputs(kHelp, stdout);
    EndAnswer();
  }
  if (options.given & kOptionVersion) {
    std::string_view banner = vexlor::compiler::kBanner;
    std::printf("%.*s\nVexlor %s. Copyright (C) The Vexlor developers; MIT licence.\n",
                static_cast<int>(banner.find('\n')), banner.data(), kPackageVersion);
    EndAnswer();
  }
  quiet = (options.given & kOptionQuiet) != 0;
  return options.operands;
}

}  // namespace

int main(int argc, char** argv) {
  bool quiet = false;
  int first = TakeOptions(argc, argv, quiet);
  if (!quiet) std::fputs(vexlor::compiler::kBanner, stderr);
  std::unique_ptr<Compilation> c = vexlor::compiler::BeginRun();
  int status = 0;
  if (first >= argc) status = ReadSource(*c, stdin);
  bool opened = false;
  for (int i = first; i < argc && status == 0; ++i) {
    std::FILE* in = OpenSource(argv[i]);
    // Until some file is read, errors name the last file tried.
    if (in || !opened) vexlor::compiler::SetSourceName(*c, argv[i]);
    if (!in) continue;
    opened = true;
    status = ReadSource(*c, in);
    std::fclose(in);
  }
  // A read error has been reported; an error in the source is the outcome
  // of the run.
  if (status != 0 && !c->Abend) return status;
  vexlor::compiler::Outcome outcome = vexlor::compiler::FinishRun(*c);
  if (outcome.status != 0) {
    WriteError(outcome.error);
    return outcome.status;
  }
  WriteError(outcome.warnings);
  const std::string& rules = outcome.rules;
  if (std::fwrite(rules.data(), 1, rules.size(), stdout) != rules.size() ||
      std::fflush(stdout) != 0) {
    std::string message = std::string("Cannot write the compiled rules: ") + std::strerror(errno);
    WriteError(vexlor::compiler::ErrorLine(*c, c->LineNo, message));
    return vexlor::compiler::kErrorStatus;
  }
  return 0;
}
