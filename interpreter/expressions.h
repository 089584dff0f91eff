// Evaluating the expression programs of a version-1 file: a postfix
// program on a fixed stack of exact numbers (-2^63 to 2^64-1), with no
// allocation. Also the uses the walk makes of a program (a count, a size, a
// condition), each with its own message, and the setup and upkeep of the
// values the programs read (LET, COUNT, SIZEOF, LABEL[i]).
#ifndef VEXLOR_INTERPRETER_EXPRESSIONS_H_
#define VEXLOR_INTERPRETER_EXPRESSIONS_H_

#include <cstdint>

#include "format/rule_format.h"
#include "interpreter/values.h"

namespace vexlor {

struct RunState;

enum EvalResult : uint8_t {
  EVAL_VALUE,     // the value is set
  EVAL_NO_VALUE,  // a reference has no value (run.compute.wMissing says
                  // which); the run goes on
  EVAL_ERROR,     // the run has ended with an error
};

/// Where an expression stands, for the messages: "the count of PALETTE".
enum ExprPlace : uint8_t {
  PLACE_COUNT, PLACE_SIZE, PLACE_TARGET, PLACE_MOST, PLACE_WHILE,
  PLACE_CONDITION, PLACE_SELECTOR, PLACE_VALUE,
};

/// Evaluates `n` instructions at `code`, written for rule `wRule` at
/// `place`. Errors (division by zero, a shift of 64 or more, a value beyond
/// 64 bits, a float that is no whole number) end the run.
EvalResult EvaluateProgram(RunState& run, const ExprOp* code, uint32_t n,
                           uint16_t wRule, ExprPlace place, Number* value);

/// The same for program `wExpr` of the loaded file.
EvalResult Evaluate(RunState& run, uint32_t wExpr, uint16_t wRule,
                    ExprPlace place, Number* value);

/// A count, size, most bytes or offset: the value must lie in 0 to
/// 0xFFFFFFFF ("Value of %s does not fit in 32 bits"), and a reference
/// without a value is an error ("No value for %s in the expression of %s").
/// False when the run has ended.
bool Evaluate32(RunState& run, uint32_t wExpr, uint16_t wRule,
                ExprPlace place, uint32_t* value);

/// A condition (IF, CHECK, SWITCH's selector as a number): 1 when it is not
/// zero, 0 when it is, -1 when the run has ended. `bHoldsWithoutValue`
/// (WHILE): a reference without a value makes it hold instead of an error.
int EvaluateCondition(RunState& run, uint32_t wExpr, uint16_t wRule,
                      ExprPlace place, bool bHoldsWithoutValue);

/// Ends the run with "No value for <reference> in the expression of
/// <rule>", the reference being the one the last evaluation missed.
void FailNoValue(RunState& run, uint16_t wRule);

/// The name a message gives rule `wRule`: its label, or for a rule without
/// one its command (IF, CHECK, SWITCH, SEEK, BEGIN/REPEAT).
const char* RuleName(const RunState& run, uint16_t wRule);

/// Whether a computing rule (LET, IF, SWITCH, CHECK, AT) is reached in a
/// pass that began at the end of the file: the listing ends there instead
/// (END_EOF), as it would at the pass's first field.
bool PassAtEnd(RunState& run);

/// Stores `value` as LET rule `wOwner`'s value (defined).
void StoreLet(RunState& run, uint16_t wOwner, Number value);

/// The exact value of a LET.
Number LetValue(const RunState& run, uint16_t wOwner);

/// Sets up the logs and the per-rule tables of ComputeState for the loaded
/// rules; false when a program indexes more levels than a log holds or
/// more rules than there are logs (the file is refused).
bool PlanComputed(RunState& run);

/// The walk's upkeep. A visit of rule `wIndex` begins (its COUNT goes to
/// 0, the logs it heads are emptied); an instance of it has ended after
/// `lBytes` bytes; a value of a rule with FLAG_KEEP was read in instance
/// `lInstance`. The last is false when the log is full (the run has ended).
void ComputeVisit(RunState& run, uint16_t wIndex);
void ComputeInstance(RunState& run, uint16_t wIndex, uint32_t lInstance,
                     uint32_t lBytes);
bool KeepValue(RunState& run, uint16_t wIndex, uint32_t lInstance);

/// Frees the logs' entries (at the end of a run in memory).
void FreeComputed(RunState& run);

}  // namespace vexlor

#endif  // VEXLOR_INTERPRETER_EXPRESSIONS_H_
