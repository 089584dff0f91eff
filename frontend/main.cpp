// vexlor [options] <rule source> <binary file> [L<length>] [S<start>]
// [W<width>]: compile and list in one step.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "cli/options.h"
#include "frontend/frontend.h"
#include "interpreter/outputs.h"

using namespace vexlor::frontend;

namespace {

const char kUsageLine[] =
    "Usage:  %s  <rule source>  <binary file>  [L<length>]  [S<start>]  "
    "[W<width>]\n";

[[noreturn]] void Usage(const char* argv0) {
  std::string name = ProgramName(argv0);
  fprintf(stderr, kUsageLine, name.c_str());
  fputs("Compiles the rule source with vexl4gl and lists the binary file "
        "with vexlfi.\n",
        stderr);
  exit(1);
}

// Help and version go to standard output; one that does not get there
// (a full disk) is an error, not a success.
[[noreturn]] void EndAnswer() {
  errno = 0;
  if (fflush(stdout) != 0 || ferror(stdout))
    Fatal("Cannot write to standard output: %s", strerror(errno != 0 ? errno : EIO));
  exit(0);
}

void Help(const char* argv0, const std::string& self) {
  std::string name = ProgramName(argv0);
  printf("Usage:  %s  [options]  <rule source>  <binary file>  [L<length>]\n"
         "        [S<start>]  [W<width>]\n",
         name.c_str());
  printf(
      "Compiles the rule source with vexl4gl and lists the binary file with\n"
      "vexlfi: the listing goes to standard output, banners and messages to\n"
      "standard error.\n"
      "\n"
      "  rule source  a rule source file, or \"-\" for standard input. A bare\n"
      "               name (no /) is also looked for with .rul added, in the\n"
      "               current directory first, then among the installed rules\n"
      "               (%s)\n"
      "%s"
      "\n"
      "Exit status: the compiler's (2 after an error in the rule source), else\n"
      "the interpreter's (0 listed, 3 after an error); 1 after the usage text.\n"
      "See vexlor(1), vexl4gl(1), vexlfi(1) and vexlor-rules(5).\n",
      RulesDirectory(self).c_str(), vexlor::ListingHelp().c_str());
}

std::string FindTool(const std::string& self, const char* name) {
  std::string path = ToolPath(self, name);
  if (path.empty()) {
    Fatal("Cannot find %s beside %s", name,
          self.empty() ? "this program" : self.c_str());
  }
  return path;
}

// The options of vexlor's command line that it hands on to each tool.
constexpr unsigned kCompilerOptions = vexlor::kOptionQuiet;
constexpr unsigned kInterpreterOptions =
    vexlor::kOptionQuiet | vexlor::OutputOptionBits();

// The words for the options in `given` that go to a tool, then "--" before
// a file name that the tool would otherwise take for an option; an
// ordinary command line reaches the tools unchanged.
std::vector<std::string> ToolOptions(unsigned given, const char* file) {
  std::vector<std::string> words;
  for (unsigned bit = 1; bit != 0; bit <<= 1) {
    if (given & bit) words.push_back(vexlor::OptionWord(bit, vexlor::kOutputOptions));
  }
  if (vexlor::LooksLikeOption(file)) words.push_back("--");
  return words;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vexlor;
  ScannedOptions options =
      ScanOptions(argc, argv,
                  kOptionHelp | kOptionVersion | kOptionQuiet | OutputOptionBits(),
                  kOutputOptions);
  if (options.unknown) {
    fprintf(stderr, "Unknown option: %s\n", options.unknown);
    Usage(argv[0]);
  }
  std::string self = SelfPath(argv[0]);
  if (options.given & kOptionHelp) {
    Help(argv[0], self);
    EndAnswer();
  }
  if (options.given & kOptionVersion) {
    printf("Vexlor One-Step Front End\n"
           "Vexlor %s. Copyright (C) The Vexlor developers; MIT licence.\n",
           kPackageVersion);
    EndAnswer();
  }
  // One listing, one form: refused here, before the compiler runs.
  int other;
  SinkKind kind = ChosenOutput(options.given, &other);
  if (other != kOutputCount) {
    fprintf(stderr, "%s and %s cannot be given together\n", kOutputs[other].sOption,
            kOutputs[kind].sOption);
    Usage(argv[0]);
  }
  int count = argc - options.operands;
  if (count < 2 || count > 5) Usage(argv[0]);
  char** operands = argv + options.operands;
  std::string compiler = FindTool(self, "vexl4gl");
  std::string interpreter = FindTool(self, "vexlfi");
  std::string source = RuleSourcePath(self, operands[0]);

  HoldSignals();
  std::string rules;
  int status = RunCompiler(compiler,
                           ToolOptions(options.given & kCompilerOptions, source.c_str()),
                           source.c_str(), rules);
  // A compile error has been reported by the compiler; nothing is listed.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) EndLike(status);
  EndLike(RunInterpreter(interpreter,
                         ToolOptions(options.given & kInterpreterOptions, operands[1]),
                         count - 1, operands + 1, rules));
}
