// The rule walk: applies the rule table to the binary file, from offset 0,
// strictly in sequence, and hands each finished entry to the run's sink.
#ifndef VEXLOR_INTERPRETER_WALK_H_
#define VEXLOR_INTERPRETER_WALK_H_

#include <cstdint>

namespace vexlor {

struct RunState;

/// WalkRules' status when the listing has ended (run.end says how); no
/// further step of the walk or the sink runs.
constexpr int16_t STATUS_END = INT16_MIN;

/// Makes each rule's entry as far as it is the same for every instance;
/// once, after the rules have loaded and before the walk.
void PlanEntries(RunState& run);

/// Walks the chain that starts at `wIndex`, at nesting level `wIndent`,
/// within a block instance that ends at offset `lLimit` (0xFFFFFFFF: no
/// size). Returns 0 to go on, -1 to abandon the walk, the number of levels
/// a control rule still has to unwind, or STATUS_END.
int16_t WalkRules(RunState& run, uint16_t wIndex, uint16_t wIndent,
                  uint32_t lLimit);

}  // namespace vexlor

#endif  // VEXLOR_INTERPRETER_WALK_H_
