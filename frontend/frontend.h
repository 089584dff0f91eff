// The one-step front end: compiles a rule source with vexl4gl and lists a
// binary file with vexlfi, handing the compiled rules from one to the other
// through pipes. Each tool's messages reach the user unchanged, and the
// front end ends with the status of the tool that decided the outcome.
#ifndef VEXLOR_FRONTEND_FRONTEND_H_
#define VEXLOR_FRONTEND_FRONTEND_H_

#include <string>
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

/// Keyboard-interrupt and quit signals go to the tools alone while they
/// run: the front end ignores them and passes the tool's status on.
/// Termination and hang-up signals sent to the front end are passed on to
/// the running tool, which ends by them.
void HoldSignals();

/// The directory of installed rule sources that belongs to the program
/// `self`: <its directory>/../share/vexlor/rules, written without "..".
std::string RulesDirectory(const std::string& self);

/// The file the rule source argument `name` stands for: `name` itself when
/// it is a file (or "-"); for a bare name (no /) else the first file of
/// name.rul in the current directory, then name and name.rul in
/// RulesDirectory(self), then the same two in the directory of `self` in
/// any letter case (where the DOS distribution keeps them). `name`
/// unchanged when there is none, so that the compiler reports it as it
/// reports any file it cannot open.
std::string RuleSourcePath(const std::string& self, const std::string& name);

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
