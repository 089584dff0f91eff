// The rule compiler's one error routine.
#ifndef VEXLOR_COMPILER_ERROR_H_
#define VEXLOR_COMPILER_ERROR_H_

#include <string>
#include <string_view>

#include "compiler/state.h"

namespace vexlor::compiler {

/// Exit status after an error in the rule source.
constexpr int kErrorStatus = 2;

/// The error line of a run: "ERROR: (<file>) Line <n>, <message>" and a line
/// feed.
std::string ErrorLine(const Compilation& c, Count line, std::string_view message);

/// What Error raises: the finished error line. Only the core's entry points
/// (TakeLine, FinishRun) catch it; it never leaves the core.
struct SourceError {
  std::string line;
  Count lineNo;         // the line the message names
  std::string message;  // the message alone, for --diagnostics
};

/// Reports the first error of the run and leaves the handler at once: the
/// entry point that called the handler records the error line in the run
/// and returns kErrorStatus, so the handlers need no error paths of their
/// own. Nothing is written here; main writes the line and ends the program,
/// and standard output then stays empty.
[[noreturn]] void Error(const Compilation& c, Count line, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));

/// --diagnostics: adds "FILE:LINE:COLUMN: severity: message" to the run's
/// diagnostics, FILE and LINE those of the source file that holds run line
/// `lineNo` (line 0, before any line, is given as 1). COLUMN is the 1-based
/// byte of the field the message names when the error is in the line being
/// handled (its command when it names none), else 1.
void ReportDiagnostic(Compilation& c, Count lineNo, const char* severity,
                      std::string_view message);

}  // namespace vexlor::compiler

#endif  // VEXLOR_COMPILER_ERROR_H_
