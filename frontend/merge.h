// vexlor --merge: the coverage reports of several runs (their JSON Lines,
// one run per machine or per batch of files) summed into one report, as
// one run over all their files would have written it: each file's row
// again, the rules' sums and the totals.
#ifndef VEXLOR_FRONTEND_MERGE_H_
#define VEXLOR_FRONTEND_MERGE_H_

#include <vector>

namespace vexlor::frontend {

/// Reads each of `inputs` ("-": standard input), the output of
/// `vexlor --coverage --json`, and writes the report over all of them to
/// standard output: the table, or JSON Lines when `json`. An input that
/// cannot be read, a line that is not such output, or runs by different
/// rules end the front end with a message and exit status 3.
int MergeCoverage(const std::vector<const char*>& inputs, bool json);

}  // namespace vexlor::frontend

#endif  // VEXLOR_FRONTEND_MERGE_H_
