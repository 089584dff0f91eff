// The options every program takes before its file names: --help and
// --version on standard output with status 0, -q without the banner, "--"
// before a file whose name starts with "--", and an unknown option refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cli/options.h"
#include "tests/support/run_program.h"

namespace vexlor::test {
namespace {

const char kRules[] = "(ORDER) LSB\nTINY COUNT\nRECORD ITEM COUNT\nSHORT VALUE\nEND\n";
const std::string kData = std::string("\x02\x34\x12\x78\x56", 5);
const char kCompilerBanner[] = "Vexlor 4GL Processor, Version 1.0b\n";
const char kInterpreterBanner[] = "Vexlor File Interpreter, Version 1.0a\n";

struct Case {
  const char* name;
  const char* program;
  std::vector<std::string> args;
  int exit_code;
  std::vector<std::string> out_has;  // each found in stdout
  std::vector<std::string> err_has;  // each found in stderr
  std::vector<std::string> err_lacks;
  bool out_empty = false;
  std::string in = {};  // standard input; none when empty
};

// Runs each case in a directory holding r.rul, d.bin, and a rule source
// and a data file named like options (--help, --data).
void RunCases(const std::vector<Case>& cases) {
  std::string dir = MakeTempDir();
  WriteFile(dir + "/r.rul", kRules);
  WriteFile(dir + "/d.bin", kData);
  WriteFile(dir + "/--help", kRules);
  WriteFile(dir + "/--data", kData);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions options;
    options.cwd = dir;
    options.stdin_bytes = c.in;
    options.close_stdin = c.in.empty();
    RunResult r = RunProgram(BinPath(c.program), c.args, options);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    for (const std::string& part : c.out_has)
      EXPECT_NE(r.out.find(part), std::string::npos) << part << " in\n" << r.out;
    for (const std::string& part : c.err_has)
      EXPECT_NE(r.err.find(part), std::string::npos) << part << " in\n" << r.err;
    for (const std::string& part : c.err_lacks)
      EXPECT_EQ(r.err.find(part), std::string::npos) << part << " in\n" << r.err;
    if (c.out_empty) {
      EXPECT_EQ(r.out, "");
    }
  }
  RemoveTree(dir);
}

const std::string kVersion = std::string("Vexlor ") + kPackageVersion + ".";
// kRules compiled.
const std::string kCompiled =
    "-1 r.rul 0 3 0\r\n2 COUNT 0 1 0 1\r\n0 ITEM 1 0 -1 0\r\n3 VALUE 0 1 0 -1\r\n"
    "0 0 0 0 0\r\n0 0 0 0 0\r\n0 0 0 0 0\r\n";

TEST(Options, HelpAndVersion) {
  RunCases({
      {"vexl4gl --help", "vexl4gl", {"--help"}, 0,
       {"Usage:  vexl4gl  [-q]  [rule source ...]", "--version", "vexlor-rules(5)"},
       {}, {kCompilerBanner}},
      {"vexl4gl --version", "vexl4gl", {"--version"}, 0,
       {kCompilerBanner + kVersion, "MIT"}, {}, {kCompilerBanner}},
      // The first option decides; the rest of the line is not looked at.
      {"vexl4gl --help before files", "vexl4gl", {"-q", "--help", "r.rul"}, 0,
       {"Usage:  vexl4gl"}, {}, {kCompilerBanner}},
      {"vexlor --help", "vexlor", {"--help"}, 0,
       {"Usage:  vexlor  [options]  <rule source>  <binary file>", "W<width>",
        "/share/vexlor/rules"},
       {}, {"Usage"}},
      {"vexlor --version", "vexlor", {"--version"}, 0, {kVersion}, {}, {}},
      {"vexlfi --help", "vexlfi", {"--help"}, 0,
       {"Usage:  vexlfi  [options]  <binary file>", "W<width>", "vexlor-rules(5)"},
       {}, {"Vexlor"}},
      {"vexlfi --version", "vexlfi", {"--version"}, 0,
       {kInterpreterBanner + kVersion}, {}, {"Vexlor"}},
      // install answers before it clears the screen or asks anything.
      {"install --help", "install", {"--help"}, 0,
       {"Usage:  install\n", "DOSDRIVES=\"A=$PWD;C=$HOME/dos-c\""}, {}, {"Vexlor"}},
      {"install --version", "install", {"--version"}, 0,
       {"Vexlor Installation Program, Version 1.0\n" + kVersion}, {}, {"Vexlor"}},
  });
}

// Help or version text that does not reach standard output (a full disk,
// a closed output) is an error, in each program's form for a failed write.
TEST(Options, HelpAndVersionThatCannotBeWrittenFail) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  const std::string kFull = "No space left on device\n";
  const std::string kClosed = "Bad file descriptor\n";
  const std::string kInterpreter = "\nERROR(offset 0x0): Cannot write the listing: ";
  const std::string kCompiler = "ERROR: (-) Line 0, Cannot write to standard output: ";
  const std::string kFrontEnd = "ERROR: Cannot write to standard output: ";
  struct Row {
    const char* program;
    const char* option;
    const char* redirect;
    int exit_code;
    std::string err;
  } rows[] = {
      {"vexlfi", "--help", ">/dev/full", 3, kInterpreter + kFull},
      {"vexlfi", "--version", ">&-", 3, kInterpreter + kClosed},
      {"vexl4gl", "--help", ">/dev/full", 2, kCompiler + kFull},
      {"vexl4gl", "--version", ">&-", 2, kCompiler + kClosed},
      {"vexlor", "--help", ">&-", 3, kFrontEnd + kClosed},
      {"vexlor", "--version", ">/dev/full", 3, kFrontEnd + kFull},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.program) + " " + row.option + " " + row.redirect);
    RunOptions options;
    options.close_stdin = true;
    RunResult r = RunProgram(
        "/bin/sh", {"-c", std::string("exec \"$0\" ") + row.option + " " + row.redirect,
                    BinPath(row.program)},
        options);
    EXPECT_EQ(r.exit_code, row.exit_code);
    EXPECT_EQ(r.err, row.err);
  }
}

