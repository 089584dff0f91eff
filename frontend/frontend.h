// The one-step front end: compiles a rule source with vexl4gl and lists a
// binary file with vexlfi, handing the compiled rules from one to the other
// through pipes. Each tool's messages reach the user unchanged, and the
// front end ends with the status of the tool that decided the outcome.
#ifndef VEXLOR_FRONTEND_FRONTEND_H_
#define VEXLOR_FRONTEND_FRONTEND_H_

#include <string>
#include <utility>
#include <vector>

namespace vexlor::frontend {

/// Reports one of the front end's own failures (a tool that cannot be
/// found or started) as "ERROR: message" on standard error; exit status 3.
[[noreturn]] void Fatal(const char* fmt, ...)
    __attribute__((format(printf, 1, 2)));

/// The path of the running program: /proc/self/exe, else argv[0] when it
/// names a file. "" when neither is known.
std::string SelfPath(const char* argv0);

/// The tool `name` in the directory of `self`: "<name>.exe" beside a
/// program whose own name ends in ".exe" (the distribution), "<name>"
/// otherwise (the build), the other spelling when only that one exists;
/// letter case does not matter, as in DOS: the exact name wins, else the
/// first in byte order. An executable file is preferred to one without
/// execute permission. "" when there is none.
std::string ToolPath(const std::string& self, const char* name);

/// The name a program was started under, without directory and extension.
std::string ProgramName(const char* argv0);

/// Like Fatal, with exit status `status`.
[[noreturn]] void FatalWith(int status, const char* fmt, ...)
    __attribute__((format(printf, 2, 3)));

/// The most listings that run at once (vexlor -j).
constexpr int kMaxJobs = 256;

/// Keyboard-interrupt and quit signals go to the tools alone while they
/// run: the front end notes them, lives on and passes the tool's status on.
/// Termination and hang-up signals sent to the front end are passed on to
/// every running tool, which ends by them.
void HoldSignals();

/// The last signal HoldSignals has noted or passed on; 0 when none came.
int StopSignal();

/// In a child that starts tools of its own: forgets its parent's running
/// tools and stop signal.
void ForgetTools();

/// What a child process does: it never returns.
using ChildBody = void (*)(void* data);

/// Starts a child process that runs `body(data)`, with the signals as they
/// were when the front end started, its standard input taken from `in_fd`
/// and its standard output sent to `out_fd` when these are not -1; it is
/// one of the running tools until Wait. `what` names it in a message.
pid_t Spawn(const char* what, ChildBody body, void* data, int in_fd, int out_fd);

/// Waits for the child `pid` to end; returns its wait status. It is
/// forgotten as the running tool before it is reaped, while its pid cannot
/// yet belong to another process.
int Wait(int pid);

/// A pipe whose two ends are closed on exec.
void MakePipe(int fds[2]);

/// Reads `fd` to its end into `bytes`.
void ReadAll(int fd, std::string& bytes);

/// The directory of installed rule sources that belongs to the program
/// `self`: <its directory>/../share/vexlor/rules, written without "..".
std::string RulesDirectory(const std::string& self);

/// The directories a bare rule name is looked for in, in order: the current
/// directory ("."), RulesDirectory(self), and the directory of `self`.
std::vector<std::string> RuleDirectories(const std::string& self);

/// The file the rule source argument `name` stands for: `name` itself when
/// it is a file (or "-"); for a bare name (no /) else the first file of
/// name.rul in the current directory, then name and name.rul in
/// RulesDirectory(self), then the same two in the directory of `self` in
/// any letter case (where the DOS distribution keeps them). `name`
/// unchanged when there is none, so that the compiler reports it as it
/// reports any file it cannot open; `found`, when given, is then false for
/// a bare name.
std::string RuleSourcePath(const std::string& self, const std::string& name,
                           bool* found = nullptr);

/// The installed rule files: those in RulesDirectory(self) and beside
/// `self`, each as its name without ".rul" in lower case (what one gives
/// vexlor) and the first line of its comment; one entry per name (the
/// first directory wins), in order of names.
std::vector<std::pair<std::string, std::string>> InstalledRules(
    const std::string& self);

/// Runs `compiler` with `options` on the rule source `source` ("-":
/// standard input) and collects what it writes to standard output in
/// `rules`. Returns the wait status.
int RunCompiler(const std::string& compiler,
                const std::vector<std::string>& options, const char* source,
                std::string& rules);

/// Runs `interpreter` with `options`, then `argc` arguments from `argv`
/// (the binary file and its parameters), and writes `rules` to its
/// standard input. Returns the wait status.
int RunInterpreter(const std::string& interpreter,
                   const std::vector<std::string>& options, int argc,
                   char** argv, const std::string& rules);

/// Ends the front end as the tool with wait status `status` ended: the same
/// exit code, or the same signal.
[[noreturn]] void EndLike(int status);

}  // namespace vexlor::frontend

#endif  // VEXLOR_FRONTEND_FRONTEND_H_
