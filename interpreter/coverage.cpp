#include "interpreter/coverage.h"

#include <cstdio>
#include <cstring>

#include "interpreter/binary_file.h"

namespace vexlor {
namespace {

constexpr uint32_t kNotCounted = 0xFFFFFFFFu;

// The class of a main-walk entry's bytes.
CoverClass ClassOf(const Entry& e) {
  if (e.wType == TYPE_SEEK) return COVER_SEEK;
  switch (e.wShown) {
    case SHOW_ZERO: case SHOW_OMIT: return COVER_HIDDEN;
    case SHOW_BEFORE_START: return COVER_RANGE;
    case SHOW_LISTED: return COVER_LISTED;
  }
  return COVER_LISTED;
}

// An instance of rule `w` started (once per instance, however many entries
// it makes: the pieces of a long text, the lines of a HEX rule).
void CountInstance(CoverTally& t, uint16_t w, uint32_t lInstance) {
  if (t.laLast[w] == lInstance) return;
  t.laLast[w] = lInstance;
  ++t.laInstances[w];
}

// Adds [from, to) to the AT visits' listed ranges, merging what touches.
void AddRange(CoverTally& t, uint32_t from, uint32_t to) {
  int i = 0;
  while (i < t.nRanges && t.laRange[i][1] < from) ++i;
  if (i < t.nRanges && t.laRange[i][0] <= to) {
    if (from < t.laRange[i][0]) t.laRange[i][0] = from;
    if (to > t.laRange[i][1]) t.laRange[i][1] = to;
    // It may now reach the ones after it.
    int j = i + 1;
    while (j < t.nRanges && t.laRange[j][0] <= t.laRange[i][1]) {
      if (t.laRange[j][1] > t.laRange[i][1]) t.laRange[i][1] = t.laRange[j][1];
      ++j;
    }
    memmove(t.laRange[i + 1], t.laRange[j], sizeof t.laRange[0] * (t.nRanges - j));
    t.nRanges = static_cast<uint16_t>(t.nRanges - (j - i - 1));
    return;
  }
  if (t.nRanges == kCoverJumps) {
    // Full: the range joins the one before it (or after it, at the start).
    int k = i > 0 ? i - 1 : 0;
    if (from < t.laRange[k][0]) t.laRange[k][0] = from;
    if (to > t.laRange[k][1]) t.laRange[k][1] = to;
    return;
  }
  memmove(t.laRange[i + 1], t.laRange[i], sizeof t.laRange[0] * (t.nRanges - i));
  t.laRange[i][0] = from;
  t.laRange[i][1] = to;
  ++t.nRanges;
}

// One cell's vote for rule w with `bytes` more of its listed bytes.
void Vote(CoverCell& c, uint16_t w, uint32_t bytes) {
  if (c.wRule == w) {
    c.lVote += bytes;
  } else if (c.lVote >= bytes) {
    c.lVote -= bytes;
  } else {
    c.wRule = w;
    c.lVote = bytes - c.lVote;
  }
}

// The strip's cells stand for twice the bytes: each pair becomes one.
void WidenCells(CoverTally& t) {
  for (int k = 0; k < kCoverCells / 2; ++k) {
    CoverCell c = t.aCell[2 * k];
    const CoverCell& d = t.aCell[2 * k + 1];
    for (int i = 0; i < kCoverClasses; ++i) c.laClass[i] += d.laClass[i];
    if (d.lVote > 0) Vote(c, d.wRule, d.lVote);
    t.aCell[k] = c;
  }
  memset(&t.aCell[kCoverCells / 2], 0, sizeof t.aCell[0] * (kCoverCells / 2));
  t.lCellBytes *= 2;
}

// Bytes [from, to) of class `cls` (listed: by rule w) on the strip.
void Paint(CoverTally& t, uint64_t from, uint64_t to, CoverClass cls, uint16_t w) {
  if (to <= from || !t.bStrip) return;
  while (to > uint64_t{t.lCellBytes} * kCoverCells) WidenCells(t);
  uint64_t width = t.lCellBytes;
  for (uint64_t k = from / width; k * width < to; ++k) {
    uint64_t a = k * width > from ? k * width : from;
    uint64_t b = (k + 1) * width < to ? (k + 1) * width : to;
    CoverCell& c = t.aCell[k];
    c.laClass[cls] += static_cast<uint32_t>(b - a);
    if (cls == COVER_LISTED) Vote(c, w, static_cast<uint32_t>(b - a));
  }
}

// Counts [from, to) in class `cls`, on the strip too.
void Classify(CoverTally& t, uint64_t from, uint64_t to, CoverClass cls, uint16_t w) {
  if (to <= from) return;
  t.laClass[cls] += to - from;
  Paint(t, from, to, cls, w);
}

// Keeps [from, to) as a span of the main walk's bytes in class `cls`
// (not listed); the walk goes forward, so it comes after every other.
void KeepSpan(CoverTally& t, uint64_t from, uint64_t to, CoverClass cls) {
  if (to <= from) return;
  int n = t.nSpans;
  if (n > 0 && t.laSpan[n - 1][1] == from && t.baSpan[n - 1] == cls) {
    t.laSpan[n - 1][1] = static_cast<uint32_t>(to);
    return;
  }
  if (n == kCoverSpans) return;
  t.laSpan[n][0] = static_cast<uint32_t>(from);
  t.laSpan[n][1] = static_cast<uint32_t>(to);
  t.baSpan[n] = cls;
  ++t.nSpans;
}

// The main walk's bytes [from, to) in class `cls`: those an AT visit has
// already listed count as listed.
void ClassifyMain(CoverTally& t, uint64_t from, uint64_t to, CoverClass cls, uint16_t w) {
  if (cls == COVER_LISTED) {
    Classify(t, from, to, cls, w);
    return;
  }
  for (int i = 0; i < t.nRanges && from < to; ++i) {
    uint64_t a = t.laRange[i][0], b = t.laRange[i][1];
    if (b <= from || a >= to) continue;
    if (a > from) {
      Classify(t, from, a, cls, w);
      KeepSpan(t, from, a, cls);
    }
    uint64_t until = b < to ? b : to;
    Classify(t, a > from ? a : from, until, COVER_LISTED, kCoverNoRule);
    from = until;
  }
  Classify(t, from, to, cls, w);
  KeepSpan(t, from, to, cls);
}

// Moves `n` bytes at `from` from class `cls` to listed (by rule w), on
// the strip too.
void Relist(CoverTally& t, uint64_t from, uint64_t n, CoverClass cls, uint16_t w) {
  t.laClass[cls] -= n;
  t.laClass[COVER_LISTED] += n;
  if (!t.bStrip) return;
  uint64_t width = t.lCellBytes, to = from + n;
  for (uint64_t k = from / width; k * width < to && k < kCoverCells; ++k) {
    uint64_t a = k * width > from ? k * width : from;
    uint64_t b = (k + 1) * width < to ? (k + 1) * width : to;
    CoverCell& c = t.aCell[k];
    c.laClass[cls] -= static_cast<uint32_t>(b - a);
    c.laClass[COVER_LISTED] += static_cast<uint32_t>(b - a);
    Vote(c, w, static_cast<uint32_t>(b - a));
  }
}

// An AT visit lists [from, to), behind the main walk's reach: the bytes
// of it the main walk did not list become listed, once.
void ListBehind(CoverTally& t, uint64_t from, uint64_t to, uint16_t w) {
  int i = 0;
  while (i < t.nSpans && t.laSpan[i][1] <= from) ++i;
  while (i < t.nSpans && t.laSpan[i][0] < to) {
    uint64_t a = t.laSpan[i][0], b = t.laSpan[i][1];
    uint64_t lo = a > from ? a : from, hi = b < to ? b : to;
    Relist(t, lo, hi - lo, t.baSpan[i], w);
    if (lo == a && hi == b) {
      // The whole span: it goes.
      memmove(t.laSpan[i], t.laSpan[i + 1], sizeof t.laSpan[0] * (t.nSpans - i - 1));
      memmove(&t.baSpan[i], &t.baSpan[i + 1], sizeof t.baSpan[0] * (t.nSpans - i - 1));
      --t.nSpans;
      continue;
    }
    if (lo == a) {
      t.laSpan[i][0] = static_cast<uint32_t>(hi);
    } else if (hi == b) {
      t.laSpan[i][1] = static_cast<uint32_t>(lo);
    } else if (t.nSpans < kCoverSpans) {
      // Its middle: it splits in two.
      memmove(t.laSpan[i + 1], t.laSpan[i], sizeof t.laSpan[0] * (t.nSpans - i));
      memmove(&t.baSpan[i + 1], &t.baSpan[i], sizeof t.baSpan[0] * (t.nSpans - i));
      ++t.nSpans;
      t.laSpan[i][1] = static_cast<uint32_t>(lo);
      t.laSpan[i + 1][0] = static_cast<uint32_t>(hi);
    } else {
      // No room for the second part: it is no longer kept.
      t.laSpan[i][1] = static_cast<uint32_t>(lo);
    }
    ++i;
  }
}

// The tally's lines are put together here and written in few pieces: a
// run over many small files writes them once per file, where stdio's
// formatting of each number cost more than the walk.
struct LineText {
  FILE* f;
  size_t n;
  char b[4096];
};

void Flush(LineText& t) {
  fwrite(t.b, 1, t.n, t.f);
  t.n = 0;
}

void Put(LineText& t, const char* s, size_t n) {
  if (t.n + n > sizeof t.b) Flush(t);
  if (n > sizeof t.b) {
    fwrite(s, 1, n, t.f);
    return;
  }
  memcpy(t.b + t.n, s, n);
  t.n += n;
}

void Put(LineText& t, const char* s) { Put(t, s, strlen(s)); }

void Put(LineText& t, char c) { Put(t, &c, 1); }

void PutNumber(LineText& t, uint64_t v) {
  char digits[20];
  size_t i = sizeof digits;
  do {
    digits[--i] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  Put(t, digits + i, sizeof digits - i);
}

// `run` cells of one value, as one word: the rule's index where listed
// bytes are the most, else the letter of the largest class.
void PutCells(LineText& t, const CoverCell* c, unsigned run) {
  if (run == 0) return;
  int best = 0;
  for (int i = 1; i < kCoverClasses; ++i)
    if (c->laClass[i] > c->laClass[best]) best = i;
  Put(t, ' ');
  static const char kLetters[kCoverClasses + 1] = "lhsru";  // ORDER COVER
  if (best == COVER_LISTED && c->wRule != kCoverNoRule) PutNumber(t, c->wRule);
  else Put(t, kLetters[best]);
  if (run > 1) {
    Put(t, '*');
    PutNumber(t, run);
  }
}

// The value a cell is written as: its rule, or its class's letter.
unsigned CellValue(const CoverCell& c) {
  int best = 0;
  for (int i = 1; i < kCoverClasses; ++i)
    if (c.laClass[i] > c.laClass[best]) best = i;
  if (best == COVER_LISTED && c.wRule != kCoverNoRule) return c.wRule;
  return 0x10000u + static_cast<unsigned>(best);
}

}  // namespace

void CoverBegin(CoverTally& t, const RuleTable& rules, bool bStrip) {
  t.pRules = &rules;
  t.bStrip = bStrip;
  t.wCleared = 0;
  memset(t.laClass, 0, sizeof t.laClass);
  t.lReach = 0;
  t.wJumps = t.nRanges = t.nSpans = 0;
  t.lCellBytes = 1;
  if (bStrip) memset(t.aCell, 0, sizeof t.aCell);
}

void CoverStart(CoverTally& t) {
  uint16_t n = t.pRules->wRuleCount;
  for (uint16_t w = t.wCleared; w < n; ++w) {
    t.laInstances[w] = 0;
    t.laBytes[w] = 0;
    t.laLast[w] = kNotCounted;
  }
  if (n > t.wCleared) t.wCleared = n;
}

void CoverField(CoverTally& t, const Entry& e) {
  CountInstance(t, e.wRule, e.lInstance);
  t.laBytes[e.wRule] += e.lSize;
  uint32_t from = e.lOffset, to = e.lOffset + e.lSize;
  if (t.wJumps > 0) {
    if (ClassOf(e) != COVER_LISTED || to <= from) return;
    if (from < t.lReach) ListBehind(t, from, to < t.lReach ? to : t.lReach, e.wRule);
    if (to > t.lReach) AddRange(t, from > t.lReach ? from : t.lReach, to);
    return;
  }
  if (to <= t.lReach) return;
  if (from < t.lReach) from = t.lReach;
  ClassifyMain(t, from, to, ClassOf(e), e.wRule);
  t.lReach = to;
}

void CoverBlock(CoverTally& t, const Entry& e) {
  CountInstance(t, e.wRule, e.lInstance);
}

void CoverEndBlock(CoverTally& t, const Entry& e, uint32_t lEnd) {
  if (lEnd > e.lOffset) t.laBytes[e.wRule] += lEnd - e.lOffset;
}

void CoverEndRule(CoverTally& t, uint16_t wRule) {
  // A rule that makes no entries (LET, IF, a control rule) counts its
  // visits; a SEEK that moved counted its entry.
  RuleKind kind = t.pRules->raRule[wRule].info.kind;
  if (kind != KIND_FIELD && kind != KIND_BLOCK && t.laLast[wRule] == kNotCounted)
    ++t.laInstances[wRule];
  t.laLast[wRule] = kNotCounted;
}

void CoverJump(CoverTally& t, bool bBack) {
  if (bBack) {
    if (t.wJumps > 0) --t.wJumps;
  } else {
    ++t.wJumps;
  }
}

void CoverFinish(CoverTally& t, uint64_t lSize, const EndStatus& end,
                 uint16_t wLast) {
  // A walk that stopped while its rules were read has counts to clear.
  CoverStart(t);
  if (end.kind == END_EXIT && wLast < t.pRules->wRuleCount &&
      t.laLast[wLast] == kNotCounted)
    ++t.laInstances[wLast];
  uint64_t lEnd = lSize == kUnknownSize ? t.lReach : lSize;
  if (lEnd < t.lReach) lEnd = t.lReach;
  // The bytes AT visits listed that the main walk did not reach (those it
  // reached keep the class it gave them); the rest by how the walk ended.
  CoverClass rest = end.kind == END_RANGE ? COVER_RANGE : COVER_UNREACHED;
  uint64_t at = t.lReach;
  for (int i = 0; i < t.nRanges; ++i) {
    uint64_t from = t.laRange[i][0], to = t.laRange[i][1];
    if (from < at) from = at;
    if (to > lEnd) to = lEnd;
    if (to <= from) continue;
    Classify(t, at, from, rest, kCoverNoRule);
    Classify(t, from, to, COVER_LISTED, kCoverNoRule);
    at = to;
  }
  Classify(t, at, lEnd, rest, kCoverNoRule);
}

const char* CoverEndName(EndKind kind) {
  switch (kind) {
    case END_NONE: return "none";
    case END_NOTHING: return "nothing";
    case END_EOF: return "eof";
    case END_RANGE: return "range";
    case END_EXIT: return "exit";
    case END_ERROR: return "error";
  }
  return "none";
}

void WriteCoverLines(FILE* f, const CoverTally& t, uint64_t lSize,
                     const EndStatus& end) {
  static LineText text;
  text.f = f;
  text.n = 0;
  uint64_t lTotal = 0;
  for (uint64_t l : t.laClass) lTotal += l;
  if (lSize == kUnknownSize) lSize = lTotal;
  Put(text, "F ");
  PutNumber(text, lSize);
  for (uint64_t l : t.laClass) {
    Put(text, ' ');
    PutNumber(text, l);
  }
  // The error's message and the notes end the line; they hold no line end.
  Put(text, ' ');
  Put(text, CoverEndName(end.kind));
  Put(text, ' ');
  const char* sep = "";
  if (end.kind == END_ERROR) {
    Put(text, end.sMessage);
    sep = "; ";
  }
  for (int i = 0; i < end.nNotes && i < kMaxNotes; ++i) {
    Put(text, sep);
    Put(text, end.saNote[i]);
    sep = "; ";
  }
  Put(text, '\n');
  const RuleTable& rules = *t.pRules;
  for (uint16_t w = 0; w < rules.wRuleCount; ++w) {
    const Rule& rule = rules.raRule[w];
    Put(text, "R ");
    PutNumber(text, w);
    Put(text, ' ');
    PutNumber(text, static_cast<unsigned>(rule.info.kind));
    Put(text, ' ');
    PutNumber(text, t.laInstances[w]);
    Put(text, ' ');
    PutNumber(text, t.laBytes[w]);
    Put(text, ' ');
    Put(text, rule.sLabel);
    Put(text, '\n');
  }
  // The strip: as many cells as the bytes classified fill.
  if (!t.bStrip) {
    Flush(text);
    return;
  }
  uint64_t cells = (lTotal + t.lCellBytes - 1) / t.lCellBytes;
  Put(text, "C ");
  PutNumber(text, t.lCellBytes);
  const CoverCell* last = nullptr;
  unsigned lastValue = 0, run = 0;
  for (uint64_t k = 0; k < cells; ++k) {
    unsigned value = CellValue(t.aCell[k]);
    if (run > 0 && value == lastValue) {
      ++run;
      continue;
    }
    PutCells(text, last, run);
    last = &t.aCell[k];
    lastValue = value;
    run = 1;
  }
  PutCells(text, last, run);
  Put(text, '\n');
  Flush(text);
}

}  // namespace vexlor
