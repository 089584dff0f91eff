// The rule compiler's one error routine.
#ifndef VEXLOR_COMPILER_ERROR_H_
#define VEXLOR_COMPILER_ERROR_H_

#include "compiler/state.h"

namespace vexlor::compiler {

/// Exit status after an error in the rule source.
constexpr int kErrorStatus = 2;

/// Writes "ERROR: (<file>) Line <n>, <message>" to standard error and ends
/// the program with status 2. Nothing has been written to standard output
/// at that point, so no partial compiled rule file can arise.
[[noreturn]] void Error(const Compilation& c, Count line, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));

}  // namespace vexlor::compiler

#endif  // VEXLOR_COMPILER_ERROR_H_
