// vexlor with several binary files (or standard input): one compile, each
// file listed as vexlfi would list it alone, and an exit status that says
// whether any listing went wrong; its command line checked before it
// compiles; the installed rule files it can name.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/dist/dist_support.h"

namespace vexlor::test {
namespace {

const char kRules[] =
    "(ORDER) LSB\n"
    "TINY COUNT\n"
    "RECORD ITEM COUNT\n"
    "SHORT VALUE\n"
    "END\n";
const char kCompilerBanner[] = "Vexlor 4GL Processor, Version 1.0b\n";
const char kInterpreterBanner[] = "Vexlor File Interpreter, Version 1.0a\n";
const char kUsage[] = "Usage:  vexlor  <rule source>  <binary file>";

// Files of every outcome: listed whole, cut short (a note), too short for
// its first value (an error).
struct Scratch {
  std::string dir = MakeTempDir();
  std::string rules = dir + "/r.rul";
  std::string good = dir + "/good.bin";
  std::string other = dir + "/other.bin";
  std::string cut = dir + "/cut.bin";
  std::string bad = dir + "/bad.bin";
  Scratch() {
    WriteFile(rules, kRules);
    WriteFile(good, std::string("\x02\x34\x12\x78\x56", 5));
    WriteFile(other, std::string("\x01\xFF\x7F", 3));
    WriteFile(cut, std::string("\x02\x34\x12", 3));
    WriteFile(bad, std::string("\x01\x34", 2));
  }
  ~Scratch() { RemoveTree(dir); }
};

// What vexlfi alone writes for `file` by the compiled `rules`.
RunResult Alone(const Scratch& s, const std::string& file,
                const std::vector<std::string>& options = {"-q"},
                const std::vector<std::string>& params = {}) {
  RunResult compiled = RunProgram(BinPath("vexl4gl"), {"-q", s.rules});
  std::vector<std::string> args = options;
  args.push_back(file);
  args.insert(args.end(), params.begin(), params.end());
  RunOptions o;
  o.stdin_bytes = compiled.out;
  return RunProgram(BinPath("vexlfi"), args, o);
}

// Each file's listing is vexlfi's for that file alone, in order, in every
// output form and with parameters; the banners come once, before the
// first.
TEST(SeveralFiles, EachListingIsTheOneVexlfiWritesAlone) {
  Scratch s;
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::vector<std::string> params;
  } cases[] = {
      {"text", {"-q"}, {}},
      {"json", {"-q", "--json"}, {}},
      {"json schema 2", {"-q", "--json", "--schema", "2"}, {}},
      {"parameters apply to every file", {"-q"}, {"S2", "W5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.options;
    args.push_back(s.rules);
    args.push_back(s.good);
    // A parameter may stand between the files.
    args.insert(args.end(), c.params.begin(), c.params.end());
    args.push_back(s.other);
    RunResult r = RunVexlor(args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, Alone(s, s.good, c.options, c.params).out +
                         Alone(s, s.other, c.options, c.params).out);
    EXPECT_EQ(r.err, "");
  }
  RunResult r = RunVexlor({s.rules, s.good, s.other});
  EXPECT_EQ(r.err, std::string(kCompilerBanner) +
                       "Rule source compiler for the Vexlor file interpreter\n\n" +
                       kInterpreterBanner +
                       "Lists a binary file by its compiled rules; Ctrl-C stops.\n\n");
}

// The exit status: 3 when any file ended with an error (the others are
// listed all the same), else 4 under --strict when any had a note, else 0;
// a compile error is 2 with nothing listed.
TEST(SeveralFiles, ExitStatusSaysWhetherAnyListingWentWrong) {
  Scratch s;
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exit_code;
    std::vector<std::string> err_has;
  } cases[] = {
      {"all whole", {s.good, s.other}, 0, {}},
      {"a note, not strict", {s.cut, s.good}, 0,
       {"Note: the file ends after 1 of 2 instances of ITEM\n"}},
      {"a note, strict", {"--strict", s.good, s.cut}, 4, {"Note: the file ends"}},
      {"an error among notes", {"--strict", s.cut, s.bad, s.good}, 3,
       {"Note: the file ends", "ERROR(offset 0x1): Unexpected EOF on read"}},
      {"a file that cannot be opened", {s.good, s.dir}, 3,
       {"Cannot open " + s.dir}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args{"-q"};
    size_t files = 0;
    for (const std::string& a : c.args) {
      if (a[0] == '-') {
        args.push_back(a);
      } else {
        if (files++ == 0) args.push_back(s.rules);
        args.push_back(a);
      }
    }
    RunResult r = RunVexlor(args);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    size_t at = 0;
    for (const std::string& part : c.err_has) {
      at = r.err.find(part, at);
      EXPECT_NE(at, std::string::npos) << part << " in\n" << r.err;
    }
    // Every file was listed, each with its header.
    size_t headers = 0;
    for (size_t p = r.out.find(".FILE:"); p != std::string::npos;
         p = r.out.find(".FILE:", p + 1))
      ++headers;
    EXPECT_EQ(headers, files - (c.name == std::string("a file that cannot be opened")));
  }
  std::string broken = s.dir + "/broken.rul";
  WriteFile(broken, "TINY A\nFOO\n");
  RunResult r = RunVexlor({"-q", broken, s.good, s.other});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("Line 2, Illegal command"), std::string::npos) << r.err;
}

// "-" is standard input, as the only binary file or among others.
TEST(SeveralFiles, ListsStandardInput) {
  Scratch s;
  RunOptions o;
  o.stdin_bytes = ReadFile(s.good);
  RunResult r = RunVexlor({"-q", s.rules, "-"}, o);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ValuesOf(r.out, "VALUE:"), (std::vector<std::string>{"4660", "22136"}));
  EXPECT_EQ(r.out.substr(0, 16), ".FILE:    -\n.ORD");
  r = RunVexlor({"-q", s.rules, s.other, "-"}, o);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ValuesOf(r.out, "VALUE:"),
            (std::vector<std::string>{"32767", "4660", "22136"}));
}

