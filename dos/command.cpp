#include "dos/command.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "dos/split.h"

namespace vexlor::dos {

namespace {

// In the child: becomes `program` with "/c" and the line, or writes to
// `report` the errno of why it could not, and ends.
[[noreturn]] void exec_interpreter(const std::string& program, const char* command_line,
                                   int report) {
  char slash_c[] = "/c";
  char* argv[] = {const_cast<char*>(program.c_str()), slash_c,
                  const_cast<char*>(command_line), nullptr};
  execv(program.c_str(), argv);
  int error = errno;
  ssize_t ignored = write(report, &error, sizeof error);
  (void)ignored;
  _exit(127);
}

// Starts `program` with "/c" and the line and waits. An exec failure is
// reported through a close-on-exec pipe, so that errno names its cause.
int spawn_and_wait(const std::string& program, const char* command_line) {
  int report[2];
  if (pipe(report) != 0) return -1;
  fcntl(report[1], F_SETFD, FD_CLOEXEC);
  fcntl(report[0], F_SETFD, FD_CLOEXEC);
  fflush(stdout);
  fflush(stderr);
  pid_t pid = fork();
  if (pid < 0) {
    close(report[0]);
    close(report[1]);
    return -1;
  }
  if (pid == 0) exec_interpreter(program, command_line, report[1]);
  close(report[1]);
  int error = 0;
  ssize_t got;
  do got = read(report[0], &error, sizeof error); while (got < 0 && errno == EINTR);
  close(report[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  if (got == sizeof error) {
    errno = error;
    return -1;
  }
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

// "command.com" in the directories of PATH, in order. Empty entries are
// skipped: the current directory is searched only when PATH names it, so a
// command.com on the distribution disk is never started by accident.
bool find_on_path(std::string& found) {
  const char* path = getenv("PATH");
  if (!path) return false;
  for (const std::string& dir : split_pieces(path, ":")) {
    std::string candidate = dir + "/command.com";
    struct stat st;
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      found = candidate;
      return true;
    }
  }
  return false;
}

}  // namespace

int run_command(const char* command_line) {
  const char* comspec = getenv("COMSPEC");
  if (comspec && *comspec) {
    int result = spawn_and_wait(comspec, command_line);
    if (result != -1 || errno != ENOENT) return result;
  }
  std::string interpreter;
  if (!find_on_path(interpreter)) {
    errno = ENOENT;
    return -1;
  }
  return spawn_and_wait(interpreter, command_line);
}

}  // namespace vexlor::dos
