// vexlor -j: several files listed at once give the very output of one
// listing after another (standard output, standard error, exit status),
// with errors among them, outputs larger than what is kept of a file whose
// turn has not come, and a run stopped by a signal.
#include <sys/resource.h>
#include <signal.h>
#include <sys/stat.h>

#include <stdio.h>

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/dist/dist_support.h"

namespace vexlor::test {
namespace {

// Rules that list a count and as many values, a file of three values, and
// a fifo whose bytes come only when the test writes them.
struct FifoScratch : Scratch {
  std::string rules = dir + "/r.rul", good = dir + "/good.bin", fifo = dir + "/fifo";
  bool made = WriteFile(rules, "TINY COUNT\nRECORD ITEM COUNT\nTINY VALUE\nEND\n") &&
              WriteFile(good, std::string("\x03\x01\x02\x03", 4)) &&
              mkfifo(fifo.c_str(), 0600) == 0;
};

// Runs the Python `driver` with `words`, then vexlor and its `args`, as
// its arguments; the driver's exit code is the run's.
RunResult RunDriver(const char* driver, const std::vector<std::string>& words,
                    const std::vector<std::string>& args) {
  std::vector<std::string> all{"-c", driver};
  all.insert(all.end(), words.begin(), words.end());
  all.push_back(BinPath("vexlor"));
  all.insert(all.end(), args.begin(), args.end());
  return RunProgram("/usr/bin/python3", all);
}

// Every sample of the gallery, in a fixed order.
std::vector<std::string> GallerySamples() {
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(
           SourcePath("rules/tests/fixtures/samples"))) {
    if (e.is_regular_file() && e.path().filename() != "README.md")
      files.push_back(e.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

void ExpectSame(const RunResult& got, const RunResult& want) {
  EXPECT_EQ(got.exit_code, want.exit_code);
  EXPECT_TRUE(got.out == want.out) << "standard output differs";
  EXPECT_EQ(got.err, want.err);
}

// All the gallery's samples by one format's rules: most of them are not of
// that format, so listings end with errors and notes all through the run;
// a file that cannot be opened (a directory) stands in the middle.
TEST(InOrder, ManyFilesGiveTheOutputOfOneAfterAnother) {
  std::vector<std::string> files = GallerySamples();
  ASSERT_GT(files.size(), 40u);
  files.insert(files.begin() + static_cast<long>(files.size() / 2),
               SourcePath("rules/tests/fixtures/samples"));
  struct Case {
    const char* name;
    std::vector<std::string> options;
  } cases[] = {
      {"text", {}},
      {"json schema 2, strict", {"--json", "--schema", "2", "--strict"}},
      {"coverage", {"--coverage"}},
      {"coverage json", {"--coverage", "--json"}},
  };
  for (const char* rules : {"png", "zip", "tar"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(rules) + ", " + c.name);
      std::vector<std::string> args = c.options;
      args.push_back(SourcePath(std::string("rules/") + rules + ".rul"));
      args.insert(args.end(), files.begin(), files.end());
      std::vector<std::string> one = args;
      one.insert(one.begin(), {"-j", "1"});
      RunResult alone = RunVexlor(one);
      EXPECT_EQ(alone.exit_code, 3);
      EXPECT_NE(alone.err.find("Cannot open"), std::string::npos) << alone.err;
      EXPECT_GT(alone.out.size(), files.size() * 100);
      for (const char* jobs : {"2", "5", "64"}) {
        SCOPED_TRACE(std::string("-j ") + jobs);
        std::vector<std::string> many = args;
        many.insert(many.begin(), {"-j", jobs});
        ExpectSame(RunVexlor(many), alone);
      }
    }
  }
}

// The most listings at once under the usual soft limit of 1,024 open
// files: the front end's pipes for 256 of them need more, and the run
// raises the limit for itself. Former fault: "Cannot make a pipe: Too many
// open files".
TEST(InOrder, MostJobsUnderTheUsualFilesLimit) {
  rlimit files;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
  if (files.rlim_max != RLIM_INFINITY && files.rlim_max < 2048)
    GTEST_SKIP() << "the hard limit on open files is " << files.rlim_max;
  std::vector<std::string> files_named;
  for (int copy = 0; copy < 6; ++copy) {
    for (const std::string& file : GallerySamples()) files_named.push_back(file);
  }
  ASSERT_GT(files_named.size(), 256u);
  std::vector<std::string> args{"-c", "ulimit -Sn 1024 && exec \"$0\" \"$@\"",
                                BinPath("vexlor"), "-q", "--coverage",
                                SourcePath("rules/png.rul")};
  args.insert(args.end(), files_named.begin(), files_named.end());
  std::vector<std::string> one = args, most = args;
  one.insert(one.begin() + 3, "-j1");
  most.insert(most.begin() + 3, "-j256");
  // Most of the samples are no PNG files: their listings end with errors.
  RunResult alone = RunProgram("/bin/sh", one);
  EXPECT_EQ(alone.exit_code, 3);
  EXPECT_GT(alone.out.size(), files_named.size() * 100);
  ExpectSame(RunProgram("/bin/sh", most), alone);
}

// Standard output and standard error on one descriptor interleave as they
// do from one listing after another: each file's messages after its
// listing, before the next file's.
TEST(InOrder, MessagesStayWithTheirFile) {
  std::vector<std::string> files = GallerySamples();
  std::string command = "\"$0\" -q \"$@\" 2>&1";
  std::vector<std::string> args{"-c", command, BinPath("vexlor")};
  std::vector<std::string> one = args, many = args;
  one.insert(one.end(), {"-j1", SourcePath("rules/gif.rul")});
  many.insert(many.end(), {"-j8", SourcePath("rules/gif.rul")});
  one.insert(one.end(), files.begin(), files.end());
  many.insert(many.end(), files.begin(), files.end());
  RunResult alone = RunProgram("/bin/sh", one);
  ASSERT_NE(alone.out.find("ERROR"), std::string::npos);
  ExpectSame(RunProgram("/bin/sh", many), alone);
}

// Listings of many megabytes each, read slowly: the same output, and the
// front end keeps no more than its bound for the files waiting their turn.
TEST(InOrder, LargeOutputsWaitWithinTheBound) {
  Scratch s;
  std::string rules = s.dir + "/hex.rul", data = s.dir + "/data.bin";
  WriteFile(rules, "HEX DATA 16\n");
  WriteFile(data, RandomBytes(2 << 20, 27));
  const int kJobs = 6;
  std::vector<std::string> args{"-c", "\"$0\" -q \"$@\" | (sleep 1; cat)", BinPath("vexlor"),
                                "-j" + std::to_string(kJobs), rules};
  for (int i = 0; i < kJobs; ++i) args.push_back(data);
  RunResult many = RunProgram("/bin/sh", args);
  rusage usage;
  ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
  args[3] = "-j1";
  RunResult alone = RunProgram("/bin/sh", args);
  ASSERT_GT(alone.out.size(), size_t{kJobs} * (12u << 20));
  ExpectSame(many, alone);
  // Each waiting file's listing is over 12 MiB; the front end may keep 4
  // MiB of each, and needs a few MiB of its own. (The sanitizers' own
  // memory is far more than that, so the bound is left out under them.)
#if !defined(__SANITIZE_ADDRESS__)
  EXPECT_LT(usage.ru_maxrss, kJobs * 4 * 1024 + 12 * 1024) << "KiB at most";
#endif
}

// Runs vexlor with `args`, sends it `signal` a while after its first
// output, and then, when `fifo` is not empty, writes `bytes` into that fifo.
// Its exit code is 128 + the signal that ended it.
RunResult SignalledRun(const std::vector<std::string>& args, int signal,
                       const std::string& fifo, const std::string& bytes) {
  const char* driver =
      "import subprocess, sys, time\n"
      "sig, fifo, data = int(sys.argv[1]), sys.argv[2], sys.argv[3]\n"
      "p = subprocess.Popen(sys.argv[4:], stdout=subprocess.PIPE)\n"
      "first = p.stdout.read1(65536)\n"
      "time.sleep(0.5)\n"
      "p.send_signal(sig)\n"
      "if fifo:\n"
      "    open(fifo, 'wb').write(bytes.fromhex(data))\n"
      "out = first + p.stdout.read()\n"
      "sys.stdout.buffer.write(out)\n"
      "code = p.wait()\n"
      "sys.exit(code if code >= 0 else 128 - code)\n";
  std::string hex;
  for (unsigned char b : bytes) {
    char two[3];
    snprintf(two, sizeof two, "%02x", b);
    hex += two;
  }
  return RunDriver(driver, {std::to_string(signal), fifo, hex}, args);
}

// A signal ends the run on the file in turn, as it ends a run of one file
// after another: the files before it whole, nothing of those after it.
// The file in turn is a fifo, written after the signal, or never.
TEST(InOrder, SignalEndsTheRunOnTheFileInTurn) {
  FifoScratch s;
  ASSERT_TRUE(s.made);
  const std::string &rules = s.rules, &good = s.good, &fifo = s.fifo;
  std::string first = RunVexlor({"-q", rules, good}).out;
  struct Case {
    const char* name;
    int signal;
    bool fifo_whole;
  } cases[] = {
      // Terminated: the fifo's listing is cut as a listing alone is.
      {"termination", SIGTERM, false},
      // An interrupt sent to vexlor alone: the file in turn is listed to
      // its end.
      {"interrupt", SIGINT, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult want;
    for (const char* jobs : {"-j1", "-j4"}) {
      SCOPED_TRACE(jobs);
      RunResult r = SignalledRun({"-q", jobs, rules, good, fifo, good, good}, c.signal,
                                 c.fifo_whole ? fifo : "", "\x02\x09\x0A");
      EXPECT_EQ(r.exit_code, 3) << r.err;
      // The first file whole, then nothing but the fifo's listing.
      EXPECT_EQ(r.out.substr(0, first.size()), first);
      std::string rest = r.out.substr(std::min(first.size(), r.out.size()));
      EXPECT_EQ(rest.find(good), std::string::npos) << rest;
      EXPECT_EQ(rest.find(" 10\n") != std::string::npos, c.fifo_whole) << rest;
      if (jobs == std::string("-j1")) {
        want = r;
      } else {
        ExpectSame(r, want);
      }
    }
  }
}

// Runs vexlor with `args` with its standard error on a terminal (a
// pseudo-terminal) or a pipe, and writes `bytes` into `fifo` after
// `delay` seconds. The listing is the result's standard output, what reached
// standard error its standard error.
RunResult RunOnTerminal(const std::vector<std::string>& args, bool terminal,
                        const std::string& fifo, double delay) {
  const char* driver =
      "import os, pty, subprocess, sys, time\n"
      "terminal, fifo, delay = sys.argv[1] == '1', sys.argv[2], float(sys.argv[3])\n"
      "master, slave = pty.openpty() if terminal else os.pipe()\n"
      "p = subprocess.Popen(sys.argv[4:], stdout=subprocess.PIPE, stderr=slave)\n"
      "os.close(slave)\n"
      "time.sleep(delay)\n"
      "open(fifo, 'wb').write(b'\\x01\\x07')\n"
      "out = p.stdout.read()\n"
      "err = b''\n"
      "while True:\n"
      "    try:\n"
      "        chunk = os.read(master, 65536)\n"
      "    except OSError:\n"
      "        break\n"
      "    if not chunk:\n"
      "        break\n"
      "    err += chunk\n"
      "sys.stdout.buffer.write(out)\n"
      "sys.stderr.buffer.write(err)\n"
      "sys.exit(p.wait())\n";
  return RunDriver(driver, {terminal ? "1" : "0", fifo, std::to_string(delay)}, args);
}

// The progress line: on a terminal once the run has taken a second, taken
// off at the end; never on a pipe, nor for a run shorter than a second.
// The listing is the same either way.
TEST(InOrder, ProgressLineOnlyOnATerminal) {
  FifoScratch s;
  ASSERT_TRUE(s.made);
  std::vector<std::string> args{"-q", "-j2", s.rules, s.good, s.fifo, s.good};
  struct Case {
    const char* name;
    bool terminal;
    double delay;
    bool progress;
  } cases[] = {
      {"terminal, slow", true, 1.6, true},
      {"terminal, quick", true, 0.2, false},
      {"pipe, slow", false, 1.6, false},
  };
  std::string listing;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = RunOnTerminal(args, c.terminal, s.fifo, c.delay);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    if (listing.empty()) listing = r.out;
    EXPECT_EQ(r.out, listing);
    if (!c.progress) {
      EXPECT_EQ(r.err, "");
      continue;
    }
    // The first file done, its 4 bytes; the fifo's size is not known, so
    // neither is the time left.
    EXPECT_NE(r.err.find("\r1/3 files, 4 B, "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(" B/s\033[K"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("left"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - 4), "\r\033[K") << r.err;
  }
}

// Standard output closed, or standard input and output: no listing can
// be written, and the run says so with status 3 as one at a time does.
TEST(InOrder, ClosedStreamsFailTheRun) {
  Scratch s;
  std::string rules = s.dir + "/r.rul", good = s.dir + "/good.bin";
  WriteFile(rules, "TINY A\n");
  WriteFile(good, "abc");
  for (const char* closed : {">&-", ">&- <&-"}) {
    for (const char* jobs : {"-j1", "-j2"}) {
      SCOPED_TRACE(std::string(closed) + " " + jobs);
      RunResult r = RunProgram("/bin/sh", {"-c", std::string("\"$0\" -q \"$@\" ") + closed,
                                           BinPath("vexlor"), jobs, rules, good, good});
      EXPECT_EQ(r.exit_code, 3) << r.err;
      EXPECT_NE(r.err.find("Cannot write the listing"), std::string::npos) << r.err;
    }
  }
}

// A run whose messages share the output's pipe sleeps while its listings
// wait for input: with a fifo that gives its bytes after a second, the
// processes of the run use far less than that second of processor time
// (a front end that polled the unused pipe spun all through it).
TEST(InOrder, WaitingListingsCostNoProcessorTime) {
  FifoScratch s;
  ASSERT_TRUE(s.made);
  const char* driver =
      "import resource, subprocess, sys, time\n"
      "fifo = sys.argv[1]\n"
      "p = subprocess.Popen(sys.argv[2:], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)\n"
      "time.sleep(1)\n"
      "open(fifo, 'wb').write(bytes([2, 7, 8]))\n"
      "out = p.communicate()[0]\n"
      "used = resource.getrusage(resource.RUSAGE_CHILDREN)\n"
      "print(used.ru_utime + used.ru_stime)\n"
      "sys.stdout.flush()\n"
      "sys.exit(p.returncode if out.count(b'VALUE') == 5 else 9)\n";
  RunResult r = RunDriver(driver, {s.fifo}, {"-q", "-j2", s.rules, s.fifo, s.good});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_LT(std::stod(r.out), 0.5) << r.out;
}

}  // namespace
}  // namespace vexlor::test
