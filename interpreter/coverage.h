// Coverage: which bytes of a file the rules explain. A run asked for it
// hands every entry the walk makes to this tally (Sink::pCover) as well as
// to its output (output_steps.h), and the walk takes
// no short way that passes over bytes without an entry, so that the
// entries alone account for every byte the walk passed. Each byte is
// counted once, in the first class that applies, in the order of
// CoverClass. The main walk only moves forward (SEEK cannot go back), so
// a high-water mark is all it needs; the bytes an AT visit lists ahead of
// it are kept as a bounded table of ranges, and the spans behind it that
// it did not list as another, so that the bytes an AT visit lists count as
// listed whichever comes first. Memory does not grow with the file.
#ifndef VEXLOR_INTERPRETER_COVERAGE_H_
#define VEXLOR_INTERPRETER_COVERAGE_H_

#include <cstdint>
#include <cstdio>

#include "interpreter/entry.h"
#include "interpreter/rules.h"

namespace vexlor {

/// The classes of a file's bytes, in the order a byte is given the first
/// that applies (ORDER COVER).
enum CoverClass : uint8_t {
  COVER_LISTED,     // in a listed entry (an AT visit's too)
  COVER_HIDDEN,     // in an (OMIT) or (OMIT0) entry
  COVER_SEEK,       // passed over by a SEEK
  COVER_RANGE,      // before S (in a field ending at or before it) or after L
  COVER_UNREACHED,  // after an EXIT, an error or the end of the walk
  kCoverClasses,
};

/// The classes' names, as the report writes them (ORDER COVER).
inline constexpr const char* kCoverClassNames[kCoverClasses] = {
    "listed", "hidden", "seek", "range", "unreached"};

/// The most separate ranges that AT visits' listed bytes are kept as; more
/// are merged with their neighbour (the count then stays a lower bound).
constexpr int kCoverJumps = 256;

/// The most separate spans of the main walk's bytes that are not listed
/// (hidden, passed over, out of the range) that are kept, so that an AT
/// visit that lists some of them later can count them as listed; spans
/// past these keep the main walk's class (the listed count is then a lower
/// bound).
constexpr int kCoverSpans = 1024;

/// The cells of a file's strip, the picture of where its classes lie: each
/// cell stands for the same power of two of bytes, doubled (and the cells
/// merged in pairs) when the walk goes past the last, so that a file of any
/// size, known or not, takes at most this many.
constexpr int kCoverCells = 256;

/// A rule number for listed bytes whose rule is not known (an AT visit's,
/// beyond the main walk's reach).
constexpr uint16_t kCoverNoRule = 0xFFFF;

/// One cell of the strip: its bytes by class, and the rule that listed the
/// most of its listed bytes (a weighted majority vote: the winner is exact
/// when one rule listed more than half, a fair one otherwise).
struct CoverCell {
  uint32_t laClass[kCoverClasses];
  uint16_t wRule;
  uint32_t lVote;
};

struct CoverTally {
  const RuleTable* pRules;
  bool bStrip;          // the strip is drawn (only the page shows it)
  uint16_t wCleared;    // the rules whose counts below are cleared
  uint64_t laClass[kCoverClasses];
  uint32_t lReach;      // the main walk's bytes before it are classified
  uint16_t wJumps;      // AT visits in progress
  uint16_t nRanges;     // AT visits' listed ranges kept, sorted, disjoint
  uint32_t laRange[kCoverJumps][2];  // [from, to)
  uint16_t nSpans;      // the main walk's spans not listed, sorted, disjoint
  uint32_t laSpan[kCoverSpans][2];   // [from, to)
  CoverClass baSpan[kCoverSpans];    // their class
  uint32_t laInstances[kRuleTable];  // instances started, visits of others
  uint64_t laBytes[kRuleTable];      // bytes of its entries
  uint32_t laLast[kRuleTable];       // the instance counted last this visit
  uint32_t lCellBytes;               // bytes a cell stands for
  CoverCell aCell[kCoverCells];
};

/// Empties `t` for a walk by `rules`, with the strip when `bStrip`. The
/// rules' counts are cleared when the rules are known (CoverStart): a
/// table made for the most rules costs more to clear than a small file's
/// whole walk.
void CoverBegin(CoverTally& t, const RuleTable& rules, bool bStrip);

/// The rules are read: their counts start empty.
void CoverStart(CoverTally& t);

/// The walk's steps, as the output gets them.
void CoverField(CoverTally& t, const Entry& e);
void CoverBlock(CoverTally& t, const Entry& e);
void CoverEndBlock(CoverTally& t, const Entry& e, uint32_t lEnd);
void CoverEndRule(CoverTally& t, uint16_t wRule);
void CoverJump(CoverTally& t, bool bBack);

/// After the walk: the bytes from the main walk's reach to `lSize` (the
/// file's size; kUnknownSize: the reach) go to the class `end` says, less
/// those an AT visit listed. After an EXIT, rule `wLast` (the EXIT) ran.
void CoverFinish(CoverTally& t, uint64_t lSize, const EndStatus& end,
                 uint16_t wLast);

/// Writes the tally of one file as the lines a front end reads back
/// (ReadCoverLines): "F <size> <five classes> <end kind> <note>", then a
/// line "R <index> <kind> <instances> <bytes> <label>" for every rule, and
/// with the strip asked, the strip: "C <bytes a cell> <cells>", each cell the rule's index where
/// listed bytes are the most, else the letter of its largest class (h, s,
/// r, u; l: listed by no known rule), a run of one value as "<cell>*<n>".
void WriteCoverLines(FILE* f, const CoverTally& t, uint64_t lSize,
                     const EndStatus& end);

/// The name of an end kind in the report ("eof", "range", ...).
const char* CoverEndName(EndKind kind);

}  // namespace vexlor

#endif  // VEXLOR_INTERPRETER_COVERAGE_H_
