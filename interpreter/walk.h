// The rule walk: applies the rule table to the binary file, from offset 0,
// strictly in sequence, and hands each finished entry to the run's sink.
#ifndef VEXLOR_INTERPRETER_WALK_H_
#define VEXLOR_INTERPRETER_WALK_H_

#include <cstdint>

#include "interpreter/entry.h"

namespace vexlor {

struct RunState;

/// WalkRules' status when the listing has ended (run.end says how); no
/// further step of the walk or the sink runs.
constexpr int16_t STATUS_END = INT16_MIN;

/// Statuses of the control rules. A positive status loses one level in the
/// instance loop that receives it and one when its chain returns, so every
/// block it leaves costs 2.
constexpr int16_t STATUS_GO_ON = 0;
constexpr int16_t STATUS_RETURN = -1;
constexpr int16_t STATUS_NEXT = 3;
constexpr int16_t STATUS_BREAK = 4;
constexpr int16_t STATUS_RESCIND = 6;

/// Makes each rule's entry as far as it is the same for every instance;
/// once, after the rules have loaded and before the walk.
void PlanEntries(RunState& run);

/// Walks the chain that starts at `wIndex`, at nesting level `wIndent`,
/// within a block instance that ends at offset `lLimit` (0xFFFFFFFF: no
/// size). Returns 0 to go on, -1 to abandon the walk, the number of levels
/// a control rule still has to unwind, or STATUS_END.
int16_t WalkRules(RunState& run, uint16_t wIndex, uint16_t wIndent,
                  uint32_t lLimit);

/// After a field of the newer types has been handed to the sink: the offset
/// moves on by `n` bytes, as after any field (the range, a failed write).
int16_t FieldDone(RunState& run, uint32_t n);

/// Whether an entry of `n` bytes from `lFrom` is listed, by the rule's flags
/// and the start offset, as for any field.
Shown ShownAt(const RunState& run, uint16_t wFlags, uint32_t lFrom, uint32_t n,
              bool bZero);

}  // namespace vexlor

#endif  // VEXLOR_INTERPRETER_WALK_H_
