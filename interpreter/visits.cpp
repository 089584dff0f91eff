/*
 * Remembers, for each rule, the targets marked from one starting offset, and tells whether a
 * target is new, repeated or beyond capacity. Every kept entry sits on two chains at once, its
 * hash bucket's and its rule's; the free list reuses the rule link.
 */
#include "interpreter/visits.h"

namespace vexlor {
namespace {

uint32_t Bucket(uint16_t wRule, uint32_t lTarget) {
  uint64_t key = (uint64_t{wRule} << 32) | lTarget;
  // The low product bits would depend on the target alone; the top ones mix in the rule.
  key *= 0x9E3779B97F4A7C15ull;
  return static_cast<uint32_t>(key >> 48);  // 16 bits: kMaxVisits buckets
}
static_assert(kMaxVisits == 65536, "Bucket gives 16 bits");

// Unlinks entry `k` (an index + 1) from its bucket's chain.
void Unlink(VisitTable& t, uint32_t k) {
  VisitTable::Kept& e = t.aKept[k - 1];
  // The loop has no end test: the entry must still be linked, with its key unchanged.
  uint32_t* link = &t.naBucket[Bucket(e.wRule, e.lTarget)];
  while (*link != k) link = &t.aKept[*link - 1].nNextInBucket;
  *link = e.nNextInBucket;
}

// Returns every entry of rule `r` to the free list.
void Forget(VisitTable& t, uint16_t r) {
  uint32_t k = t.naFirst[r];
  while (k != 0) {
    // Saved first, because the free list overwrites this link.
    uint32_t next = t.aKept[k - 1].nNextOfRule;
    Unlink(t, k);
    t.aKept[k - 1].nNextOfRule = t.nFree;
    t.nFree = k;
    k = next;
  }
  t.naFirst[r] = 0;
}

}  // namespace

void ResetVisits(VisitTable& t) {
  // A table never used is still as it was made: all zero.
  if (t.nFresh == 0) return;
  for (uint32_t& b : t.naBucket) b = 0;
  for (uint32_t r = 0; r < kVisitRules; ++r) {
    t.naFirst[r] = 0;
    t.baStarted[r] = false;
  }
  t.nFree = 0;
  t.nFresh = 0;
}

VisitResult MarkVisit(VisitTable& t, uint16_t wRule, uint32_t lFrom,
                      uint32_t lTarget) {
  uint16_t r = wRule < kVisitRules ? wRule : kVisitRules - 1;
  // The flag is needed because 0 is also a valid starting offset.
  if (!t.baStarted[r] || t.laFrom[r] != lFrom) {
    Forget(t, r);
    t.baStarted[r] = true;
    t.laFrom[r] = lFrom;
  }
  uint32_t b = Bucket(r, lTarget);
  for (uint32_t k = t.naBucket[b]; k != 0; k = t.aKept[k - 1].nNextInBucket) {
    const VisitTable::Kept& e = t.aKept[k - 1];
    if (e.wRule == r && e.lTarget == lTarget) return VISIT_AGAIN;
  }
  uint32_t k;
  if (t.nFree != 0) {
    k = t.nFree;
    t.nFree = t.aKept[k - 1].nNextOfRule;
  } else if (t.nFresh < kMaxVisits) {
    // Incrementing first yields index + 1: the first entry is 1, stored in aKept[0].
    k = ++t.nFresh;
  } else {
    return VISIT_FULL;
  }
  t.aKept[k - 1] = {lTarget, t.naBucket[b], t.naFirst[r], r};
  t.naBucket[b] = k;
  t.naFirst[r] = k;
  return VISIT_NEW;
}

}  // namespace vexlor
