/*
 * Runs the listing program in a given folder and turns a mismatch between two results into a short
 * text. Difference joins what it finds in timeouts, listings, standard error and exit codes,
 * leaving the place in the listings to Parting.
 */
#include "tests/support/twin_runs.h"

namespace vexlor::test {

RunResult ListInFolder(const std::string& dir, const std::string& rules,
                       const std::vector<std::string>& args) {
  RunOptions options;
  options.stdin_bytes = rules;
  options.cwd = dir;
  options.timeout_seconds = 30;
  return RunProgram(BinPath("vexlfi"), args, options);
}

std::string Parting(const std::string& a, const std::string& b) {
  if (a == b) return "";
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  // For "a\nbc" and "a\nbd", which part at byte 3, the search back from byte 2 finds the line feed
  // at 1, so both lines are cut from byte 2.
  size_t from = a.rfind('\n', i == 0 ? 0 : i - 1);
  from = from == std::string::npos ? 0 : from + 1;
  auto line = [from](const std::string& s) {
    size_t end = s.find('\n', from);
    return s.substr(from, end == std::string::npos ? std::string::npos : end - from);
  };
  return "byte " + std::to_string(i) + ": \"" + line(a) + "\" / \"" + line(b) + "\"";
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
