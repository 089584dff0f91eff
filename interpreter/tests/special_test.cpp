// vexlfi end to end where a plain table row cannot reach: signals, a
// terminal on standard input, rules attached to a copy of the program, and
// files past the 32-bit offset range.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "interpreter/tests/e2e_support.h"
#include "tests/support/run_program.h"

namespace vexlor::test {
namespace {

// Runs vexlfi with `stdin_fd` as its standard input; once `signal_after`
// bytes of standard output have arrived, sends it `sig`.
RunResult Spawn(const std::vector<std::string>& args, int stdin_fd,
                const std::string& cwd, size_t signal_after = 0, int sig = 0,
                uid_t user = 0) {
  RunOptions options;
  options.stdin_fd = stdin_fd;
  options.cwd = cwd;
  options.signal_after_out = signal_after;
  options.signal = sig;
  options.user = user;
  return RunProgram(BinPath("vexlfi"), args, options);
}

// A file of `size` zero bytes that takes no disk space.
bool MakeSparse(const std::string& path, off_t size) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  bool ok = ftruncate(fd, size) == 0;
  close(fd);
  return ok;
}

class Scratch : public ::testing::Test {
 protected:
  void SetUp() override { dir = MakeTempDir(); }
  void TearDown() override { RemoveTree(dir); }
  int OpenRules(const std::string& rules) {
    WriteFile(dir + "/rules.cmp", rules);
    return open((dir + "/rules.cmp").c_str(), O_RDONLY);
  }
  // Spawn in the folder with the compiled `rules` read from a file.
  RunResult ListWith(const std::string& rules, const std::vector<std::string>& args,
                     size_t signal_after = 0, int sig = 0, uid_t user = 0) {
    int fd = OpenRules(rules);
    RunResult r = Spawn(args, fd, dir, signal_after, sig, user);
    close(fd);
    return r;
  }
  std::string dir;
};

// Compiled rules: TINY A; TINY A -1; TINY A 2 and EXIT; XLONG A -1.
const std::string kTinyA = Rules({"-1 T 0 1 0", "2 A 0 1 0 0", "0 0 0 0 0"});
const std::string kTinyAToTheEnd = Rules({"-1 T 0 1 0", "2 A 0 -1 0 0", "0 0 0 0 0"});
const std::string kTinyTwoAndExit =
    Rules({"-1 T 0 2 0", "2 A 0 2 0 1", "18 . 0 1 0 0", "0 0 0 0 0", "0 0 0 0 0"});
const std::string kXlongAToTheEnd = Rules({"-1 T 0 1 0", "7 A 0 -1 0 0", "0 0 0 0 0"});

// The listing of XLONG A over zero bytes, at least `n` bytes of it.
std::string ZeroLongListing(size_t n) {
  std::string text = Head() + Off(0);
  for (int i = 0; text.size() < n; ++i) {
    char label[16];
    snprintf(label, sizeof label, "A(%02d)", i);
    text += Line(0, label, "0x00000000");
  }
  return text;
}

TEST_F(Scratch, InterruptDropsPendingOutputAndExits3) {
  ASSERT_TRUE(MakeSparse(dir + "/data.bin", off_t{1} << 30));
  for (int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(sig));
    RunResult s = ListWith(kXlongAToTheEnd, {"data.bin"}, 100000, sig);
    ASSERT_FALSE(s.timed_out);
    EXPECT_EQ(s.exit_code, 3);
    EXPECT_EQ(AfterPreamble(s.err), "");
    ASSERT_GE(s.out.size(), 100000u);
    // Whole flushed buffers of the listing, then the handler's line break.
    EXPECT_EQ(s.out.back(), '\n');
    std::string listed = s.out.substr(0, s.out.size() - 1);
    EXPECT_EQ(listed, ZeroLongListing(listed.size()).substr(0, listed.size()));
  }
}

