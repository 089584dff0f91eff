// The walk's part for what modern formats hold: the newer field types (bit
// fields, codes, numbers as text, variable-length integers, UTF text), the
// byte order chosen by ORDER rules, names of values, and visits at another
// offset (AT). Each routine is one step of a rule visit, as the walk's own;
// each is kept out of line, so that the walk's short ways for the first
// types keep their registers (link-time inlining of these into the walk
// costs the old jobs several percent of their instructions).
#ifndef VEXLOR_INTERPRETER_MODERN_H_
#define VEXLOR_INTERPRETER_MODERN_H_

#include <cstdint>

namespace vexlor {

struct Entry;
struct Rule;
struct RulePlan;
struct RunState;
struct Number;

/// Sets the byte order in force, and tells the sink when it changes.
void SetOrder(RunState& run, int wOrder);

/// At the start of every pass: the file's order comes back.
void StartPassOrder(RunState& run);

/// An ORDER rule.
int16_t DoOrder(RunState& run, uint16_t wIndex);

/// One instance of a field of a newer type (BITS to UTF16BE).
int16_t DoModernField(RunState& run, const RulePlan& plan, Entry& e,
                      uint32_t lInstance, uint32_t lCount);

/// The one instance of a BITS field of a count of 1 without WHILE, within
/// a block instance that ends at `lLimit`: the instance loop of such a
/// field.
int16_t OneBits(RunState& run, const RulePlan& plan, Entry& e, uint32_t lLimit);
/// All instances of a BITS field of a fixed count without WHILE, within a
/// block instance that ends at `lLimit`: the instance loop of such a field.
int16_t BitsLoop(RunState& run, const RulePlan& plan, Entry& e, uint32_t lLimit);

/// One instance of an AT: the visit at its target and the way back.
int16_t DoAt(RunState& run, const RulePlan& plan, Entry& e, uint32_t lInstance,
             uint32_t lCount);

/// The name NAMES gives the value rule `rule` (number `wRule`) holds now;
/// null when it has none.
const char* NameOf(const RunState& run, uint16_t wRule, const Rule& rule);

/// The name NAMES gives value `v` of rule `wRule` (a LET's exact value);
/// null when it has none.
const char* NameOfNumber(const RunState& run, uint16_t wRule, const Number& v);

}  // namespace vexlor

#endif  // VEXLOR_INTERPRETER_MODERN_H_
