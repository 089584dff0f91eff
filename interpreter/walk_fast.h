// The walk's short ways: loops and block instances that the general path
// (walk.cpp) hands over where nothing but a count, a size or the end of a
// buffer can stop them, and that make the same sink steps and state
// changes as the general path would, in the same order, by the same small
// decisions (walk_steps.h). Exactly when each is taken:
//
//   FixedLoop      the instance loop of a rule visit whose count is a
//                  number (not a reference) and that has no WHILE: every
//                  field (FieldLoop, made for sizes 1, 2, 4 and 8 and for
//                  any other size), every block, and every member of a
//                  block of fixed instances. Each instance is the general
//                  DoField or DoBlock, unless one of the two below applies.
//   Skippable      in FixedLoop of a field, or of a block of fixed
//                  instances, from its second instance on while the offset
//                  lies before the start offset: the instances that end at
//                  or before the start offset and whose bytes are all
//                  buffered are passed over unread (Skip), as long as the
//                  instance after them still runs (below the count and the
//                  enclosing block's size).
//   DoFixedInstance
//                  in FixedLoop of a block of fixed instances (its members
//                  are fields of fixed counts, chained forward, without
//                  WHILE, and its size holds them: RulePlan::bFixedInstance)
//                  when the next instance InstanceFits: it starts past the
//                  start offset, ends within the range, and all its bytes
//                  are buffered. Its members' loops are FieldInstances.
//   DoFittedField  each instance of a member of 1, 2, 4 or 8 bytes in such
//                  an instance (other sizes take DoField).
//
// Included by walk.cpp only, after walk_steps.h.
#ifndef VEXLOR_INTERPRETER_WALK_FAST_H_
#define VEXLOR_INTERPRETER_WALK_FAST_H_

#include <cstdint>
#include <type_traits>

#include "interpreter/run.h"
#include "interpreter/walk_steps.h"

