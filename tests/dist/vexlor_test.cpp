// The one-step vexlor program: the same listing as the two tools run by
// hand, the tools' own messages and statuses passed through, its usage
// text, and tools found beside it whatever the current directory and PATH.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/dist/dist_support.h"

namespace vexlor::test {
namespace {

const char kUsage[] =
    "Usage:  vexlor  <rule source>  <binary file>  [L<length>]  [S<start>]  "
    "[W<width>]\n";

// A small layout and a file to list by it.
const char kRules[] =
    "(ORDER) LSB\n"
    "TINY COUNT\n"
    "RECORD ITEM COUNT\n"
    "SHORT VALUE\n"
    "END\n";
const std::string kData = std::string("\x02\x34\x12\x78\x56", 5);

struct Scratch {
  std::string dir = MakeTempDir();
  std::string rules = dir + "/sample.rul";
  std::string data = dir + "/data.bin";
  Scratch() {
    WriteFile(rules, kRules);
    WriteFile(data, kData);
  }
  ~Scratch() { RemoveTree(dir); }
};

// The listing of the two-step road: vexl4gl into a file, vexlfi from it.
RunResult TwoSteps(const Scratch& s, const std::vector<std::string>& params) {
  RunResult compiled = RunProgram(BinPath("vexl4gl"), {s.rules});
  EXPECT_EQ(compiled.exit_code, 0) << compiled.err;
  std::vector<std::string> args{s.data};
  args.insert(args.end(), params.begin(), params.end());
  RunOptions options;
  options.stdin_bytes = compiled.out;
  return RunProgram(BinPath("vexlfi"), args, options);
}

TEST(Vexlor, WrongNumberOfArgumentsShowsUsage) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {}, {"only.rul"}, {"a", "b", "L1", "S1", "W1", "X"}}) {
    SCOPED_TRACE(args.size());
    RunResult r = RunVexlor(args);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.substr(0, sizeof kUsage - 1), kUsage);
  }
}

// Whatever parameters are given, vexlor lists exactly what the two tools
// list by hand, and ends with the same status.
TEST(Vexlor, ListsLikeTheTwoToolsByHand) {
  REQUIRE_TOOLS();
  Scratch s;
  for (const auto& params : std::vector<std::vector<std::string>>{
           {}, {"S1"}, {"L2", "W5"}, {"W0"}, {"Q7"}}) {
    SCOPED_TRACE(params.empty() ? "none" : params[0]);
    std::vector<std::string> args{s.rules, s.data};
    args.insert(args.end(), params.begin(), params.end());
    RunResult one = RunVexlor(args);
    RunResult two = TwoSteps(s, params);
    EXPECT_EQ(one.out, two.out);
    EXPECT_EQ(one.exit_code, two.exit_code);
    EXPECT_NE(one.err.find(DropLines(two.err, {})), std::string::npos)
        << one.err;
  }
}

TEST(Vexlor, ListsTheExample) {
  REQUIRE_TOOLS();
  Scratch s;
  RunResult r = RunVexlor({s.rules, s.data});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ValuesOf(r.out, "COUNT:"), std::vector<std::string>{"2"});
  EXPECT_EQ(ValuesOf(r.out, "VALUE:"),
            (std::vector<std::string>{"4660", "22136"}));
}

// Errors are the tools' own: the compiler's with status 2 and no listing,
// the interpreter's with status 3.
TEST(Vexlor, PassesTheToolsMessagesAndStatuses) {
  REQUIRE_TOOLS();
  Scratch s;
  std::string bad = s.dir + "/bad.rul";
  WriteFile(bad, "TINY A\n# a comment\nFOO x\nBAR y\n");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exit_code;
    std::string err_line;
  } cases[] = {
      {"rule source with errors", {bad, s.data}, 2,
       "ERROR: (" + bad + ") Line 3, Illegal command:\n       >>>> FOO x\n"},
      {"missing rule source", {s.dir + "/none.rul", s.data}, 2,
       ") Line 0, No rules specified\n"},
      {"missing binary file", {s.rules, s.dir + "/none.bin"}, 3,
       "ERROR(offset 0x0): Cannot open " + s.dir + "/none.bin"},
      {"bad parameter", {s.rules, s.data, "W2000"}, 3,
       "ERROR(offset 0x0): Width cannot be greater than 1024\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = RunVexlor(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_NE(r.err.find(c.err_line), std::string::npos) << r.err;
    if (c.exit_code == 2) {
      EXPECT_EQ(r.out, "");
      // The interpreter never ran: no second banner, no load error.
      EXPECT_EQ(r.err.find("Interpreter"), std::string::npos) << r.err;
    }
  }
}

TEST(Vexlor, MissingRuleSourceIsNamedByTheCompiler) {
  REQUIRE_TOOLS();
  Scratch s;
  RunResult r = RunVexlor({s.dir + "/none.rul", s.data});
  EXPECT_NE(r.err.find(s.dir + "/none.rul"), std::string::npos) << r.err;
}

// "-" as the rule source makes the compiler read standard input.
TEST(Vexlor, ReadsTheRuleSourceFromStandardInput) {
  REQUIRE_TOOLS();
  Scratch s;
  RunOptions options;
  options.stdin_bytes = kRules;
  RunResult r = RunVexlor({"-", s.data}, options);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, TwoSteps(s, {}).out);
}

TEST(Vexlor, FindsTheToolsWhateverTheDirectoryAndPath) {
  REQUIRE_TOOLS();
  Scratch s;
  RunOptions options;
  options.cwd = s.dir;
  options.env = {"PATH=/nonexistent"};
  RunResult r = RunProgram(BinPath("vexlor"), {"sample.rul", "data.bin"},
                           options, "vexlor");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ValuesOf(r.out, "COUNT:"), std::vector<std::string>{"2"});
}

// The distribution's copy finds its tools under their DOS names.
TEST(Vexlor, DistributionCopyUsesTheExeNamesBesideIt) {
  REQUIRE_TOOLS();
  Scratch s;
  RunOptions options;
  options.cwd = s.dir;
  options.env = {"PATH=/nonexistent"};
  RunResult r = RunProgram(DistPath("vexlor.exe"), {"sample.rul", "data.bin"},
                           options);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ValuesOf(r.out, "VALUE:"),
            (std::vector<std::string>{"4660", "22136"}));
}

void CopyProgram(const std::string& from, const std::string& to) {
  WriteFile(to, ReadFile(from));
  chmod(to.c_str(), 0755);
}

// A copy of vexlor with its tools beside it under DOS names in upper case,
// as an installation may store them, finds them; without them it says
// which one is missing.
TEST(Vexlor, FindsToolsOfAnyLetterCaseBesideIt) {
  REQUIRE_TOOLS();
  Scratch s;
  CopyProgram(BinPath("vexlor"), s.dir + "/VEXLOR.EXE");
  CopyProgram(BinPath("vexl4gl"), s.dir + "/VEXL4GL.EXE");
  CopyProgram(BinPath("vexlfi"), s.dir + "/VEXLFI.EXE");
  RunResult r = RunProgram(s.dir + "/VEXLOR.EXE", {s.rules, s.data});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ValuesOf(r.out, "COUNT:"), std::vector<std::string>{"2"});
}

TEST(Vexlor, ReportsAToolThatIsNotBesideIt) {
  Scratch s;
  std::string lone = s.dir + "/vexlor";
  CopyProgram(BinPath("vexlor"), lone);
  RunResult r = RunProgram(lone, {s.rules, s.data});
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.err, "ERROR: Cannot find vexl4gl beside " + lone + "\n");
  EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace vexlor::test
