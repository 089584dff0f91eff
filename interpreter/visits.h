// The offsets each AT rule has visited: an AT that targets an offset it
// has already visited from the same place would list the same bytes again
// and again, so the walk ends with an error instead. A fixed pool shared by
// all AT rules, with a hash index; no allocation.
#ifndef VEXLOR_INTERPRETER_VISITS_H_
#define VEXLOR_INTERPRETER_VISITS_H_

#include <cstdint>

namespace vexlor {

/// Targets kept by all AT rules at once.
constexpr uint32_t kMaxVisits = 65536;
/// AT rules the table tells apart: every rule of the largest rule table.
constexpr uint32_t kVisitRules = 4096;

enum VisitResult : uint8_t {
  VISIT_NEW,    // a target not visited yet: it is now kept
  VISIT_AGAIN,  // visited already from this place
  VISIT_FULL,   // kMaxVisits targets are kept already
};

struct VisitTable {
  struct Kept {
    uint32_t lTarget;
    uint32_t nNextInBucket;  // index + 1; 0 ends the chain
    uint32_t nNextOfRule;    // index + 1; 0 ends the rule's list
    uint16_t wRule;
  };
  Kept aKept[kMaxVisits];
  uint32_t naBucket[kMaxVisits];  // index + 1 of the first entry; 0 none
  uint32_t nFree;                 // index + 1 of the first free entry
  uint32_t nFresh;                // entries never used yet start here
  // Per rule: where its list was started, and its entries.
  uint32_t laFrom[kVisitRules];
  uint32_t naFirst[kVisitRules];  // index + 1; 0: empty
  bool baStarted[kVisitRules];
};

/// Forgets every target (at the start of a run). A table that starts
/// zeroed and was never marked is left as it is, untouched.
void ResetVisits(VisitTable& t);

/// AT rule `wRule`, met at offset `lFrom`, would visit `lTarget`. A rule's
/// targets are forgotten when it is met at another offset than the one its
/// list was started at: that place has moved on.
VisitResult MarkVisit(VisitTable& t, uint16_t wRule, uint32_t lFrom,
                      uint32_t lTarget);

}  // namespace vexlor

#endif  // VEXLOR_INTERPRETER_VISITS_H_
