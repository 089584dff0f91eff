// Runs a built program as a user would: arguments, bytes on standard input,
// extra environment, a working directory, and a time limit so that a hang
// fails the test instead of stalling the suite.
#ifndef VEXLOR_TESTS_SUPPORT_RUN_PROGRAM_H_
#define VEXLOR_TESTS_SUPPORT_RUN_PROGRAM_H_

#include <string>
#include <vector>

namespace vexlor::test {

struct RunOptions {
  std::string stdin_bytes;             // written to the program's stdin
  bool close_stdin = false;            // stdin is /dev/null-like: no bytes
  std::vector<std::string> env;        // "NAME=value" added or replaced
  std::vector<std::string> unset_env;  // names removed from the environment
  std::string cwd;                     // empty: the test's own directory
  int timeout_seconds = 60;
  int stdin_fd = -1;                   // an open descriptor to use as stdin
  int signal = 0;                      // sent once signal_after_out bytes
  size_t signal_after_out = 0;         //   of stdout have arrived
  unsigned user = 0;                   // nonzero: run as this uid and gid
};

struct RunResult {
  std::string out;   // everything written to stdout
  std::string err;   // everything written to stderr
  int exit_code;     // exit status, or 128 + signal when killed
  bool timed_out;
};

/// Runs `program` with `args` (argv[0] is `program` unless `argv0` is set).
RunResult RunProgram(const std::string& program,
                     const std::vector<std::string>& args,
                     const RunOptions& options = {},
                     const std::string& argv0 = "");

/// Path of a built program: build/bin/<name>.
std::string BinPath(const std::string& name);

/// Path below the source tree, for fixtures and examples.
std::string SourcePath(const std::string& relative);

/// Reads a whole file, or returns "" when it cannot be read.
std::string ReadFile(const std::string& path);

/// Writes a whole file; returns false on failure.
bool WriteFile(const std::string& path, const std::string& bytes);

/// A fresh empty directory under the system's temporary directory.
std::string MakeTempDir();

/// Removes a directory tree (test clean-up); ignores errors.
void RemoveTree(const std::string& path);

/// The start of a shell command that holds the run to an address space of
/// 64 MiB, to show that it takes no memory in proportion to its input;
/// empty under the sanitizers, which reserve far more for themselves.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr char kSmallAddressSpace[] = "";
#else
inline constexpr char kSmallAddressSpace[] = "ulimit -v 65536; ";
#endif

/// A fresh temporary folder, removed with all it holds at the end of the
/// scope.
struct Scratch {
  std::string dir = MakeTempDir();
  Scratch() = default;
  Scratch(const Scratch&) = delete;
  ~Scratch() { RemoveTree(dir); }
  /// Writes the file `name` in the folder; its path.
  std::string Put(const std::string& name, const std::string& bytes) const {
    WriteFile(dir + "/" + name, bytes);
    return dir + "/" + name;
  }
};

/// The lines of `text` that do not start with any of `skip_prefixes`, each
/// with its line end: used to drop banner and notice lines from stderr.
std::string DropLines(const std::string& text,
                      const std::vector<std::string>& skip_prefixes);

}  // namespace vexlor::test

#endif  // VEXLOR_TESTS_SUPPORT_RUN_PROGRAM_H_