// Former fault: Ctrl-C cut the HTML page in the middle of a line when it
// came while the page was going out to a reader that lags (here one that
// reads nothing until then). Like a JSON listing, it ends after the line
// under way, with nothing added.
TEST_F(Scratch, InterruptedPageEndsOnAWholeLine) {
  ASSERT_TRUE(MakeSparse(dir + "/data.bin", off_t{1} << 30));
  WriteFile(dir + "/rules.cmp", kXlongAToTheEnd);
  for (const char* sig : {"INT", "TERM"}) {
    SCOPED_TRACE(sig);
    // The first 16 KiB are read once the page goes out; then the pipe
    // fills while nothing is read, and the signal comes.
    std::string script = std::string("rm -f f; mkfifo f; \"$0\" -q --html data.bin L0x100000"
                                     " < rules.cmp > f & pid=$!; exec 3< f;"
                                     " head -c 16384 <&3 > page.html; sleep 0.3; kill -") +
                         sig + " $pid; cat <&3 >> page.html; wait $pid; echo $? > rc";
    RunOptions options;
    options.cwd = dir;
    RunResult r = RunProgram("/bin/sh", {"-c", script, BinPath("vexlfi")}, options);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(ReadFile(dir + "/rc"), "3\n");
    std::string page = ReadFile(dir + "/page.html");
    ASSERT_GT(page.size(), 65536u);  // the pipe was full
    EXPECT_LT(page.size(), size_t{1} << 20) << "not interrupted";
    EXPECT_EQ(page.back(), '\n');
  }
}

TEST_F(Scratch, TerminalOnStandardInputIsNotWaitedFor) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
    GTEST_SKIP() << "no pseudo-terminal here";
  int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  WriteFile(dir + "/data.bin", "\1");
  RunResult s = Spawn({"data.bin"}, slave, dir);
  close(slave);
  close(master);
  ASSERT_FALSE(s.timed_out);
  EXPECT_EQ(s.exit_code, 3);
  EXPECT_EQ(AfterPreamble(s.err),
            "\nERROR(offset 0x0): Error reading rule information\n");
}