namespace vexlor {
namespace {

// DoField for an instance of `kSize` bytes (1, 2, 4 or 8) in a block
// instance that InstanceFits: its bytes are buffered, it lies past the start
// offset and within the range, and its count is a number.
template <uint32_t kSize>
inline int16_t DoFittedField(RunState& run, Visit& v, uint32_t lInstance) {
  using T = std::conditional_t<
      kSize == 1, uint8_t,
      std::conditional_t<kSize == 2, uint16_t,
                         std::conditional_t<kSize == 4, uint32_t, uint64_t>>>;
  Entry& e = v.e;
  Rule& rule = run.rules.raRule[e.wRule];
  bool bZero = TakeBufferedAs<T>(run, rule.uValue);
  run.rules.waDefined[e.wRule] = VALUE_DEFINED;
  e.lOffset = run.lOffset;
  e.lInstance = lInstance;
  // Past the start offset: only (OMIT0) and (OMIT) hide it.
  e.wShown = HiddenOrListed(v.plan.wFlags, bZero);
  e.bNumbered = v.plan.lCount > 1;
  if (e.wShown == SHOW_LISTED) NoteNotFinite(run, e, rule);
  SinkListField(run.sink, e);
  // Past the start offset and within the range: the end of the field
  // cannot end the listing.
  run.lOffset += kSize;
  SinkAfterField(run.sink, run.lOffset, true);
  return ListingWritten(run) ? STATUS_GO_ON : STATUS_END;
}

// How many instances, each of `lBytes` from the current offset on, can be
// passed over unread: they end at or before the start offset, so nothing of
// them is listed; their bytes are already buffered; and the instance after
// them still runs (it is below the count and the limit), so that the values
// and the listing's state it leaves are those the skipped ones would have
// left. Called only after the visit's first instance has run.
uint32_t Skippable(const RunState& run, uint32_t lBytes, uint32_t lInstance,
                   uint32_t lCount, uint32_t lLimit) {
  uint32_t lStart = run.params.lStart, lOffset = run.lOffset;
  if (lOffset >= lStart || lOffset >= lLimit) return 0;
  uint32_t k = (lStart - lOffset) / lBytes;
  uint32_t n = static_cast<uint32_t>(
      (run.binary.nLen - run.binary.nPos) / lBytes);
  if (k > n) k = n;
  if (k > lCount - 1 - lInstance) k = lCount - 1 - lInstance;
  n = (lLimit - lOffset - 1) / lBytes;
  return k < n ? k : n;
}

void Skip(RunState& run, uint32_t lInstances, uint32_t lBytes) {
  run.binary.nPos += size_t{lInstances} * lBytes;
  run.lOffset += lInstances * lBytes;
}

// Whether the next instance of a block of fixed instances can go the short
// way: it starts past the start offset and ends within the range, and all
// its bytes are buffered, so none of its fields meets the start offset, the
// end of the range, the end of the file or the block's size (which holds
// the instance).
inline bool InstanceFits(const RunState& run, const RulePlan& plan) {
  const Input& in = run.binary;
  return run.lOffset > run.params.lStart && run.lOffset <= run.params.lEnd &&
         plan.lInstanceBytes <= run.params.lEnd - run.lOffset &&
         in.nLen - in.nPos >= plan.lInstanceBytes;
}

// All instances of a member of a block instance that InstanceFits.
template <uint32_t kSize>
inline int16_t FieldInstances(RunState& run, Visit& v) {
  for (uint32_t i = 0; i < v.plan.lCount; ++i) {
    run.wMatched = v.e.wRule;
    int16_t wStatus;
    if constexpr (kSize != 0)
      wStatus = DoFittedField<kSize>(run, v, i);
    else
      wStatus = DoField(run, v, i, v.plan.lCount);
    if (wStatus != STATUS_GO_ON) return STATUS_END;
  }
  return STATUS_GO_ON;
}

// FieldInstances made for the member's size.
inline int16_t MemberInstances(RunState& run, Visit& v) {
  switch (v.plan.lSize) {
    case 1: return FieldInstances<1>(run, v);
    case 2: return FieldInstances<2>(run, v);
    case 4: return FieldInstances<4>(run, v);
    case 8: return FieldInstances<8>(run, v);
  }
  return FieldInstances<0>(run, v);
}

// One instance of a block of fixed instances that InstanceFits: the same
// sink steps and state changes as DoBlock and its members' loops, in the
// same order, without the checks that cannot fail here. Such a block's
// members are fields of fixed counts, chained forward, with no WHILE.
int16_t DoFixedInstance(RunState& run, Visit& v, uint32_t lInstance,
                        uint32_t lCount) {
  Entry& e = v.e;
  if (!BeginBlockInstance(run, e, lInstance, lCount)) return STATUS_END;
  uint16_t wIndent = MemberIndent(v.plan, e);
  run.iSysError = 0;
  RuleTable& rules = run.rules;
  for (uint16_t m = static_cast<uint16_t>(e.wRule + 1); m < rules.wRuleCount;
       m = rules.raRule[m].wNext) {
    if (!BeginVisit(run, m, true)) return STATUS_END;
    const RulePlan& plan = rules.aPlan[m];
    Entry& f = run.aEntry[m];
    f.wIndent = wIndent;
    Visit member{plan, f};
    if (MemberInstances(run, member) != STATUS_GO_ON) return STATUS_END;
    SinkEndRule(run.sink, m, VisitListed(run, m, plan));
  }
  SinkEndBlock(run.sink, e, run.lOffset);
  return STATUS_GO_ON;
}

// The instance loop of a field or block whose count is a number and that
// has no WHILE criterion: nothing but the count, the enclosing block's size
// and the status can stop it. Instances wholly before the start offset are
// passed over where they cannot be told apart from listed-and-dropped ones.
template <bool kField, uint32_t kSize = 0>
int16_t FixedLoop(RunState& run, Visit& v, uint32_t lLimit) {
  uint32_t lCount = v.plan.lCount;
  uint32_t lBytes = kField ? v.plan.lSize : v.plan.lInstanceBytes;
  bool bSkips = kField || v.plan.bFixedInstance;
  for (uint32_t lInstance = 0; lInstance < lCount; ++lInstance) {
    if (run.lOffset >= lLimit) break;
    if (bSkips && lInstance > 0 && run.lOffset < run.params.lStart) {
      uint32_t k = Skippable(run, lBytes, lInstance, lCount, lLimit);
      Skip(run, k, lBytes);
      lInstance += k;
    }
    if (kField) {
      run.wMatched = v.e.wRule;
      int16_t wStatus = DoField<kSize>(run, v, lInstance, lCount);
      if (wStatus != STATUS_GO_ON) [[unlikely]] {
        if (wStatus == STATUS_END)
          NoteCutShort(run, v.e.wRule, lInstance, lCount);
        return wStatus;
      }
    } else {
      int16_t wStatus =
          v.plan.bFixedInstance && InstanceFits(run, v.plan)
              ? DoFixedInstance(run, v, lInstance, lCount)
              : DoBlock(run, v, lInstance, lCount);
      if (wStatus == STATUS_END) {
        NoteCutShort(run, v.e.wRule, lInstance, lCount);
        return STATUS_END;
      }
      if (wStatus > 0) --wStatus;
      if (wStatus != STATUS_GO_ON) return wStatus;
    }
  }
  return STATUS_GO_ON;
}

// A field's fixed loop, made for its size.
int16_t FieldLoop(RunState& run, Visit& v, uint32_t lLimit) {
  switch (v.plan.lSize) {
    case 1: return FixedLoop<true, 1>(run, v, lLimit);
    case 2: return FixedLoop<true, 2>(run, v, lLimit);
    case 4: return FixedLoop<true, 4>(run, v, lLimit);
    case 8: return FixedLoop<true, 8>(run, v, lLimit);
  }
  return FixedLoop<true>(run, v, lLimit);
}

}  // namespace
}  // namespace vexlor

#endif  // VEXLOR_INTERPRETER_WALK_FAST_H_
