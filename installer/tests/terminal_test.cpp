// install on a terminal: keys come one at a time in raw mode, cursor and
// function keys arrive as escape sequences, and the terminal is left as it
// was found, also when Ctrl-C ends the program.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dist/dist_files.h"
#include "tests/support/run_program.h"

using namespace vexlor::test;

namespace {

constexpr int kTimeoutSeconds = 30;

struct TerminalRun {
  std::string out;  // what the terminal showed (stdout; stderr is discarded)
  int status = -1;  // waitpid status
  bool timed_out = false;
  termios before{}, after{};
};

double Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// Reads what the terminal shows for up to `ms` milliseconds.
void Drain(int master, std::string& out, int ms) {
  pollfd fd = {master, POLLIN, 0};
  char buf[4096];
  while (poll(&fd, 1, ms) > 0) {
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) return;
    out.append(buf, n);
    ms = 0;
  }
}

// What happens at one question: a signal sent, if any, then keys typed.
struct Step {
  std::string keys;
  int signal = 0;
};

// Runs install on a fresh pseudo-terminal. Each step happens only once the
// program shows its next question and has put the terminal in raw mode, as a
// person would type at it. `ignored`: a signal install starts with ignored.
TerminalRun RunOnTerminal(const std::string& root, const std::vector<Step>& steps,
                          int ignored = 0) {
  TerminalRun run;
  int master, slave;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return run;
  tcgetattr(slave, &run.before);
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    if (ignored) signal(ignored, SIG_IGN);
    dup2(slave, 0);
    dup2(slave, 1);
    int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, 2);
    close(master);
    close(slave);
    setenv("DOSDRIVES", ("A=" + root + "/a;C=" + root + "/c").c_str(), 1);
    setenv("COMSPEC", BinPath("command.com").c_str(), 1);
    if (chdir((root + "/a").c_str()) != 0) _exit(127);
    std::string program = BinPath("install");
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  double deadline = Now() + kTimeoutSeconds;
  for (size_t i = 0; i < steps.size() && !run.timed_out; ++i) {
    for (;;) {
      Drain(master, run.out, 10);
      termios now;
      tcgetattr(slave, &now);
      if (Count(run.out, ")? ") > i && !(now.c_lflag & ECHO)) break;
      if (Now() > deadline || waitpid(pid, &run.status, WNOHANG) == pid) {
        run.timed_out = true;
        break;
      }
    }
    if (run.timed_out) break;
    if (steps[i].signal) kill(pid, steps[i].signal);
    if (!steps[i].keys.empty()) (void)!write(master, steps[i].keys.data(), steps[i].keys.size());
  }
  while (waitpid(pid, &run.status, WNOHANG) == 0) {
    Drain(master, run.out, 10);
    if (Now() > deadline) {
      run.timed_out = true;
      kill(pid, SIGKILL);
    }
  }
  Drain(master, run.out, 10);
  tcgetattr(slave, &run.after);
  close(master);
  close(slave);
  return run;
}

// The screen shows a line end as CR LF.
std::string OnScreen(const std::string& text) {
  std::string screen;
  for (char c : text) screen += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return screen;
}

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = MakeTempDir();
    for (const char* dir : {"/a", "/c"}) mkdir((root_ + dir).c_str(), 0777);
    for (const char* name : kDistFiles) WriteFile(root_ + "/a/" + name, name);
    WriteFile(root_ + "/c/IBMBIO.COM", "");
    WriteFile(root_ + "/c/AUTOEXEC.BAT", "PATH C:\\DOS\r\n");
  }
  void TearDown() override { RemoveTree(root_); }

  void ExpectTerminalRestored(const TerminalRun& run) {
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.after.c_lflag, run.before.c_lflag);
    EXPECT_EQ(run.after.c_iflag, run.before.c_iflag);
  }

  std::string root_;
};

const std::string kClear = "\033[H\033[2J";
const std::string kDriveQuestion = "\nEnter drive on which to install Vexlor:\n>>> Drive (A-Z)? ";

TEST_F(TerminalTest, KeysInRawMode) {
  // Cursor up and F1 are "?"; a lone Escape is the Escape key itself.
  TerminalRun run = RunOnTerminal(root_, {{"\033[A"}, {"\033OP"}, {"\033"}, {"c"}, {"y"}});
  std::string copies;
  for (const char* name : kDistFiles)
    copies += std::string("Copying ") + name + "\n        1 File(s) copied\n";
  EXPECT_EQ(run.out,
            kClear + OnScreen(
                "\nIf installing on a two floppy system, insert target disk into Drive B now.\n\n\n" +
                kDriveQuestion + "?\n** Invalid Drive: ? **\n" + kDriveQuestion +
                "?\n** Invalid Drive: ? **\n" + kDriveQuestion +
                "\033\n** Invalid Drive: \033 **\n" + kDriveQuestion + "C\n" +
                "\n\nThis program will 1) Create VEXLOR directory on Drive C;\n"
                "                  2) Modify AUTOEXEC.BAT on Drive C.\n"
                "\n>>> Continue (Y/N)? Y\n\nBeginning installation...\n"
                "Creating VEXLOR directory\n" + copies + "Updating autoexec.bat\n"
                "\n** Installation Complete **\n"
                "\n>>>> You must re-boot the computer NOW so that its PATH is updated! <<<<\n"));
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  EXPECT_EQ(ReadFile(root_ + "/c/AUTOEXEC.BAT"), "PATH C:\\DOS;C:\\VEXLOR\r\n");
  ExpectTerminalRestored(run);
}

TEST_F(TerminalTest, InterruptedAtAQuestion) {
  struct Case { const char* name; Step step; int signal; } cases[] = {
      {"Ctrl-C", {"\003"}, SIGINT},
      {"terminated", {"", SIGTERM}, SIGTERM},
      {"hung up", {"", SIGHUP}, SIGHUP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalRun run = RunOnTerminal(root_, {{"c"}, c.step});
    ASSERT_TRUE(WIFSIGNALED(run.status));
    EXPECT_EQ(WTERMSIG(run.status), c.signal);
    const std::string kLast = "\r\n>>> Continue (Y/N)? ";
    ASSERT_GE(run.out.size(), kLast.size());
    EXPECT_EQ(run.out.substr(run.out.size() - kLast.size()), kLast);
    EXPECT_FALSE(std::filesystem::exists(root_ + "/c/VEXLOR"));
    ExpectTerminalRestored(run);
  }
}

// Former fault: a hang-up killed install also when started under nohup.
TEST_F(TerminalTest, IgnoredSignalStaysIgnored) {
  TerminalRun run = RunOnTerminal(root_, {{"c"}, {"n", SIGHUP}}, SIGHUP);
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  ExpectTerminalRestored(run);
}

// Former fault: Ctrl-@ (a 0 byte from the terminal) seemed to do nothing, as
// the key after it was taken for its second byte.
TEST_F(TerminalTest, CtrlAtIsOneKey) {
  TerminalRun run = RunOnTerminal(root_, {{std::string(1, '\0')}, {"c"}, {"n"}});
  EXPECT_EQ(run.out, kClear + OnScreen(
                         "\nIf installing on a two floppy system, insert target disk into Drive B "
                         "now.\n\n\n" + kDriveQuestion + "?\n** Invalid Drive: ? **\n" +
                         kDriveQuestion + "C\n"
                         "\n\nThis program will 1) Create VEXLOR directory on Drive C;\n"
                         "                  2) Modify AUTOEXEC.BAT on Drive C.\n"
                         "\n>>> Continue (Y/N)? N\n"));
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  ExpectTerminalRestored(run);
}

}  // namespace
