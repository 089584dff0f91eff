// vexl4gl: compiles rule source files, read in order as one source, into a
// compiled rule file on standard output. Banner, warnings and the error line
// go to standard error; exit status 0, or 2 after an error.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "compiler/compiler.h"
#include "compiler/source_files.h"
#include "compiler/error.h"
#include "cli/options.h"

namespace {

using vexlor::compiler::Compilation;

void WriteError(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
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
    "  -w           also warn where a source may not say what it means\n"
    "  --diagnostics  errors and warnings as FILE:LINE:COLUMN: error: message,\n"
    "               for editors, going on after an error where it safely can\n"
    "  --help       show this help and exit\n"
    "  --version    show the version and exit\n"
    "  --           end of the options (a file name may then start with -)\n"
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

// Takes -w and --diagnostics (vexl4gl's own options: more warnings, and
// messages for editors) from among the options at the front of argv, where
// they may stand in any place; the others are left in order for
// ScanOptions.
int TakeOwnOptions(int argc, char** argv, bool& warn, bool& diagnostics) {
  int kept = 1;
  int i = 1;
  for (; i < argc; ++i) {
    if (std::strcmp(argv[i], "-w") == 0) {
      warn = true;
      continue;
    }
    if (std::strcmp(argv[i], "--diagnostics") == 0) {
      diagnostics = true;
      continue;
    }
    if (std::strcmp(argv[i], "--") == 0 || !vexlor::LooksLikeOption(argv[i])) break;
    argv[kept++] = argv[i];
  }
  for (; i < argc; ++i) argv[kept++] = argv[i];
  return kept;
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
  bool warn = false;
  bool diagnostics = false;
  argc = TakeOwnOptions(argc, argv, warn, diagnostics);
  int first = TakeOptions(argc, argv, quiet);
  if (!quiet) std::fputs(vexlor::compiler::kBanner, stderr);
  std::unique_ptr<Compilation> c = vexlor::compiler::BeginRun();
  c->bWarnAll = warn;
  c->bDiagnostics = diagnostics;
  int status = vexlor::compiler::ReadSources(*c, argv + first, argc - first);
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
