// Starting the tools with fork and exec (no shell: the command line stays
// data) and passing the compiled rules through pipes.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "frontend/frontend.h"

namespace vexlor::frontend {
namespace {

// What the signals were when the front end started; the tools get these
// back, so a tool started with Ctrl-C ignored keeps ignoring it.
struct sigaction saved_int, saved_quit, saved_pipe, saved_term, saved_hup;

// The tools that run now (0: a free place); a termination signal sent to
// the front end is passed on to each, so that no tool is left running
// without its caller. Many files run in at most kMaxJobs listings at once,
// a diff in two.
volatile sig_atomic_t running_tools[kMaxJobs] = {};

// The last interrupt or termination signal the front end got while it held
// them, so that a run of several files stops after the file it was in.
volatile sig_atomic_t stop_signal = 0;

void PassOn(int sig) {
  stop_signal = sig;
  for (volatile sig_atomic_t& tool : running_tools) {
    pid_t pid = static_cast<pid_t>(tool);
    if (pid > 0) kill(pid, sig);
  }
}

// The place of `pid` among the running tools (0: a free place).
volatile sig_atomic_t* RunningPlace(pid_t pid) {
  for (volatile sig_atomic_t& tool : running_tools) {
    if (tool == pid) return &tool;
  }
  return nullptr;
}

void Note(int sig) { stop_signal = sig; }

// Keeps `sig` from ending the front end, noting it, unless it was ignored
// at the start.
void Hold(int sig, struct sigaction* saved) {
  sigaction(sig, nullptr, saved);
  if (saved->sa_handler == SIG_IGN) return;
  struct sigaction note;
  memset(&note, 0, sizeof note);
  note.sa_handler = Note;
  sigemptyset(&note.sa_mask);
  sigaction(sig, &note, nullptr);
}

// Passes `sig` on to the running tool, unless it was ignored at the start.
void Forward(int sig, struct sigaction* saved) {
  sigaction(sig, nullptr, saved);
  if (saved->sa_handler == SIG_IGN) return;
  struct sigaction forward;
  memset(&forward, 0, sizeof forward);
  forward.sa_handler = PassOn;
  sigemptyset(&forward.sa_mask);
  sigaction(sig, &forward, nullptr);
}

// Appends `text` to the message being built in [*end, limit).
void Put(char** end, const char* limit, const char* text) {
  while (*text != '\0' && *end < limit) *(*end)++ = *text++;
}

// In a child between fork and exec: report and leave without running the
// parent's exit handlers. The line is put together by hand and written at
// once: the child may share the parent's memory, where stdio's state is.
[[noreturn]] void ChildFails(const char* program) {
  const char* reason = strerror(errno);
  char line[4096 + 256];
  char* end = line;
  const char* limit = line + sizeof line - 1;
  Put(&end, limit, "ERROR: Cannot run ");
  Put(&end, limit, program);
  Put(&end, limit, ": ");
  Put(&end, limit, reason);
  *end++ = '\n';
  ssize_t ignored = write(2, line, static_cast<size_t>(end - line));
  (void)ignored;
  _exit(3);
}

// Makes the pipe end `fd` the child's descriptor `target`. When the front
// end was started with that stream closed, the pipe may already have that
// number; dup2 onto itself would keep the close-on-exec mark and the tool
// would start without the stream, so only the mark is cleared.
bool Wire(int fd, int target) {
  if (fd < 0) return true;
  if (fd == target) return fcntl(fd, F_SETFD, 0) == 0;
  return dup2(fd, target) >= 0;
}

void RestoreSignals() {
  sigaction(SIGINT, &saved_int, nullptr);
  sigaction(SIGQUIT, &saved_quit, nullptr);
  sigaction(SIGPIPE, &saved_pipe, nullptr);
  sigaction(SIGTERM, &saved_term, nullptr);
  sigaction(SIGHUP, &saved_hup, nullptr);
}

}  // namespace

pid_t Spawn(const char* what, ChildBody body, void* data, int in_fd,
            int out_fd) {
  // A termination signal waits until the new child is known, so that it
  // cannot fall between the fork and the note of the child's pid.
  sigset_t hold, before;
  sigemptyset(&hold);
  sigaddset(&hold, SIGTERM);
  sigaddset(&hold, SIGHUP);
  sigprocmask(SIG_BLOCK, &hold, &before);
  volatile sig_atomic_t* place = RunningPlace(0);
  if (place == nullptr) Fatal("Cannot start %s: too many tools running", what);
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) Fatal("Cannot start %s: %s", what, strerror(errno));
  if (pid == 0) {
    // A front end killed outright (kill -9) passes nothing on: the kernel
    // then ends the tool, which would otherwise list on without a caller.
    // A parent already gone before this took effect is seen here.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(3);
    RestoreSignals();
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (!Wire(in_fd, 0) || !Wire(out_fd, 1)) ChildFails(what);
    body(data);
    _exit(3);
  }
  *place = pid;
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return pid;
}

