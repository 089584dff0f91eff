// The rule walk: applies the rule table to the binary file, from offset 0,
// strictly in sequence.
#ifndef VEXLOR_INTERPRETER_WALK_H_
#define VEXLOR_INTERPRETER_WALK_H_

#include <cstdint>

namespace vexlor {

extern uint16_t wLastRule;  // the rule visited last
extern uint16_t wMatched;   // the data rule started last; kNoRule: none since
                            // the last step back

/// Walks the chain that starts at `wIndex`, at nesting level `wIndent`,
/// within a block instance that ends at offset `lLimit` (0xFFFFFFFF: no
/// size). Returns 0 to go on, -1 to abandon the walk, or the number of
/// levels a control rule still has to unwind.
int16_t WalkRules(uint16_t wIndex, uint16_t wIndent, uint32_t lLimit);

/// Executes one instance of one rule; returns the status as WalkRules does.
int16_t DoRule(uint16_t wIndex, uint16_t wIndent, uint32_t lInstance);

/// 1 when rule `wIndex`'s WHILE criterion holds or it has none.
int TestWhile(uint16_t wIndex);

}  // namespace vexlor

#endif  // VEXLOR_INTERPRETER_WALK_H_
