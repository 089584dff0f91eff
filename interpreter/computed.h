// What the walk keeps for the computing additions of a version-1 file: the
// instance number .INDEX gives, the signs of LET values, the instance
// counts and sizes COUNT() and SIZEOF() read, and the logs of the values
// LABEL[i] reads. Fixed tables set up once at loading; the logs' entries
// are allocated there too, never during the walk.
#ifndef VEXLOR_INTERPRETER_COMPUTED_H_
#define VEXLOR_INTERPRETER_COMPUTED_H_

#include <cstdint>

#include "format/rule_format.h"

namespace vexlor {

/// Levels of a name a log tells apart (a rule's own instance, and up to
/// three named RECORDs above it); a program that indexes more is refused at
/// loading.
constexpr int kKeptLevels = 4;

/// Logs of indexed rules one file may have.
constexpr int kMaxKeptLogs = 64;

/// "No log" in the per-rule tables.
constexpr uint16_t kNoLog = 0xFFFF;

/// One value of a rule with FLAG_KEEP, with the instance numbers of the
/// levels its log tells apart.
struct KeptEntry {
  uint64_t uBits;
  uint32_t laKey[kKeptLevels];
  bool bNegative;
};

/// The values of one rule with FLAG_KEEP since the latest visit of its
/// outermost indexed level (wResetRule).
struct KeptLog {
  uint16_t wRule;
  uint16_t wResetRule;
  uint16_t wNextReset;  // the next log the same rule's visit resets
  uint8_t nLevels;
  uint8_t baLevel[kKeptLevels];   // level d of each key: 0 the rule itself
  uint16_t waLevelRule[kKeptLevels];  // the rule of each level
  uint32_t nEntries;
  KeptEntry* pEntries;  // kMaxKept entries, allocated at loading
};

struct ComputeState {
  uint32_t lIndex;    // .INDEX: the innermost block instance, or the pass
  bool bPassAtEnd;    // the pass began at the end of the file
  uint16_t wMissing;  // what the last evaluation found without a value:
  uint8_t bMissingKind;  // its rule, and EX_REF, EX_ITEM, EX_COUNT ... 
  bool baNegative[kMaxRulesV1];     // a LET value below zero
  uint32_t laCount[kMaxRulesV1];    // FLAG_MEASURE: instances of the latest
  uint32_t laSizeOf[kMaxRulesV1];   // visit, bytes of the latest instance
  bool baMeasured[kMaxRulesV1];     // a visit has begun
  uint32_t laInstance[kMaxRulesV1]; // the instance each block is in (a
                                    // level of a log)
  uint16_t waLog[kMaxRulesV1];      // the log a rule's values go to
  // A count that is one reference to an unsigned value of 1, 2 or 4 bytes
  // (a U or X type): that rule, read the short way; kNoLog otherwise.
  uint16_t waCountRef[kMaxRulesV1];
  uint16_t waResetLog[kMaxRulesV1]; // the first log its visit resets
  KeptLog aLog[kMaxKeptLogs];
  uint16_t nLogs;
  bool baExprList[kMaxExpressions];  // program i is constants only (a CASE)
};

}  // namespace vexlor

#endif  // VEXLOR_INTERPRETER_COMPUTED_H_
