// The one-step vexlor program: the same listing as the two tools run by
// hand, the tools' own messages and statuses passed through, its usage
// text, and tools found beside it whatever the current directory and PATH.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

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

// Errors are the tools' own: the compiler's with status 2 and no listing,
// the interpreter's with status 3.
TEST(Vexlor, PassesTheToolsMessagesAndStatuses) {
  Scratch s;
  std::string bad = s.dir + "/bad.rul";
  WriteFile(bad, "TINY A\n# a comment\nFOO x\nBAR y\n");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exit_code;
    std::vector<std::string> err_parts;  // found in stderr, in this order
  } cases[] = {
      {"rule source with errors", {bad, s.data}, 2,
       {"ERROR: (" + bad + ") Line 3, Illegal command:\n       >>>> FOO x\n"}},
      // The compiler's warning names the file it could not open.
      {"missing rule source", {s.dir + "/none.rul", s.data}, 2,
       {s.dir + "/none.rul", ") Line 0, No rules specified\n"}},
      {"missing binary file", {s.rules, s.dir + "/none.bin"}, 3,
       {"ERROR(offset 0x0): Cannot open " + s.dir + "/none.bin"}},
      {"bad parameter", {s.rules, s.data, "W2000"}, 3,
       {"ERROR(offset 0x0): Width cannot be greater than 1024\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = RunVexlor(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code);
    size_t at = 0;
    for (const auto& part : c.err_parts) {
      at = r.err.find(part, at);
      EXPECT_NE(at, std::string::npos) << part << " in\n" << r.err;
    }
    if (c.exit_code == 2) {
      EXPECT_EQ(r.out, "");
      // The interpreter never ran: no second banner, no load error.
      EXPECT_EQ(r.err.find("Interpreter"), std::string::npos) << r.err;
    }
  }
}

// "-" as the rule source makes the compiler read standard input.
TEST(Vexlor, ReadsTheRuleSourceFromStandardInput) {
  Scratch s;
  RunOptions options;
  options.stdin_bytes = kRules;
  RunResult r = RunVexlor({"-", s.data}, options);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, TwoSteps(s, {}).out);
}

// Started with its standard input closed (as by a scheduler or `<&-`),
// vexlor still hands the rules to the interpreter: the pipe it makes for
// them may then take descriptor 0 itself.
TEST(Vexlor, ListsWithItsStandardInputClosed) {
  Scratch s;
  RunResult r = RunProgram("/bin/sh", {"-c", "exec \"$0\" \"$@\" <&-",
                                       BinPath("vexlor"), s.rules, s.data});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, TwoSteps(s, {}).out);
}

void CopyProgram(const std::string& from, const std::string& to) {
  WriteFile(to, ReadFile(from));
  chmod(to.c_str(), 0755);
}

// vexlor finds its tools beside itself, started from another directory
// with a PATH that holds none of them: the build's copy (started by a bare
// name, as a PATH search does), the distribution's copy with its .exe
// names, and a copy whose tools are stored in upper case, as an
// installation may store DOS names.
TEST(Vexlor, FindsItsToolsWhateverTheDirectoryAndPath) {
  Scratch s;
  CopyProgram(BinPath("vexlor"), s.dir + "/VEXLOR.EXE");
  CopyProgram(BinPath("vexl4gl"), s.dir + "/VEXL4GL.EXE");
  CopyProgram(BinPath("vexlfi"), s.dir + "/VEXLFI.EXE");
  struct Case {
    std::string program;
    std::string argv0;
  } cases[] = {{BinPath("vexlor"), "vexlor"},
               {DistPath("vexlor.exe"), ""},
               {s.dir + "/VEXLOR.EXE", "VEXLOR"}};
  RunOptions options;
  options.cwd = s.dir;
  options.env = {"PATH=/nonexistent"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    RunResult r =
        RunProgram(c.program, {"sample.rul", "data.bin"}, options, c.argv0);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(ValuesOf(r.out, "VALUE:"),
              (std::vector<std::string>{"4660", "22136"}));
  }
}

// Every spelling of `name` in upper and lower case letters, the one with
// the first half of them made first: neither creation order nor its reverse
// (what a directory listing often gives) then starts with the lowest one.
std::vector<std::string> CaseSpellings(const std::string& name) {
  std::vector<size_t> letters;
  for (size_t i = 0; i < name.size(); ++i)
    if (isalpha(static_cast<unsigned char>(name[i]))) letters.push_back(i);
  std::vector<std::string> spellings;
  for (unsigned mask = 0; mask < (1u << letters.size()); ++mask) {
    std::string spelling = name;
    for (size_t bit = 0; bit < letters.size(); ++bit)
      if (mask & (1u << bit)) spelling[letters[bit]] = toupper(spelling[letters[bit]]);
    spellings.push_back(spelling);
  }
  std::rotate(spellings.begin(), spellings.begin() + spellings.size() / 2,
              spellings.end());
  return spellings;
}

// Among names that differ only in letter case, the exact name wins, else
// the first in byte order, whatever order the directory lists them in.
// Each stand-in compiler reports its own name.
TEST(Vexlor, PicksOneOfSeveralCaseSpellingsByRule) {
  struct Case {
    bool with_exact;  // whether "vexl4gl" itself is among them
    std::string chosen;
  } cases[] = {{false, "VEXL4GL"}, {true, "vexl4gl"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen);
    Scratch s;
    CopyProgram(BinPath("vexlor"), s.dir + "/vexlor");
    WriteFile(s.dir + "/vexlfi", "#!/bin/sh\nexit 0\n");
    chmod((s.dir + "/vexlfi").c_str(), 0755);
    for (const auto& name : CaseSpellings("vexl4gl")) {
      if (name == "vexl4gl" && !c.with_exact) continue;
      WriteFile(s.dir + "/" + name, "#!/bin/sh\necho " + name + " >&2\nexit 5\n");
      chmod((s.dir + "/" + name).c_str(), 0755);
    }
    RunResult r = RunProgram(s.dir + "/vexlor", {"a.rul", "data.bin"});
    EXPECT_EQ(r.exit_code, 5);
    EXPECT_EQ(r.err, c.chosen + "\n");
  }
}

