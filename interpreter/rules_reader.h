// Loading the compiled rule file into the rule tables.
#ifndef VEXLOR_INTERPRETER_RULES_READER_H_
#define VEXLOR_INTERPRETER_RULES_READER_H_

namespace vexlor {

struct Input;
struct RunState;

/// Reads the compiled rule file from `in` into run.rules. False when it
/// cannot be read (the run has ended with the error).
bool ReadRules(RunState& run, Input& in);

/// Whether `in`, which did not read as compiled rules, holds a rule source:
/// the bytes it read first are text whose first word starts with a capital,
/// "(" or "#", as the commands and comments of a rule source do.
bool LooksLikeRuleSource(const Input& in);

}  // namespace vexlor

#endif  // VEXLOR_INTERPRETER_RULES_READER_H_