void MakeProgram(const std::string& path, const std::string& text) {
  WriteFile(path, text);
  chmod(path.c_str(), 0755);
}

// Several files are listed by vexlor's own code: tools beside it that
// would only leave a mark are never started.
TEST(SeveralFiles, StartsNoProgram) {
  Scratch s;
  std::string lone = s.dir + "/vexlor";
  MakeProgram(lone, ReadFile(BinPath("vexlor")));
  for (const char* tool : {"vexl4gl", "vexlfi"})
    MakeProgram(s.dir + "/" + tool,
                std::string("#!/bin/sh\necho ran >> \"$0.marker\"\nexit 9\n"));
  RunResult r = RunProgram(lone, {"-q", s.rules, s.good, s.other});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ValuesOf(r.out, "VALUE:"),
            (std::vector<std::string>{"4660", "22136", "32767"}));
  EXPECT_EQ(ReadFile(s.dir + "/vexl4gl.marker") + ReadFile(s.dir + "/vexlfi.marker"), "");
}

// A termination signal stops the run in the file it came in: the files
// after it are not listed, and the status is 3.
TEST(SeveralFiles, TerminationStopsTheRun) {
  Scratch s;
  std::string fifo = s.dir + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The listing of the fifo waits for a writer that never comes.
  RunResult r = RunProgram(
      "/bin/sh",
      {"-c", "\"$0\" -q \"$1\" \"$2\" \"$3\" & sleep 1; kill -TERM $!; wait $!",
       BinPath("vexlor"), s.rules, fifo, s.good});
  EXPECT_EQ(r.exit_code, 3) << r.err;
  EXPECT_EQ(r.out.find("good.bin"), std::string::npos) << r.out;
}

