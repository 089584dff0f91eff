// The rule compiler's core: rule source text in, compiled rule file text out.
// main.cpp only reads files and writes streams around these calls.
#ifndef VEXLOR_COMPILER_COMPILER_H_
#define VEXLOR_COMPILER_COMPILER_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "compiler/state.h"

namespace vexlor::compiler {

/// The banner written to standard error before anything else.
extern const char kBanner[];

/// A fresh compilation state for one run.
std::unique_ptr<Compilation> BeginRun();

/// Names the source whose lines follow (shown in errors and the header).
void SetSourceName(Compilation& c, std::string_view name);

/// The longest source line the compiler takes, without its line end. A
/// blank or comment line may be longer (it is skipped); any other line
/// beyond this is refused, so that reading a source never needs a buffer
/// larger than this.
constexpr size_t kMaxLineLength = 65536;

/// A UTF-8 byte-order mark, which some editors put at the start of a text
/// file. It is no part of the rules: each source is read from after it.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

/// How a run ended: status 0 and the compiled rule file, or kErrorStatus
/// and the error line (with its line feed) that main writes to standard
/// error. A run that succeeds may carry warning lines (each with its line
/// feed) for standard error; they change nothing in the rules.
struct Outcome {
  int status;
  std::string rules;
  std::string error;
  std::string warnings;
};

/// Handles one source line, without its line feed; a carriage return at its
/// end belongs to the line end. Returns the run's status: 0, or kErrorStatus
/// once this line or an earlier one held an error. After an error further
/// lines are not looked at, as only the first error of a run counts.
int TakeLine(Compilation& c, std::string_view raw);

/// Counts a line longer than kMaxLineLength that is neither blank nor a
/// comment, which a reader need not hold whole to know it is refused, and
/// refuses it as TakeLine would. Returns kErrorStatus.
int TakeOverlongLine(Compilation& c);

/// Feeds every line of `text` (after a byte-order mark at its start) through
/// TakeLine, up to the first error; a last line without line end counts as
/// a line. Returns the run's status.
int TakeText(Compilation& c, std::string_view text);

/// Runs the checks after the last line, resolves references, applies the
/// omit marks and returns the compiled rule file; or the first error, of
/// these checks or of the lines before.
Outcome FinishRun(Compilation& c);

/// The whole road for one named source text.
Outcome Compile(std::string_view name, std::string_view text);

}  // namespace vexlor::compiler

#endif  // VEXLOR_COMPILER_COMPILER_H_
