// Writes the compiled rule file from a resolved compilation.
#ifndef VEXLOR_COMPILER_WRITER_H_
#define VEXLOR_COMPILER_WRITER_H_

#include <string>
#include <string_view>

#include "compiler/state.h"

namespace vexlor::compiler {

/// The header's name token. The reader takes one token of at most 143
/// characters, so white space and control characters become "_" and a longer
/// name keeps its last 143 characters (the file's own name is at the end);
/// any other name is written exactly as given.
std::string HeaderName(std::string_view name);

/// The whole compiled rule file: header, N rule lines, N WHILE lines, each
/// ending in CR LF.
std::string WriteRules(const Compilation& c);

}  // namespace vexlor::compiler

#endif  // VEXLOR_COMPILER_WRITER_H_