// The command line is checked before anything is compiled: a rule source
// with an error, or none at all, makes no difference.
TEST(SeveralFiles, CommandLineCheckedBeforeTheCompile) {
  Scratch s;
  std::string broken = s.dir + "/broken.rul";
  WriteFile(broken, "FOO\n");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exit_code;
    std::string out;
    std::string err_has;
  } cases[] = {
      {"bad width", {broken, s.good, "W0"}, 3, "\n",
       std::string(kInterpreterBanner) +
           "Lists a binary file by its compiled rules; Ctrl-C stops.\n\n"
           "\nERROR(offset 0x0): Invalid width parameter\n"},
      {"bad width, several files, JSON", {"-q", "--json", broken, s.good, s.other, "W0"}, 3,
       "{\"end\":\"error\",\"offset\":0,\"message\":\"Invalid width parameter\"}\n",
       "\nERROR(offset 0x0): Invalid width parameter\n"},
      {"no such parameter", {broken, s.good, "Q7"}, 3, "\n",
       "Unrecognizable parameter:  Q7"},
      {"four parameters", {broken, s.good, "L1", "S1", "W1", "L2"}, 1, "", kUsage},
      {"--html with two files", {"--html", broken, s.good, s.other}, 1, "",
       "--html takes one binary file\n"},
      {"standard input twice", {"-", s.good, "-"}, 1, "", "give - once\n"},
      {"--schema without --json", {"--schema", "2", broken, s.good}, 1, "",
       "--schema goes with --json\n"},
      {"--schema 3", {"--json", "--schema", "3", broken, s.good}, 1, "",
       "--schema takes 1 or 2, not \"3\"\n"},
      {"an unknown -x", {"-x", "dbase3", s.good}, 1, "", "Unknown option: -x\n"},
      {"-j 0", {"-j", "0", broken, s.good, s.other}, 1, "",
       "-j takes a number of listings from 1 to 256, not \"0\"\n"},
      {"-j without a number", {"-jx", broken, s.good, s.other}, 1, "",
       "-j takes a number of listings from 1 to 256, not \"x\"\n"},
      {"--jobs past the most", {"--jobs=257", broken, s.good, s.other}, 1, "",
       "-j takes a number of listings from 1 to 256, not \"257\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = RunVexlor(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.out, c.out);
    EXPECT_NE(r.err.find(c.err_has), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(kCompilerBanner), std::string::npos) << r.err;
  }
}

// A bare rule name found nowhere: after the compiler's own report, where
// vexlor looked, and how to see what is installed.
TEST(SeveralFiles, MissingRuleNamesWhereItLooked) {
  Scratch s;
  RunResult r = RunVexlor({"-q", "nosuchrule", s.good});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.out, "");
  std::string bin = BinPath("vexlor");
  std::string dir = bin.substr(0, bin.rfind('/'));
  EXPECT_NE(r.err.find("ERROR: No rule source nosuchrule or nosuchrule.rul in the "
                       "current directory, " +
                       dir.substr(0, dir.rfind('/')) + "/share/vexlor/rules and " +
                       dir + "; vexlor --list-rules lists the installed rule files\n"),
            std::string::npos)
      << r.err;
}

// The first comment line of a rule source, read here on its own.
std::string FirstComment(const std::string& path) {
  std::string text = ReadFile(path);
  size_t hash = text.find('#');
  size_t end = text.find_first_of("\r\n", hash);
  std::string line = text.substr(hash + 2, end - hash - 2);
  return line.substr(line.find(": ") + 2);
}

// --list-rules names each rule file that came with the distribution, with
// the first line of its comment.
TEST(SeveralFiles, ListsTheInstalledRules) {
  RunResult r = RunProgram(DistPath("vexlor.exe"), {"--list-rules"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::string expected;
  for (const char* name : {"123", "dbase2", "dbase3", "dbase4"}) {
    std::string line = name;
    line.resize(12, ' ');
    expected += line + " " + FirstComment(DistPath(std::string(name) + ".rul")) + "\n";
  }
  EXPECT_EQ(r.out, expected);
  // Each name it shows is one vexlor takes.
  RunResult listed = RunProgram(DistPath("vexlor.exe"),
                                {"-q", "dbase3", SamplePath("dbf/python-dbfread-source/people.dbf")});
  EXPECT_EQ(listed.exit_code, 0) << listed.err;
}

}  // namespace
}  // namespace vexlor::test
