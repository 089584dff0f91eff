// Runs that must agree: a rule that takes a short way through the walk and
// its twin sent the general way list the same file, and the two listings,
// messages and exit codes must be the same. The listings are far too long
// to print whole, so a difference is told by the line where they part.
#ifndef VEXLOR_TESTS_SUPPORT_TWIN_RUNS_H_
#define VEXLOR_TESTS_SUPPORT_TWIN_RUNS_H_

#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace vexlor::test {

/// vexlfi with `args` in the folder `dir`, the compiled `rules` on its
/// standard input, given 30 seconds.
RunResult ListInFolder(const std::string& dir, const std::string& rules,
                       const std::vector<std::string>& args);

/// Where two listings part: empty when they are the same, else the byte
/// and the line of each where they first differ.
std::string Parting(const std::string& a, const std::string& b);

/// Empty when two runs ended in time with the same listing, standard error
/// and exit code; else what differs.
std::string Difference(const RunResult& a, const RunResult& b);

}  // namespace vexlor::test

#endif  // VEXLOR_TESTS_SUPPORT_TWIN_RUNS_H_
