// vexl4gl: compiles rule source files, read in order as one source, into a
// compiled rule file on standard output. Banner, warnings and the error line
// go to standard error; exit status 0, or 2 after an error.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "compiler/compiler.h"
#include "compiler/error.h"
#include "format/options.h"

namespace {

using vexlor::compiler::Compilation;

// Feeds every line of an open source through the compiler. A read error
// would leave the compiled rules incomplete, so it ends the run.
void ReadSource(Compilation& c, std::FILE* in) {
  char* buf = nullptr;
  size_t cap = 0;
  ssize_t len;
  while ((len = getline(&buf, &cap, in)) >= 0) {
    if (len > 0 && buf[len - 1] == '\n') --len;
    vexlor::compiler::TakeLine(c, std::string_view(buf, static_cast<size_t>(len)));
  }
  std::free(buf);
  if (std::ferror(in)) {
    vexlor::compiler::Error(c, c.LineNo, "Cannot read the rule source: %s",
                            std::strerror(errno));
  }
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
    std::exit(0);
  }
  if (options.given & kOptionVersion) {
    std::string_view banner = vexlor::compiler::kBanner;
    std::printf("%.*s\nVexlor %s. Copyright (C) The Vexlor developers; MIT licence.\n",
                static_cast<int>(banner.find('\n')), banner.data(), kPackageVersion);
    std::exit(0);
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
  if (first >= argc) {
    ReadSource(*c, stdin);
  }
  bool opened = false;
  for (int i = first; i < argc; ++i) {
    std::FILE* in = OpenSource(argv[i]);
    // Until some file is read, errors name the last file tried.
    if (in || !opened) vexlor::compiler::SetSourceName(*c, argv[i]);
    if (!in) continue;
    opened = true;
    ReadSource(*c, in);
    std::fclose(in);
  }
  std::string rules = vexlor::compiler::FinishRun(*c);
  if (std::fwrite(rules.data(), 1, rules.size(), stdout) != rules.size() ||
      std::fflush(stdout) != 0) {
    vexlor::compiler::Error(*c, c->LineNo, "Cannot write the compiled rules: %s",
                            std::strerror(errno));
  }
  return 0;
}