namespace {

// In a child that shares the front end's memory until it execs (vfork):
// becomes `program`, with the signals as they were when the front end
// started and the two pipe ends wired. It writes nothing the front end
// reads and never returns.
[[noreturn]] void BecomeTool(const char* program, char** args, int in_fd, int out_fd,
                             pid_t parent, const sigset_t* mask) {
  // A front end killed outright (kill -9) passes nothing on: the kernel
  // then ends the tool, which would otherwise list on without a caller.
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(3);
  RestoreSignals();
  sigprocmask(SIG_SETMASK, mask, nullptr);
  if (!Wire(in_fd, 0) || !Wire(out_fd, 1)) ChildFails(program);
  execv(program, args);
  ChildFails(program);
}

// Starts `program` with `args` (args[0] is the program path), its standard
// input taken from `in_fd` and standard output sent to `out_fd` when these
// are not -1. Every pipe is made close-on-exec, so only the two wired
// descriptors reach the tool. The child borrows the front end's memory
// until it execs (vfork): no page table is copied for a process that is
// about to replace its memory anyway. Every signal waits meanwhile, so
// that no handler of the front end runs in the child, and a termination
// signal cannot fall between the start and the note of the child's pid.
pid_t Start(const std::string& program, std::vector<char*>& args, int in_fd,
            int out_fd) {
  args.push_back(nullptr);
  sigset_t all, before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  volatile sig_atomic_t* place = RunningPlace(0);
  if (place == nullptr) Fatal("Cannot start %s: too many tools running", program.c_str());
  pid_t parent = getpid();
  pid_t pid = vfork();
  if (pid == 0) BecomeTool(program.c_str(), args.data(), in_fd, out_fd, parent, &before);
  if (pid < 0) Fatal("Cannot start %s: %s", program.c_str(), strerror(errno));
  *place = pid;
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return pid;
}

}  // namespace

void MakePipe(int fds[2]) {
  if (pipe2(fds, O_CLOEXEC) != 0) Fatal("Cannot make a pipe: %s", strerror(errno));
}

int Wait(pid_t pid) {
  siginfo_t info;
  while (waitid(P_PID, pid, &info, WEXITED | WNOWAIT) < 0) {
    if (errno != EINTR) Fatal("Cannot wait for a tool: %s", strerror(errno));
  }
  if (volatile sig_atomic_t* place = RunningPlace(pid)) *place = 0;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) Fatal("Cannot wait for a tool: %s", strerror(errno));
  }
  return status;
}

namespace {

// Writes all of `bytes`; stops quietly when the reader has gone (a tool
// that ended before it read its rules has already said why).
void WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace

void ReadAll(int fd, std::string& bytes) {
  char buf[4096];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.append(buf, static_cast<size_t>(n));
  }
}

namespace {

[[noreturn]] void Report(int status, const char* fmt, va_list args) {
  char message[1024];
  vsnprintf(message, sizeof message, fmt, args);
  fprintf(stderr, "ERROR: %s\n", message);
  exit(status);
}

}  // namespace

void Fatal(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  Report(3, fmt, args);
}

void FatalWith(int status, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  Report(status, fmt, args);
}

void HoldSignals() {
  struct sigaction ignore;
  memset(&ignore, 0, sizeof ignore);
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  Hold(SIGINT, &saved_int);
  Hold(SIGQUIT, &saved_quit);
  sigaction(SIGPIPE, &ignore, &saved_pipe);
  Forward(SIGTERM, &saved_term);
  Forward(SIGHUP, &saved_hup);
}

int RunCompiler(const std::string& compiler,
                const std::vector<std::string>& options, const char* source,
                std::string& rules) {
  int out[2];
  MakePipe(out);
  std::vector<char*> args{const_cast<char*>(compiler.c_str())};
  for (const std::string& option : options)
    args.push_back(const_cast<char*>(option.c_str()));
  // The compiler reads standard input when it is given no file name.
  if (strcmp(source, "-") != 0) args.push_back(const_cast<char*>(source));
  pid_t pid = Start(compiler, args, -1, out[1]);
  close(out[1]);
  ReadAll(out[0], rules);
  close(out[0]);
  return Wait(pid);
}

int RunInterpreter(const std::string& interpreter,
                   const std::vector<std::string>& options, int argc,
                   char** argv, const std::string& rules) {
  int in[2];
  MakePipe(in);
  std::vector<char*> args{const_cast<char*>(interpreter.c_str())};
  for (const std::string& option : options)
    args.push_back(const_cast<char*>(option.c_str()));
  args.insert(args.end(), argv, argv + argc);
  pid_t pid = Start(interpreter, args, in[0], -1);
  close(in[0]);
  WriteAll(in[1], rules);
  close(in[1]);
  return Wait(pid);
}

int StopSignal() { return stop_signal; }

void ForgetTools() {
  for (volatile sig_atomic_t& tool : running_tools) tool = 0;
  stop_signal = 0;
}

void EndLike(int status) {
  if (WIFEXITED(status)) exit(WEXITSTATUS(status));
  int sig = WIFSIGNALED(status) ? WTERMSIG(status) : SIGABRT;
  signal(sig, SIG_DFL);
  raise(sig);
  _exit(128 + sig);
}

}  // namespace vexlor::frontend