TEST(Options, QuietLeavesOutTheBanners) {
  RunCases({
      {"vexl4gl -q", "vexl4gl", {"-q", "r.rul"}, 0, {"-1 r.rul 0 3 0\r\n"}, {},
       {kCompilerBanner}},
      {"vexl4gl --quiet, an error still shown", "vexl4gl", {"--quiet"}, 2, {},
       {"ERROR: (-) Line 0, No rules specified\n"}, {kCompilerBanner}, true},
      {"vexlor -q", "vexlor", {"-q", "r.rul", "d.bin"}, 0, {"VALUE:"}, {},
       {kCompilerBanner, kInterpreterBanner, "Ctrl-C"}},
      {"vexlfi -q", "vexlfi", {"-q", "d.bin"}, 0, {"VALUE:"}, {},
       {kInterpreterBanner, "Ctrl-C"}, false, kCompiled},
  });
}

TEST(Options, DoubleDashEndsTheOptions) {
  RunCases({
      {"vexl4gl -- --help", "vexl4gl", {"--", "--help"}, 0,
       {"-1 --help 0 3 0\r\n"}, {kCompilerBanner}, {}},
      {"vexl4gl -- reads standard input", "vexl4gl", {"--"}, 2, {},
       {"ERROR: (-) Line 0, No rules specified\n"}, {}, true},
      // vexlor hands the compiler "--" before a name it would take for an
      // option; a binary file named so reaches the interpreter as it is.
      {"vexlor -- --help --data", "vexlor", {"--", "--help", "--data"}, 0,
       {".FILE:    --data\n", "VALUE:"}, {}, {"Warning"}},
      {"vexlfi -- --data", "vexlfi", {"--", "--data", "W5"}, 0,
       {".FILE:    --data\n", "VALUE:"}, {kInterpreterBanner}, {}, false, kCompiled},
  });
}