// With stand-in tools beside a copy of vexlor, what passes between them
// shows exactly: the compiler's output reaches the interpreter byte for
// byte, the arguments arrive unchanged (blanks included), and the exit
// status or signal of the deciding tool is vexlor's own.
TEST(Vexlor, PassesRulesArgumentsAndStatusesExactly) {
  Scratch s;
  CopyProgram(BinPath("vexlor"), s.dir + "/vexlor");
  WriteFile(s.dir + "/vexl4gl",
            "#!/bin/sh\n"
            "case \"$1\" in\n"
            "  *term*) kill -TERM $$ ;;\n"
            "  *fail*) echo 'compiler says no' >&2; exit 5 ;;\n"
            "esac\n"
            "printf 'compiled %s\\r\\n\\001\\n' \"$1\"\n");
  WriteFile(s.dir + "/vexlfi",
            "#!/bin/sh\n"
            "printf 'args:'; for a in \"$@\"; do printf ' [%s]' \"$a\"; done\n"
            "echo; cat; exit 4\n");
  chmod((s.dir + "/vexl4gl").c_str(), 0755);
  chmod((s.dir + "/vexlfi").c_str(), 0755);
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string out;
    std::string err;
  } cases[] = {
      {{"ok.rul", "my file.bin", "L5", "W 9"}, 4,
       "args: [my file.bin] [L5] [W 9]\ncompiled ok.rul\r\n\001\n", ""},
      {{"fail.rul", "data.bin"}, 5, "", "compiler says no\n"},
      {{"term.rul", "data.bin"}, 128 + 15, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    RunResult r = RunProgram(s.dir + "/vexlor", c.args);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

// vexlor ended by a termination signal takes the running tool with it: no
// listing goes on without its caller.
TEST(Vexlor, TerminationReachesTheRunningTool) {
  Scratch s;
  CopyProgram(BinPath("vexlor"), s.dir + "/vexlor");
  WriteFile(s.dir + "/vexl4gl", "#!/bin/sh\necho rules\n");
  WriteFile(s.dir + "/vexlfi",
            "#!/bin/sh\n"
            "kill -TERM $PPID\n"
            "sleep 1\n"
            "echo survived > \"$0.marker\"\n");
  chmod((s.dir + "/vexl4gl").c_str(), 0755);
  chmod((s.dir + "/vexlfi").c_str(), 0755);
  RunResult r = RunProgram(s.dir + "/vexlor", {"a.rul", "data.bin"});
  EXPECT_EQ(r.exit_code, 128 + 15);
  sleep(2);
  EXPECT_EQ(ReadFile(s.dir + "/vexlfi.marker"), "");
}

// vexlor killed outright (kill -9), which it cannot pass on, still takes
// its tools with it. Former fault: vexlfi listed on without its caller.
TEST(Vexlor, KillNineEndsTheTools) {
  const char* kKiller = "#!/bin/sh\nkill -KILL $PPID\nsleep 1\necho survived > \"$0.marker\"\n";
  const char* kSleeper = "#!/bin/sh\nsleep 1\necho survived > \"$0.marker\"\n";
  struct Case { const char* name; const char* compiler; const char* lister; } cases[] = {
      {"killed while listing", "#!/bin/sh\necho rules\n", kKiller},
      {"killed while compiling", kKiller, kSleeper},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch s;
    CopyProgram(BinPath("vexlor"), s.dir + "/vexlor");
    WriteFile(s.dir + "/vexl4gl", c.compiler);
    WriteFile(s.dir + "/vexlfi", c.lister);
    chmod((s.dir + "/vexl4gl").c_str(), 0755);
    chmod((s.dir + "/vexlfi").c_str(), 0755);
    RunResult r = RunProgram(s.dir + "/vexlor", {"a.rul", "data.bin"});
    EXPECT_EQ(r.exit_code, 128 + 9);
    sleep(2);
    EXPECT_EQ(ReadFile(s.dir + "/vexl4gl.marker"), "");
    EXPECT_EQ(ReadFile(s.dir + "/vexlfi.marker"), "");
  }
}

// A tool that is missing is named; one that is there but may not be
// executed (a copy that lost its execute permission) is started all the
// same, so that the system's reason reaches the user.
TEST(Vexlor, ReportsAToolItCannotFindOrRun) {
  Scratch s;
  std::string lone = s.dir + "/vexlor";
  CopyProgram(BinPath("vexlor"), lone);
  RunResult r = RunProgram(lone, {s.rules, s.data});
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.err, "ERROR: Cannot find vexl4gl beside " + lone + "\n");
  EXPECT_EQ(r.out, "");

  WriteFile(s.dir + "/vexl4gl", "not a program");
  chmod((s.dir + "/vexl4gl").c_str(), 0644);
  CopyProgram(BinPath("vexlor"), s.dir + "/vexlfi");
  r = RunProgram(lone, {s.rules, s.data});
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.err, "ERROR: Cannot run " + s.dir + "/vexl4gl: Permission denied\n");
  EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace vexlor::test
