/*
 * Builds paths for the tests, runs the built vexlor and picks labelled values out of its listing
 * text, keeping no state between calls.
 */
#include "tests/dist/dist_support.h"

#include <unistd.h>

namespace vexlor::test {

std::string DistPath(const std::string& name) {
  return std::string(VEXLOR_DIST_DIR) + "/" + name;
}

std::string SamplePath(const std::string& relative) {
  return SourcePath("tests/fixtures/samples/" + relative);
}

std::string RuleSource(const std::string& name) {
  return SourcePath("dist/" + name);
}

bool IsProgram(const std::string& path) {
  return access(path.c_str(), X_OK) == 0;
}

RunResult RunVexlor(const std::vector<std::string>& args,
                    const RunOptions& options) {
  return RunProgram(BinPath("vexlor"), args, options);
}

std::vector<std::string> ValuesOf(const std::string& listing,
                                  const std::string& label) {
  std::vector<std::string> values;
  size_t pos = 0;
  while (pos < listing.size()) {
    size_t end = listing.find('\n', pos);
    // A last line without a newline still counts; pos then passes the size and ends the loop.
    if (end == std::string::npos) end = listing.size();
    std::string line = listing.substr(pos, end - pos);
    pos = end + 1;
    size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos || line.compare(start, label.size(), label))
      continue;
    // For "  ROW: 0007" and "ROW:", start is 2, the label ends at 6 and value is 7, giving "0007".
    size_t value = line.find_first_not_of(' ', start + label.size());
    // A label that is only the start of a longer one ("ROW" of "ROWS:") is
    // not followed by a blank.
    if (value == start + label.size()) continue;
    // A label with only blanks after it yields "", so counts of values still include that line.
    values.push_back(value == std::string::npos ? "" : line.substr(value));
  }
  return values;
}

std::string RandomBytes(size_t count, unsigned seed) {
  std::string bytes(count, '\0');
  unsigned state = seed * 2654435761u + 1;
  for (auto& b : bytes) {
    state = state * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short cycles, so bits 16 to 23 are taken.
    b = static_cast<char>(state >> 16);
  }
  return bytes;
}

}  // namespace vexlor::test
