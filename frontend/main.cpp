// vexlor <rule source> <binary file> [L<length>] [S<start>] [W<width>]:
// compile and list in one step.
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <string>

#include "frontend/frontend.h"

using namespace vexlor::frontend;

namespace {

[[noreturn]] void Usage(const char* argv0) {
  std::string name = ProgramName(argv0);
  fprintf(stderr,
          "Usage:  %s  <rule source>  <binary file>  [L<length>]  "
          "[S<start>]  [W<width>]\n"
          "Compiles the rule source with vexl4gl and lists the binary file "
          "with vexlfi.\n",
          name.c_str());
  exit(1);
}

std::string FindTool(const std::string& self, const char* name) {
  std::string path = ToolPath(self, name);
  if (path.empty()) {
    Fatal("Cannot find %s beside %s", name,
          self.empty() ? "this program" : self.c_str());
  }
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 6) Usage(argv[0]);
  std::string self = SelfPath(argv[0]);
  std::string compiler = FindTool(self, "vexl4gl");
  std::string interpreter = FindTool(self, "vexlfi");

  HoldSignals();
  std::string rules;
  int status = RunCompiler(compiler, argv[1], rules);
  // A compile error has been reported by the compiler; nothing is listed.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) EndLike(status);
  EndLike(RunInterpreter(interpreter, argc - 2, argv + 2, rules));
}
