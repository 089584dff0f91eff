// Loading the compiled rule file into the rule tables.
#ifndef VEXLOR_INTERPRETER_RULES_READER_H_
#define VEXLOR_INTERPRETER_RULES_READER_H_

namespace vexlor {

/// Reads the compiled rule file from descriptor `fd` (standard input in the
/// program) into raRule, raWhile, wRuleCount and wFileOrder. Returns only on
/// success; any error ends the program through Fatal.
void ReadRules(int fd = 0);

}  // namespace vexlor

#endif  // VEXLOR_INTERPRETER_RULES_READER_H_
