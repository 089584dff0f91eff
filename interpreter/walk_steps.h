// The walk's small decisions, each made in one place and called by both the
// general path (walk.cpp) and the short ways (walk_fast.h): a rule visit's
// progress check, whether an entry is shown, a float that is not finite,
// a failed write after a field, a block instance's start and whether a visit was
// listed. Also what both paths share besides: the statuses, the visit, and
// the general routines the short ways fall back on. Included by walk.cpp
// only (its names have internal linkage there).
#ifndef VEXLOR_INTERPRETER_WALK_STEPS_H_
#define VEXLOR_INTERPRETER_WALK_STEPS_H_

#include <cmath>
#include <cstdint>
#include <cstring>

#include "interpreter/modern.h"
#include "interpreter/run.h"
#include "interpreter/values.h"
#include "interpreter/walk.h"

namespace vexlor {
namespace {

// The statuses of the control rules are in walk.h: the walk's parts for
// the newer commands (modern.cpp) return them too.

// What a rule visit decides once for all its instances: the plan, and the
// entry that each instance fills in.
struct Visit {
  const RulePlan& plan;
  Entry& e;
};

// The general path's routines that the short ways fall back on (walk.cpp).
template <bool kFields>
int16_t WalkChain(RunState& run, uint16_t wIndex, uint16_t wIndent,
                  uint32_t lLimit);
int16_t DoBlock(RunState& run, Visit& v, uint32_t lInstance, uint32_t lCount);
template <uint32_t kSize = 0>
inline int16_t DoField(RunState& run, Visit& v, uint32_t lInstance,
                       uint32_t lCount);
void ListHexLine(RunState& run);

// A pass over the rules begins (run.lPass counts it). Where the rules read
// it (RuleTable::bPassState): .INDEX at the top level is its number, and
// whether the pass starts at the end of the file (no bit of a byte left
// either): the listing then ends there, as it always has at the first
// field, and the pass's LETs, IFs, SWITCHes, CHECKs and ATs before it do
// not run (PassAtEnd). False when the run has ended (a read error).
inline bool BeginPass(RunState& run) {
  if (!run.rules.bPassState) return true;
  ComputeState& cs = run.compute;
  cs.lIndex = run.lPass;
  cs.bPassAtEnd = false;
  if (run.nBitsUsed != 0) return true;
  uint8_t b;
  if (PeekByte(run, &b)) return true;
  cs.bPassAtEnd = true;
  return !run.end.kind;
}

// A visit of rule `wIndex` begins. A step back (to it or an earlier rule)
// starts a new pass or block instance; since the last one, some data rule
// must have started, or the walk makes no progress: false, the run has
// ended. Then the sink's BeginRule, and the rule's value is undefined
// until read. kMember: the rule is a member of a block of fixed instances
// (DoFixedInstance), never rule 0.
template <bool kMember = false>
inline bool BeginVisit(RunState& run, uint16_t wIndex, bool bPastStart) {
  if (wIndex <= run.wLastRule) {
    // Rule 0 again is a new pass (only a crafted table leads a block's
    // members there), numbered, and started in the file's order.
    if (!kMember && wIndex == 0) {
      ++run.lPass;
      run.lPassStart = run.lOffset;
      if (run.rules.bOrderRules) StartPassOrder(run);
    }
    if (run.wMatched == kNoRule) {
      Fail(run, "No rule(s) match");
      return false;
    }
    run.wMatched = kNoRule;
    if (!kMember && wIndex == 0 && !BeginPass(run)) return false;
  }
  run.wLastRule = wIndex;
  SinkBeginRule(run.sink, bPastStart);
  run.rules.waDefined[wIndex] = VALUE_UNDEFINED;
  return true;
}

// Whether a visit of data rule `wIndex` listed anything: it started an
// instance in this visit and is not (OMIT).
inline bool VisitListed(const RunState& run, uint16_t wIndex,
                        const RulePlan& plan) {
  return wIndex == run.wMatched && !(plan.wFlags & FLAG_OMIT) &&
         run.rules.raRule[wIndex].info.kind == KIND_FIELD;
}

// The listing's precedence of (OMIT0) and (OMIT), for an entry known to end
// past the start offset.
inline Shown HiddenOrListed(uint16_t wFlags, bool bZero) {
  if ((wFlags & FLAG_OMIT0) && bZero) return SHOW_ZERO;
  if (wFlags & FLAG_OMIT) return SHOW_OMIT;
  return SHOW_LISTED;
}

// Whether an entry that ends at `lEnd` is listed: (OMIT0), (OMIT), then the
// start offset.
inline Shown EntryShown(const RunState& run, uint16_t wFlags, bool bZero,
                        uint32_t lEnd) {
  Shown s = HiddenOrListed(wFlags, bZero);
  if (s == SHOW_LISTED && lEnd <= run.params.lStart) return SHOW_BEFORE_START;
  return s;
}

// A float listed as INF or NAN is never taken as a number later.
inline void NoteNotFinite(RunState& run, const Entry& e, const Rule& rule) {
  if ((e.wType == TYPE_SFLOAT || e.wType == TYPE_DFLOAT) &&
      !std::isfinite(FloatField(rule)))
    run.rules.waDefined[e.wRule] = VALUE_NOT_FINITE;
}

// After a field's AfterField: a failed write of the listing ends the run
// (false).
inline bool ListingWritten(RunState& run) {
  return run.sink.out.iError == 0 || FailOutput(run);
}

// A block instance starts at the current offset and is handed to the sink.
// A block's members follow it in the table, so a legitimate table nests
// fewer levels than it has rules; a deeper walk means a crafted chain that
// leads back into its own block: false, the run has ended.
inline bool BeginBlockInstance(RunState& run, Entry& e, uint32_t lInstance,
                               uint32_t lCount) {
  if (run.wDepth >= run.rules.wRuleCount) {
    Fail(run, "(internal) Rule blocks nested too deeply");
    return false;
  }
  e.lOffset = run.lOffset;
  e.lInstance = lInstance;
  e.bNumbered = lCount > 1;
  SinkListBlock(run.sink, e);
  // An output that cannot take the block (a path too long) stops here,
  // before any member is listed.
  return ListingWritten(run);
}

// The nesting level of a block's members: one deeper for a labelled block.
inline uint16_t MemberIndent(const RulePlan& plan, const Entry& e) {
  return static_cast<uint16_t>(plan.bNamed ? e.wIndent + 1 : e.wIndent);
}

// Takes a field of sizeof(T) bytes, known to be buffered, into `value` in
// the machine's order; whether all its bytes are zero.
template <typename T>
inline bool TakeBufferedAs(RunState& run, unsigned char* value) {
  Input& in = run.binary;
  constexpr uint32_t n = sizeof(T);
  T x;
  memcpy(&x, in.p + in.nPos, n);
  bool bZero = x == 0;
  if (n > 1 && run.rules.wFileOrder != run.params.wHostOrder) {
    if constexpr (n == 2) x = __builtin_bswap16(x);
    if constexpr (n == 4) x = __builtin_bswap32(x);
    if constexpr (n == 8) x = __builtin_bswap64(x);
  }
  memcpy(value, &x, n);
  in.nPos += n;
  return bZero;
}

}  // namespace
}  // namespace vexlor

#endif  // VEXLOR_INTERPRETER_WALK_STEPS_H_