// A file larger than 4 GiB: its first 0xFFFFFFFF bytes can be listed, and
// the range checks treat it as that long instead of wrapping its size.
TEST_F(Scratch, FileLargerThan4GiB) {
  if (!MakeSparse(dir + "/data.bin", (off_t{1} << 32) + 16))
    GTEST_SKIP() << "no room for a sparse 4 GiB file";
  struct Row {
    const char* name;
    std::vector<std::string> args;
    std::string out, err;
    int code;
  } rows[] = {
      {"start_1", {"data.bin", "S1"},
       Head() + Off(1) + Line(0, "A(01)", "0") + "\n\n", "", 0},
      {"start_beyond_32_bits", {"data.bin", "S-1"}, "", "", 0},
      {"start_plus_length_overflows",
       {"data.bin", "S0x7FFFFFFF", "L-0x7FFFFFFF"}, "\n",
       "\nERROR(offset 0x0): Invalid length parameter\n", 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RunResult s = ListWith(kTinyTwoAndExit, row.args);
    ASSERT_FALSE(s.timed_out);
    EXPECT_EQ(s.out, row.out);
    EXPECT_EQ(AfterPreamble(s.err), row.err);
    EXPECT_EQ(s.exit_code, row.code);
  }
}

// Former fault: the page's own range of 1 MiB from S, past the last 32-bit
// offset, was refused as "Invalid length parameter" though no L was given.
// An L given that reaches past it is refused as in every listing.
TEST_F(Scratch, PageNearTheLastOffset) {
  if (!MakeSparse(dir + "/data.bin", (off_t{1} << 32) + 16))
    GTEST_SKIP() << "no room for a sparse 4 GiB file";
  struct Row { const char* name; std::vector<std::string> args; std::string err; int code; } rows[] = {
      {"no L", {"--html", "data.bin", "S0xFFFF0000"}, "", 0},
      {"no L, in the last MiB", {"--html", "data.bin", "S0xFFFFFF00"}, "", 0},
      {"an L past the last offset", {"--html", "data.bin", "S0xFFFF0000", "L0x200000"},
       "\nERROR(offset 0x0): Invalid length parameter\n", 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RunResult s = ListWith(kTinyTwoAndExit, row.args);
    ASSERT_FALSE(s.timed_out);
    EXPECT_EQ(AfterPreamble(s.err), row.err);
    EXPECT_EQ(s.exit_code, row.code);
    EXPECT_NE(s.out.find("</html>"), std::string::npos);
  }
}

// Former fault: a file that says it is empty but holds bytes, as those of
// /proc do, listed nothing. It is listed to its end, as a pipe is: the same
// entries as a copy of its bytes gets.
TEST_F(Scratch, FileThatSaysItIsEmptyIsListedToItsEnd) {
  std::string bytes = ReadFile("/proc/version");
  if (bytes.empty()) GTEST_SKIP() << "no /proc/version here";
  WriteFile(dir + "/copy.bin", bytes);
  for (const char* option : {"--json", "-q"}) {
    SCOPED_TRACE(option);
    std::string listings[2];
    const char* names[] = {"/proc/version", "copy.bin"};
    for (int i = 0; i < 2; ++i) {
      RunResult s = ListWith(kTinyAToTheEnd, {option, names[i]});
      EXPECT_EQ(s.exit_code, 0);
      EXPECT_EQ(AfterPreamble(s.err), "");
      // From the first entry on: the file's name (and, in JSON, its size,
      // known for the copy only) come before.
      size_t from = s.out.find(option[2] == 'j' ? "{\"offset\":0," : ".OFFSET:");
      ASSERT_NE(from, std::string::npos);
      ASSERT_GT(s.out.size(), from + bytes.size());
      listings[i] = s.out.substr(from);
    }
    EXPECT_EQ(listings[0], listings[1]);
  }
}

// A file changed after it was measured and before the walk reads it: the
// rules come through a pipe that is written only once vexlfi waits for
// them. Former fault: a file that grew got values past its measured size
// and ended as "range" with exit 0. Growth is reported as shrinking is,
// one message wherever the file ends.
TEST_F(Scratch, FileChangedWhileItWasListed) {
  struct Row { const char* name; const char* rules; const char* change; std::string err; int code; } rows[] = {
      {"grows", "TINY A -1", "printf XYZ >> data.bin",
       "\nERROR(offset 0xA): File changed while it was listed\n", 3},
      {"grows, a field across the old end", "SHORT A -1", "printf X >> data.bin",
       "\nERROR(offset 0xA): File changed while it was listed\n", 3},
      {"shrinks in a field", "SHORT A -1", "truncate -s 5 data.bin",
       "\nERROR(offset 0x4): File changed while it was listed\n", 3},
      {"shrinks between fields", "SHORT A -1", "truncate -s 4 data.bin",
       "\nERROR(offset 0x4): File changed while it was listed\n", 3},
      {"shrinks in a text", "ASCII A 10", "truncate -s 5 data.bin",
       "\nERROR(offset 0x5): File changed while it was listed\n", 3},
      {"unchanged", "TINY A -1", "true", "", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WriteFile(dir + "/data.bin", "0123456789");
    RunOptions co;
    co.stdin_bytes = std::string(row.rules) + "\n";
    RunResult compiled = RunProgram(BinPath("vexl4gl"), {}, co);
    ASSERT_EQ(compiled.exit_code, 0);
    WriteFile(dir + "/rules.cmp", compiled.out);
    std::string script =
        std::string("rm -f rf; mkfifo rf; \"$0\" -q --json data.bin < rf > out 2> err & pid=$!;"
                    " exec 4> rf; n=0; until grep -q '^0 0x0 ' /proc/$pid/syscall 2>/dev/null;"
                    " do n=$((n+1)); [ $n -gt 500 ] && break; sleep 0.01; done; ") +
        row.change + "; cat rules.cmp >&4; exec 4>&-; wait $pid; echo $? > rc";
    RunOptions options;
    options.cwd = dir;
    RunResult r = RunProgram("/bin/sh", {"-c", script, BinPath("vexlfi")}, options);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(ReadFile(dir + "/err"), row.err);
    EXPECT_EQ(ReadFile(dir + "/rc"), std::to_string(row.code) + "\n");
    // No value is listed past the size the file had at the start.
    std::string out = ReadFile(dir + "/out");
    EXPECT_EQ(out.find("\"offset\":10,\"size\""), std::string::npos);
  }
}

// Former fault: control bytes of the file name reached the text listing
// raw (a terminal obeys ESC sequences). They are shown as \xNN, as ASCIIZ
// text shows them; other bytes stay as they are.
TEST_F(Scratch, ControlBytesOfTheFileNameAreShownEscaped) {
  std::string name = "a\x1b[2J\tb\x7f\xc3\xa4.bin";
  WriteFile(dir + "/" + name, "x");
  RunResult s = ListWith(kTinyA, {"-q", name});
  EXPECT_EQ(s.exit_code, 0);
  EXPECT_EQ(s.out.substr(0, s.out.find('\n') + 1),
            ".FILE:    a\\x1B[2J\\x09b\\x7F\xc3\xa4.bin\n");
}

TEST_F(Scratch, UnreadableFile) {
  // Root reads every file, so as root the program runs as the user nobody.
  uid_t user = geteuid() == 0 ? 65534 : 0;
  chmod(dir.c_str(), 0755);
  WriteFile(dir + "/data.bin", "\1");
  chmod((dir + "/data.bin").c_str(), 0);
  RunResult s = ListWith(kTinyA, {"data.bin"}, 0, 0, user);
  if (user != 0 && s.exit_code == 127 && s.err.empty())
    GTEST_SKIP() << "the user nobody cannot reach the built program here";
  EXPECT_EQ(AfterPreamble(s.err),
            "\nERROR(offset 0x0): Cannot open data.bin: Permission denied\n");
  EXPECT_EQ(s.exit_code, 3);
}

// A pipe has no size to measure; it is listed to its end all the same.
TEST_F(Scratch, NamedPipeIsListedToItsEnd) {
  std::string fifo = dir + "/data.bin";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  pid_t writer = fork();
  if (writer == 0) {
    int fd = open(fifo.c_str(), O_WRONLY);
    ssize_t w = write(fd, "\1\2\3", 3);
    _exit(w == 3 ? 0 : 1);
  }
  RunResult s = ListWith(kTinyA, {"data.bin", "S1"});
  waitpid(writer, nullptr, 0);
  ASSERT_FALSE(s.timed_out);
  // The first line break is that of the rule visit before the start.
  EXPECT_EQ(s.out, "\n" + Head() + Off(1) + Line(0, "A", "2") + "\n" +
                       Line(0, "A", "3") + "\n\n");
  EXPECT_EQ(AfterPreamble(s.err), "");
  EXPECT_EQ(s.exit_code, 0);
}

// Former fault: a pipe that ends before its first byte started a listing
// (the text listing's line break, the JSON header and end) where an empty
// file lists nothing; it is an empty file now, in every output.
TEST_F(Scratch, EmptyPipeListsNothingAsAnEmptyFileDoes) {
  std::string path = dir + "/data.bin";
  for (const char* option : {"-q", "--json", "--html"}) {
    SCOPED_TRACE(option);
    RunResult listed[2];  // an empty file, then an empty pipe of its name
    for (int i = 0; i < 2; ++i) {
      pid_t writer = -1;
      if (i == 0) {
        WriteFile(path, "");
      } else {
        unlink(path.c_str());
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        writer = fork();
        if (writer == 0) _exit(close(open(path.c_str(), O_WRONLY)) == 0 ? 0 : 1);
      }
      listed[i] = ListWith(kTinyA, {option, "data.bin"});
      if (writer > 0) waitpid(writer, nullptr, 0);
      ASSERT_FALSE(listed[i].timed_out);
    }
    unlink(path.c_str());
    EXPECT_EQ(listed[1].out, listed[0].out);
    if (option[2] != 'h') {
      EXPECT_EQ(listed[1].out, "");
    }
    EXPECT_EQ(AfterPreamble(listed[1].err), "");
    EXPECT_EQ(listed[1].exit_code, 0);
  }
}

// A listing that cannot be written is an error, not a success: a full disk
// and a closed standard output, found at the end or in the middle.
TEST_F(Scratch, ListingThatCannotBeWrittenIsAnError) {
  struct Row {
    const char* name;
    const char* redirect;
    std::string data;
    std::string err_tail;
  } rows[] = {
      {"full_at_the_end", ">/dev/full", "\1\2",
       "\nERROR(offset 0x2): Cannot write the listing: No space left on device\n"},
      {"closed_at_the_end", ">&-", "\1\2",
       "\nERROR(offset 0x2): Cannot write the listing: Bad file descriptor\n"},
      {"full_in_the_middle", ">/dev/full", std::string(100000, '\0'),
       "): Cannot write the listing: No space left on device\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WriteFile(dir + "/data.bin", row.data);
    int rules = OpenRules(kTinyA);
    RunOptions options;
    options.stdin_fd = rules;
    options.cwd = dir;
    RunResult s = RunProgram(
        "/bin/sh",
        {"-c", std::string("exec \"$0\" data.bin ") + row.redirect,
         BinPath("vexlfi")},
        options);
    close(rules);
    ASSERT_FALSE(s.timed_out);
    EXPECT_EQ(s.exit_code, 3);
    std::string err = AfterPreamble(s.err);
    EXPECT_EQ(err.rfind("\nERROR(offset 0x", 0), 0u) << err;
    ASSERT_GE(err.size(), row.err_tail.size());
    EXPECT_EQ(err.substr(err.size() - row.err_tail.size()), row.err_tail);
    if (row.data.size() > 2) {
      // Found when the buffer first went out, long before the end.
      EXPECT_NE(err, "\nERROR(offset 0x186A0" + row.err_tail);
    }
  }
}

class Attached : public Scratch {
 protected:
  // A copy of vexlfi carrying `tail` after its image.
  std::string MakeCopy(const std::string& tail) {
    std::string copy = dir + "/lister";
    WriteFile(copy, ReadFile(BinPath("vexlfi")) + tail);
    chmod(copy.c_str(), 0755);
    return copy;
  }
  std::string SampleListing() {
    std::string text = ReadFile(SourcePath("interpreter/testdata/sample.lst"));
    std::string from = ".FILE:    examples/sample.bin";
    return text.replace(0, from.size(), ".FILE:    data.bin");
  }
  RunResult Run(const std::string& program, const std::vector<std::string>& args,
                const std::string& argv0, const std::string& input) {
    RunOptions options;
    options.stdin_bytes = input;
    options.cwd = dir;
    return RunProgram(program, args, options, argv0);
  }
};

TEST_F(Attached, CopyListsByItsOwnRulesWhereverStarted) {
  WriteFile(dir + "/data.bin", ReadFile(SourcePath("examples/sample.bin")));
  std::string title = "Parts catalogue lister";
  std::string copy = MakeCopy("RMP" + title + std::string(1, '\0') +
                              ReadFile(SourcePath("examples/sample.cmp")));
  // argv[0] as a PATH start leaves it: no directory, nothing of that name.
  RunResult r = Run(copy, {"data.bin"}, "lister-on-path", "standard input\n");
  EXPECT_EQ(r.err.substr(0, title.size() + 1), title + "\n");
  EXPECT_EQ(AfterPreamble(r.err), "");
  EXPECT_EQ(r.out, SampleListing());
  EXPECT_EQ(r.exit_code, 0);

  r = Run(copy, {}, "/opt/tools/lister.exe", "");
  EXPECT_EQ(r.err.substr(0, title.size() + 1), title + "\n");
  EXPECT_EQ(AfterPreamble(r.err),
            "Usage:  lister  <binary file>  [L<length>]  [S<start>]  "
            "[W<width>]\n");
  EXPECT_EQ(r.exit_code, 1);

  // -q leaves out the title as it leaves out the banner.
  r = Run(copy, {"-q", "data.bin"}, "lister", "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, SampleListing());
  EXPECT_EQ(r.exit_code, 0);
}

TEST_F(Attached, ArgvZeroNamingAnotherFileIsNotTrusted) {
  WriteFile(dir + "/data.bin", "\7");
  std::string copy = MakeCopy("RMPdecoy" + std::string(1, '\0') +
                              Rules({"-1 T 0 1 0", "5 D 0 1 0 0", "0 0 0 0 0"}));
  RunResult r = Run(BinPath("vexlfi"), {"data.bin"}, copy,
                    kTinyA);
  EXPECT_EQ(r.err.rfind("Vexlor File Interpreter, Version 1.0a\n", 0), 0u);
  EXPECT_EQ(r.out, Head() + Off(0) + Line(0, "A", "7") + "\n\n");
}

TEST_F(Attached, TitleWithoutItsZeroByteIsNoAttachment) {
  WriteFile(dir + "/data.bin", "\7");
  std::string copy = MakeCopy("RMP" + std::string(300, 't'));
  RunResult r = Run(copy, {"data.bin"}, "lister",
                    kTinyA);
  EXPECT_EQ(r.err.rfind("Vexlor File Interpreter, Version 1.0a\n", 0), 0u);
  EXPECT_EQ(r.out, Head() + Off(0) + Line(0, "A", "7") + "\n\n");
}

}  // namespace
}  // namespace vexlor::test
