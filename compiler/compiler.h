// The rule compiler's core: rule source text in, compiled rule file text out.
// main.cpp only reads files and writes streams around these calls.
#ifndef VEXLOR_COMPILER_COMPILER_H_
#define VEXLOR_COMPILER_COMPILER_H_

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

/// Handles one source line, without its line feed; a carriage return at its
/// end belongs to the line end. An error in the line ends the program.
void TakeLine(Compilation& c, std::string_view raw);

/// Feeds every line of `text` through TakeLine; a last line without line
/// end counts as a line.
void TakeText(Compilation& c, std::string_view text);

/// Runs the checks after the last line, resolves references, applies the
/// omit marks and returns the compiled rule file. Ends the program through
/// Error on the first failing check, so it returns only a whole file.
std::string FinishRun(Compilation& c);

/// The whole road for one named source text.
std::string Compile(std::string_view name, std::string_view text);

}  // namespace vexlor::compiler

#endif  // VEXLOR_COMPILER_COMPILER_H_
