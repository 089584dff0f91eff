/*
 * Starts a program in a forked child joined to the test by three pipes, collects its output and
 * exit status, and supplies the path, file and text helpers that go with such runs. RunProgram
 * builds the argument and environment arrays before the fork; the child then wires its descriptors
 * and execs, while the parent closes the child's pipe ends, pumps the data and finally reaps the
 * child. When the pump gives up, the child is killed before the wait. If a pipe cannot be made,
 * the result keeps its initial exit code of -1.
 */
#include "tests/support/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace vexlor::test {
namespace {

// The child's environment: ours, minus unset names, with replacements.
std::vector<std::string> BuildEnv(const RunOptions& options) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    bool drop = false;
    for (const auto& u : options.unset_env) drop |= (u == name);
    // A variable about to be replaced is dropped here too, so the inherited value does not stay
    // beside the new one appended below.
    for (const auto& s : options.env) drop |= (s.substr(0, s.find('=')) == name);
    if (!drop) env.push_back(entry);
  }
  for (const auto& s : options.env) env.push_back(s);
  return env;
}

// The pointers refer into `strings`, which must stay alive and unchanged until exec; the closing
// null ends the array as execve requires.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (auto& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

// The monotonic clock keeps a change of the system time from moving the deadline.
double Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Child side after fork: wire the pipes and exec, or exit 127.
[[noreturn]] void StartChild(int in_fd, int out_fd, int err_fd,
                             const std::string& program, char** argv,
                             char** envp, const RunOptions& options) {
  dup2(in_fd, 0);
  dup2(out_fd, 1);
  dup2(err_fd, 2);
  // These include the inherited pipe ends: a child still holding the write end of its own stdin
  // pipe would never see end of input.
  for (int fd = 3; fd < 1024; ++fd) close(fd);
  // An ignored signal stays ignored across exec, so the parent's SIG_IGN has to be undone here.
  signal(SIGPIPE, SIG_DFL);
  // The group is set first, since a process that has given up root with setuid may no longer
  // change its gid.
  if (options.user != 0 &&
      (setgid(options.user) != 0 || setuid(options.user) != 0))
    _exit(127);
  if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(127);
  execve(program.c_str(), argv, envp);
  _exit(127);
}

// Feeds stdin and drains stdout and stderr until both close or time runs
// out; sends the child the requested signal once enough stdout has come.
bool Pump(pid_t pid, int in_fd, int out_fd, int err_fd,
          const RunOptions& options, RunResult& result) {
  const std::string& input = options.stdin_bytes;
  size_t written = 0;
  // When no signal is requested, it counts as already sent.
  bool signalled = options.signal == 0;
  if (input.empty() && in_fd >= 0) { close(in_fd); in_fd = -1; }
  double deadline = Now() + options.timeout_seconds;
  char buf[65536];
  while (out_fd >= 0 || err_fd >= 0) {
    pollfd fds[3];
    int n = 0;
    if (in_fd >= 0) fds[n++] = {in_fd, POLLOUT, 0};
    if (out_fd >= 0) fds[n++] = {out_fd, POLLIN, 0};
    if (err_fd >= 0) fds[n++] = {err_fd, POLLIN, 0};
    // The limit covers the whole exchange, so each poll waits only for the time that is left.
    int left_ms = static_cast<int>((deadline - Now()) * 1000);
    if (left_ms <= 0) return false;
    if (poll(fds, n, left_ms) < 0 && errno != EINTR) return false;
    for (int i = 0; i < n; ++i) {
      if (!fds[i].revents) continue;
      int fd = fds[i].fd;
      if (fd == in_fd) {
        ssize_t w = write(fd, input.data() + written, input.size() - written);
        if (w > 0) written += w;
        // A failed write ends the feeding as a finished one does: the child may exit without
        // reading all its input.
        if (w < 0 || written == input.size()) { close(in_fd); in_fd = -1; }
        continue;
      }
      ssize_t r = read(fd, buf, sizeof buf);
      if (r > 0) {
        (fd == out_fd ? result.out : result.err).append(buf, r);
      } else {
        close(fd);
        (fd == out_fd ? out_fd : err_fd) = -1;
      }
    }
    // A threshold of zero is met after the first pass, even if no output has come.
    if (!signalled && result.out.size() >= options.signal_after_out) {
      kill(pid, options.signal);
      signalled = true;
    }
  }
  if (in_fd >= 0) close(in_fd);
  return true;
}

}  // namespace

RunResult RunProgram(const std::string& program,
                     const std::vector<std::string>& args,
                     const RunOptions& options, const std::string& argv0) {
  RunResult result{"", "", -1, false};
  std::vector<std::string> argv_s{argv0.empty() ? program : argv0};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<std::string> env_s = BuildEnv(options);
  std::vector<char*> argv = Pointers(argv_s);
  std::vector<char*> envp = Pointers(env_s);

  int in[2], out[2], err[2];
  if (pipe(in) || pipe(out) || pipe(err)) return result;
  // Writing to a child that has closed its stdin must return an error to Pump, not kill the test
  // process.
  signal(SIGPIPE, SIG_IGN);
  pid_t pid = fork();
  if (pid == 0) {
    if (options.stdin_fd >= 0) {
      // Replaces the child's copy of the read end, which StartChild then moves to descriptor 0; a
      // given descriptor wins over close_stdin.
      dup2(options.stdin_fd, in[0]);
    } else if (options.close_stdin) {
      int null_fd = open("/dev/null", O_RDONLY);
      dup2(null_fd, in[0]);
    }
    StartChild(in[0], out[1], err[1], program, argv.data(), envp.data(),
               options);
  }
  // The parent's copies of the write ends must go, or its reads would never reach end of file.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  int in_fd = in[1];
  if (options.close_stdin || options.stdin_fd >= 0) { close(in_fd); in_fd = -1; }
  bool finished = Pump(pid, in_fd, out[0], err[0], options, result);
  if (!finished) {
    result.timed_out = true;
    kill(pid, SIGKILL);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by SIGKILL, signal 9, reports 137.
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) result.exit_code = 128 + WTERMSIG(status);
  return result;
}

std::string BinPath(const std::string& name) {
  return std::string(VEXLOR_BIN_DIR) + "/" + name;
}

std::string SourcePath(const std::string& relative) {
  return std::string(VEXLOR_SOURCE_DIR) + "/" + relative;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::string MakeTempDir() {
  std::string base = std::filesystem::temp_directory_path().string();
  std::string templ = base + "/vexlor-test-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs the string's own buffer; failure
  // gives an empty path.
  char* made = mkdtemp(templ.data());
  return made ? std::string(made) : std::string();
}

void RemoveTree(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

std::string DropLines(const std::string& text,
                      const std::vector<std::string>& skip_prefixes) {
  std::string kept;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    // `end` steps past the line feed to keep it with its line; a last line without one runs to the
    // end of the text.
    end = (end == std::string::npos) ? text.size() : end + 1;
    std::string line = text.substr(pos, end - pos);
    bool skip = false;
    for (const auto& p : skip_prefixes) skip |= line.rfind(p, 0) == 0;
    if (!skip) kept += line;
    pos = end;
  }
  return kept;
}

}  // namespace vexlor::test
