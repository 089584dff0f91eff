// vexlor --merge: the coverage reports of runs over batches of files,
// summed, are the report of one run over all of them; inputs that are not
// such reports, or of other rules, are refused.
#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/dist/dist_support.h"

namespace vexlor::test {
namespace {

std::vector<std::string> Samples(const std::string& folder) {
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(SourcePath(folder))) {
    if (e.is_regular_file() && e.path().filename() != "README.md")
      files.push_back(e.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The --coverage --json report of `files` by `rules`, written to `path`.
void Batch(const std::string& rules, const std::vector<std::string>& files,
           const std::string& path) {
  std::vector<std::string> args{"-q", "--coverage", "--json", rules};
  args.insert(args.end(), files.begin(), files.end());
  RunResult r = RunVexlor(args);
  ASSERT_EQ(r.exit_code, 3) << "the gallery holds files of other formats: " << r.err;
  WriteFile(path, r.out);
}

// Batches of every gallery sample, merged in order: the very table and
// JSON Lines of one run over all the files; and merging merged reports
// again changes nothing.
TEST(Merge, BatchesMergedAreOneRun) {
  Scratch s;
  std::vector<std::string> files = Samples("rules/tests/fixtures/samples");
  std::string rules = SourcePath("rules/png.rul");
  std::vector<std::string> batches;
  size_t per = files.size() / 3 + 1;
  for (size_t from = 0; from < files.size(); from += per) {
    std::vector<std::string> part(files.begin() + static_cast<long>(from),
                                  files.begin() + static_cast<long>(std::min(from + per, files.size())));
    batches.push_back(s.dir + "/cover." + std::to_string(from) + ".jsonl");
    Batch(rules, part, batches.back());
  }
  ASSERT_EQ(batches.size(), 3u);
  for (bool json : {false, true}) {
    SCOPED_TRACE(json ? "json" : "text");
    std::vector<std::string> one{"-q", "--coverage", rules};
    one.insert(one.end(), files.begin(), files.end());
    std::vector<std::string> merge{"--merge"};
    if (json) {
      one.insert(one.begin() + 2, "--json");
      merge.push_back("--json");
    }
    merge.insert(merge.end(), batches.begin(), batches.end());
    RunResult whole = RunVexlor(one);
    RunResult merged = RunVexlor(merge);
    EXPECT_EQ(merged.exit_code, 0) << merged.err;
    EXPECT_EQ(merged.err, "");
    EXPECT_EQ(merged.out, whole.out);
  }
  // A merged report merged with another batch, from standard input.
  RunResult first = RunVexlor({"--merge", "--json", batches[0], batches[1]});
  RunOptions o;
  o.stdin_bytes = first.out;
  RunResult again = RunVexlor({"--merge", "--json", "-", batches[2]}, o);
  EXPECT_EQ(again.out, RunVexlor({"--merge", "--json", batches[0], batches[1], batches[2]}).out);
}

TEST(Merge, RefusesWhatIsNotOneRulesReports) {
  Scratch s;
  std::vector<std::string> png = Samples("rules/tests/fixtures/samples/png");
  std::string a = s.dir + "/png.jsonl", b = s.dir + "/zip.jsonl", bad = s.dir + "/bad.jsonl";
  Batch(SourcePath("rules/png.rul"), {png[0], SourcePath("rules/zip.rul")}, a);
  Batch(SourcePath("rules/zip.rul"), {png[0], SourcePath("rules/zip.rul")}, b);
  std::string report = ReadFile(a);
  WriteFile(bad, report + "{\"path\":\"CHUNK[0].LENGTH\",\"value\":13}\n");
  long lines = std::count(report.begin(), report.end(), '\n');
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exit_code;
    std::string err_has;
  } cases[] = {
      {"other rules", {"--merge", a, b}, 3, "the runs used different rules"},
      {"a listing's line", {"--merge", bad}, 3,
       bad + ", line " + std::to_string(lines + 1) + ": not a line of vexlor --coverage --json"},
      {"no such input", {"--merge", a, s.dir + "/none.jsonl"}, 3, "Cannot open " + s.dir + "/none.jsonl"},
      {"no input", {"--merge"}, 1, "--merge takes"},
      {"with --coverage", {"--merge", "--coverage", a}, 1, "--merge takes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = RunVexlor(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_NE(r.err.find(c.err_has), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace vexlor::test
