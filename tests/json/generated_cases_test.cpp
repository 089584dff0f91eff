// The JSON listing against the text listing on the cases of the
// differential run's generator (tools/difftest_gen.py): rule files with
// every type, count, size, reference, WHILE, control rule and omit mark,
// long text runs, files that end inside a field, S, L and W. Each case is
// listed both ways in memory; the end, the messages and every entry must
// agree.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "interpreter/listing.h"
#include "interpreter/tests/json_compare.h"
#include "tests/support/run_program.h"

namespace vexlor::test {
namespace {

namespace fs = std::filesystem;

// Writes the cases (seed "json", indexes 0 to n-1) that list a data.bin of
// at most 16 KiB, each into a folder of its own: rules.cmp, data.bin, and
// args (one word a line).
const char kMakeCases[] = R"(
import os, sys
sys.path.insert(0, sys.argv[1])
import difftest_gen as g
out, n = sys.argv[2], int(sys.argv[3])
for i in range(n):
    c = g.make_case("json", i)
    if c["missing"] or c["attached"] or c["binary_name"] != "data.bin":
        continue
    # Version 1's texts and visits are checked in all three outputs by
    # tests/language/modern_test.cpp; this comparer reads the first types.
    if c["profile"] == "modern":
        continue
    if len(c["data"]) > 16384:  # long listings cost time, not coverage here
        continue
    d = os.path.join(out, str(i))
    os.makedirs(d)
    open(os.path.join(d, "rules.cmp"), "wb").write(c["rules"])
    open(os.path.join(d, "data.bin"), "wb").write(c["data"])
    open(os.path.join(d, "args"), "w").write("\n".join(c["args"][1:]))
)";

TEST(JsonListing, GeneratedCasesAgreeWithTheText) {
  if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no python3";
  std::string dir = MakeTempDir();
  RunResult made = RunProgram("/usr/bin/python3",
                              {"-c", kMakeCases, SourcePath("tools"), dir, "440"});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  int cases = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::string d = entry.path().string();
    std::vector<std::string> words;
    std::string args = ReadFile(d + "/args");
    for (size_t at = 0; at < args.size();) {
      size_t end = args.find('\n', at);
      if (end == std::string::npos) end = args.size();
      if (end > at) words.push_back(args.substr(at, end - at));
      at = end + 1;
    }
    std::string rules = ReadFile(d + "/rules.cmp"), bytes = ReadFile(d + "/data.bin");
    MemoryListing text = ListInMemory(rules, bytes, words, SINK_TEXT);
    MemoryListing js = ListInMemory(rules, bytes, words, SINK_JSON);
    SCOPED_TRACE("case " + entry.path().filename().string());
    EXPECT_EQ(js.exit_code, text.exit_code);
    EXPECT_EQ(js.error, text.error);
    EXPECT_EQ(CompareListings(text.listing, js.listing), "");
    ++cases;
  }
  RemoveTree(dir);
  EXPECT_GT(cases, 250);
}

}  // namespace
}  // namespace vexlor::test
