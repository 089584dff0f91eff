// Helpers for the distribution tests: where the distribution and the
// samples are, running vexlor, and reading values out of a listing.
#ifndef VEXLOR_TESTS_DIST_DIST_SUPPORT_H_
#define VEXLOR_TESTS_DIST_DIST_SUPPORT_H_

#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace vexlor::test {

/// build/dist of the build this test belongs to.
std::string DistPath(const std::string& name);

/// A real sample file under tests/fixtures/samples.
std::string SamplePath(const std::string& relative);

/// A rule file as it stands in the source tree (dist/).
std::string RuleSource(const std::string& name);

/// Whether path names an executable file.
bool IsProgram(const std::string& path);

/// Runs build/bin/vexlor with `args`.
RunResult RunVexlor(const std::vector<std::string>& args,
                    const RunOptions& options = {});

/// The values of every listing line whose label column (blanks trimmed) is
/// exactly `label`, such as "RECORDS:" or "NAME(00):", in listing order.
std::vector<std::string> ValuesOf(const std::string& listing,
                                  const std::string& label);

/// Reproducible pseudo-random bytes.
std::string RandomBytes(size_t count, unsigned seed);

}  // namespace vexlor::test

#endif  // VEXLOR_TESTS_DIST_DIST_SUPPORT_H_
