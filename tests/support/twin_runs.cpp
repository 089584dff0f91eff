#include "tests/support/twin_runs.h"

#include "interpreter/tests/e2e_support.h"

namespace vexlor::test {

RunResult ListInFolder(const std::string& dir, const std::string& rules,
                       const std::vector<std::string>& args) {
  RunOptions options;
  options.stdin_bytes = rules;
  options.cwd = dir;
  options.timeout_seconds = 30;
  return RunProgram(BinPath("vexlfi"), args, options);
}

std::string Difference(const RunResult& a, const RunResult& b) {
  std::string said;
  if (a.timed_out || b.timed_out) said += "a run timed out; ";
  std::string parting = Parting(a.out, b.out);
  if (!parting.empty()) said += "the listings part at " + parting + "; ";
  if (a.err != b.err) said += "standard error \"" + a.err + "\" / \"" + b.err + "\"; ";
  if (a.exit_code != b.exit_code)
    said += "exit code " + std::to_string(a.exit_code) + " / " + std::to_string(b.exit_code);
  return said;
}

}  // namespace vexlor::test
