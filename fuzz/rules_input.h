// The rule text of a listing target's input, as the targets that take
// both forms read it: text that starts as a compiled rule file does ("-1")
// is used as it is, anything else is compiled first, as a rule source, so
// that both hand-made rule files and the compiler's reach the listing.
#ifndef VEXLOR_FUZZ_RULES_INPUT_H_
#define VEXLOR_FUZZ_RULES_INPUT_H_

#include <string>

#include "compiler/compiler.h"

namespace vexlor::fuzz {

/// Leaves compiled rules in `rules`; false when a rule source does not
/// compile (nothing to list).
inline bool CompileRulesInput(std::string& rules) {
  if (rules.starts_with("-1")) return true;
  compiler::Outcome compiled = compiler::Compile("FUZZ.RUL", rules);
  if (compiled.status != 0) return false;
  rules = compiled.rules;
  return true;
}

}  // namespace vexlor::fuzz

#endif  // VEXLOR_FUZZ_RULES_INPUT_H_