// Options come before the file names only; after them the words are what
// they always were. Options do not count among the arguments.
TEST(Options, PlaceAndCount) {
  RunCases({
      {"vexl4gl unknown option", "vexl4gl", {"--nope", "r.rul"}, 2, {},
       {"Unknown option: --nope\n"}, {kCompilerBanner}, true},
      {"vexl4gl -q after a file", "vexl4gl", {"r.rul", "-q"}, 0,
       {"-1 r.rul 0 3 0\r\n"}, {kCompilerBanner, "cannot open rule source file -q"}, {}},
      {"vexlor unknown option", "vexlor", {"--nope", "r.rul", "d.bin"}, 1, {},
       {"Unknown option: --nope\nUsage:  vexlor  <rule source>"}, {}, true},
      {"vexlor -q and one file", "vexlor", {"-q", "r.rul"}, 1, {},
       {"Usage:  vexlor  <rule source>"}, {}, true},
      // Refused by vexlor itself, before the compiler runs: a rule source
      // that does not compile, or cannot be found, makes no difference.
      {"vexlor --json --html", "vexlor", {"--json", "--html", "r.rul", "d.bin"}, 1, {},
       {"--json and --html cannot be given together\nUsage:  vexlor  <rule source>"},
       {kCompilerBanner, kInterpreterBanner}, true},
      {"vexlor --html --json, no such rule source", "vexlor",
       {"--html", "--json", "missing.rul", "d.bin"}, 1, {},
       {"--json and --html cannot be given together\nUsage:  vexlor  <rule source>"},
       {kCompilerBanner, "ERROR"}, true},
      {"vexlor -q and five arguments", "vexlor",
       {"-q", "r.rul", "d.bin", "L5", "S0", "W9"}, 0, {"VALUE:"}, {}, {}},
      {"vexlor --help after the files", "vexlor", {"r.rul", "d.bin", "--help"}, 3,
       {}, {"Unrecognizable parameter:  --help"}, {}},
      // The banner comes first, as before the usage text of a wrong count.
      {"vexlfi unknown option", "vexlfi", {"--nope", "d.bin"}, 1, {},
       {kInterpreterBanner, "\nUnknown option: --nope\nUsage:  vexlfi  <binary file>"},
       {}, true, kCompiled},
      {"vexlfi -q and no file", "vexlfi", {"-q"}, 1, {}, {"Usage:  vexlfi  <binary file>"},
       {kInterpreterBanner}, true, kCompiled},
      {"vexlfi -q and four arguments", "vexlfi", {"-q", "d.bin", "L5", "S0", "W9"}, 0,
       {"VALUE:"}, {}, {}, false, kCompiled},
  });
}

// A word before the file names that starts with "-" and is no option is
// refused by every program, not taken for a file; "--" before it makes it
// a file name again.
TEST(Options, EveryUnknownDashWordIsRefused) {
  RunCases({
      {"vexl4gl -x", "vexl4gl", {"-x", "r.rul"}, 2, {}, {"Unknown option: -x\n"},
       {kCompilerBanner}, true},
      {"vexlfi -x", "vexlfi", {"-x", "d.bin"}, 1, {},
       {"Unknown option: -x\nUsage:  vexlfi  <binary file>"}, {}, true, kCompiled},
      {"vexlor -x", "vexlor", {"-x", "r.rul", "d.bin"}, 1, {},
       {"Unknown option: -x\nUsage:  vexlor  <rule source>"}, {kCompilerBanner}, true},
      {"install -x", "install", {"-x"}, 1, {}, {"Unknown option: -x\nUsage:  install\n"},
       {}, true},
      {"vexlfi -- -x", "vexlfi", {"--", "-x"}, 3, {},
       {"ERROR(offset 0x0): Cannot open -x: No such file"}, {"Unknown option"}, false,
       kCompiled},
  });
}

}  // namespace
}  // namespace vexlor::test
