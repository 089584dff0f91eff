// Runs the built vexl4gl on the case tables and compares standard output,
// standard error and exit status byte for byte.
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include <gtest/gtest.h>

#include "compiler/tests/e2e_cases.h"
#include "tests/support/run_program.h"

namespace vexlor::test {
namespace {

const std::string kBanner =
    "Vexlor 4GL Processor, Version 1.0b\n"
    "Rule source compiler for the Vexlor file interpreter\n"
    "\n";

RunResult RunCase(const Case& k) {
  std::string dir = MakeTempDir();
  for (const auto& [name, bytes] : k.files) {
    if (name.back() == '/') {
      mkdir((dir + "/" + name).c_str(), 0755);
    } else {
      WriteFile(dir + "/" + name, bytes);
    }
  }
  RunOptions options;
  options.cwd = dir;
  options.stdin_bytes = k.in;
  options.timeout_seconds = 60;
  RunResult r = RunProgram(BinPath("vexl4gl"), k.args, options);
  RemoveTree(dir);
  return r;
}

void RunCases(const std::vector<Case>& cases) {
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    RunResult r = RunCase(k);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, k.status);
    EXPECT_EQ(r.out, k.out);
    ASSERT_EQ(r.err.substr(0, kBanner.size()), kBanner);
    EXPECT_EQ(r.err.substr(kBanner.size()), k.err);
  }
}

TEST(Vexl4gl, WorkedExamples) { RunCases(WorkedExamples()); }
TEST(Vexl4gl, LinesAndLabels) { RunCases(LineAndLabelCases()); }
TEST(Vexl4gl, BlocksAndControl) { RunCases(BlockAndControlCases()); }
TEST(Vexl4gl, ChecksAfterTheLastLine) { RunCases(FinalCheckCases()); }
TEST(Vexl4gl, References) { RunCases(ReferenceCases()); }
TEST(Vexl4gl, OmitMarks) { RunCases(OmitCases()); }
TEST(Vexl4gl, BadInput) { RunCases(BadInputCases()); }
TEST(Vexl4gl, LongLines) { RunCases(LongLineCases()); }
TEST(Vexl4gl, FilesAndStreams) { RunCases(FileCases()); }
TEST(Vexl4gl, NewFieldTypes) { RunCases(NewTypeCases()); }
TEST(Vexl4gl, Seek) { RunCases(SeekCases()); }
TEST(Vexl4gl, HexadecimalNumbers) { RunCases(HexNumberCases()); }
TEST(Vexl4gl, Peek) { RunCases(PeekCases()); }
TEST(Vexl4gl, BlockLimitedByItsOwnMember) { RunCases(SelfReferenceCases()); }
TEST(Vexl4gl, DiagnosticsForEditors) { RunCases(DiagnosticCases()); }

// A source that opens but fails while being read must not compile to a
// partial rule file.
TEST(Vexl4gl, ReadErrorEndsTheRun) {
  const char* unreadable = "/proc/self/mem";  // opens, then fails with EIO
  if (access(unreadable, R_OK) != 0) GTEST_SKIP() << "no " << unreadable;
  RunResult r = RunProgram(BinPath("vexl4gl"), {unreadable});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.substr(kBanner.size()),
            ErrorLine(0, "Cannot read the rule source: Input/output error",
                      unreadable));
}

// Compiled rules that cannot be written are a failure, not a success.
TEST(Vexl4gl, WriteErrorEndsTheRun) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  std::string dir = MakeTempDir();
  WriteFile(dir + "/SAMPLE.RUL", "TINY A\n");
  RunOptions options;
  options.cwd = dir;
  RunResult r = RunProgram(
      "/bin/sh", {"-c", "exec \"$0\" SAMPLE.RUL > /dev/full", BinPath("vexl4gl")},
      options);
  RemoveTree(dir);
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err.substr(kBanner.size()),
            ErrorLine(1, "Cannot write the compiled rules: No space left on "
                         "device"));
}

// A comment line is skipped as it streams: 128 MiB of it compile within an
// address space of 64 MiB. (The sanitizers reserve far more than that for
// themselves, so the limit is left out under them.)
TEST(Vexl4gl, HugeCommentLineTakesNoMemory) {
  std::string script = std::string(kSmallAddressSpace) +
                       "{ printf 'TINY A\\n#'; head -c 134217728 /dev/zero | tr '\\0' x;"
                       " printf '\\nTINY B\\n'; } | \"$0\"";
  RunResult r = RunProgram("/bin/sh", {"-c", script, BinPath("vexl4gl")});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "-1 - 0 2 -1\r\n2 A 0 1 0 1\r\n2 B 0 1 0 0\r\n0 0 0 0 0\r\n0 0 0 0 0\r\n");
}

// Rules past the limit of 300 are counted, not kept: two million of them
// (RECORDs with a member each, all labels different) end in "Too many
// rules" at the last line within an address space of 64 MiB. Former
// fault: every rule was kept, 863 MB for 7 million.
TEST(Vexl4gl, RulesPastTheLimitTakeNoMemory) {
  std::string script = std::string(kSmallAddressSpace) +
                       "awk 'BEGIN { for (i = 0; i < 1000000; i++)"
                       " print \"RECORD R\" i \"\\nTINY A\\nEND\" }' | \"$0\"";
  RunResult r = RunProgram("/bin/sh", {"-c", script, BinPath("vexl4gl")});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err.substr(std::min(r.err.size(), kBanner.size())),
            ErrorLine(3000000, "Too many rules", "-"));
}

std::vector<std::string> Tokens(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> tokens;
  for (std::string t; in >> t;) tokens.push_back(t);
  return tokens;
}

// The bundled example's rule source compiles to the bundled compiled rules;
// only the source name in the header may differ.
TEST(Vexl4gl, BundledExampleMatchesItsCompiledRules) {
  std::string source = SourcePath("examples/sample.rul");
  std::string compiled = ReadFile(SourcePath("examples/sample.cmp"));
  ASSERT_FALSE(ReadFile(source).empty() || compiled.empty())
      << "examples/sample.rul or examples/sample.cmp not readable";
  RunResult r = RunProgram(BinPath("vexl4gl"), {source});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> got = Tokens(r.out);
  std::vector<std::string> want = Tokens(compiled);
  ASSERT_GE(got.size(), 2u);
  ASSERT_GE(want.size(), 2u);
  got.erase(got.begin() + 1);
  want.erase(want.begin() + 1);
  EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace vexlor::test
