#include "interpreter/walk.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "interpreter/run.h"
#include "interpreter/values.h"

namespace vexlor {
namespace {

// Statuses of the control rules. A positive status loses one level in the
// instance loop that receives it and one when its chain returns, so every
// block it leaves costs 2.
constexpr int16_t STATUS_GO_ON = 0;
constexpr int16_t STATUS_RETURN = -1;
constexpr int16_t STATUS_NEXT = 3;
constexpr int16_t STATUS_BREAK = 4;
constexpr int16_t STATUS_RESCIND = 6;

// What a rule visit decides once for all its instances: the plan, and the
// entry that each instance fills in.
struct Visit {
  const RulePlan& plan;
  Entry& e;
};

template <bool kFields>
int16_t WalkChain(RunState& run, uint16_t wIndex, uint16_t wIndent,
                  uint32_t lLimit);

int16_t DoBlock(RunState& run, Visit& v, uint32_t lInstance,
                uint32_t lCount) {
  Entry& e = v.e;
  const Rule& rule = run.rules.raRule[e.wRule];
  // The last rule of the table has no members: one empty instance changes
  // nothing, a second is a block instance without progress.
  if (e.wRule + 1 >= run.rules.wRuleCount && lInstance > 0) {
    Fail(run, "No rule(s) match");
    return STATUS_END;
  }
  // A block's members follow it in the table, so a legitimate table nests
  // fewer levels than it has rules; a deeper walk means a crafted chain that
  // leads back into its own block.
  if (run.wDepth >= run.rules.wRuleCount) {
    Fail(run, "(internal) Rule blocks nested too deeply");
    return STATUS_END;
  }
  bool bNamed = v.plan.bNamed;
  e.lOffset = run.lOffset;
  e.lInstance = lInstance;
  e.bNumbered = lCount > 1;
  SinkListBlock(run.sink, e);
  int32_t lSize = RuleRecSize(rule);
  // A size of a newer unsigned type may use all 32 bits: it is never "none"
  // or negative.
  bool bUnsigned = false;
  if (v.plan.wFlags & FLAG_SIZE_REF) {
    uint32_t lBits;
    bool bLimited = false;
    uint16_t wState = RuleValue32(run, RefIndex(lSize), &lBits, &bLimited);
    if (wState == VALUE_ERROR) return STATUS_END;
    lSize = static_cast<int32_t>(lBits);
    bUnsigned = bLimited && lSize < 0;
    if (wState == VALUE_UNDEFINED) lSize = SIZE_NONE;
  }
  uint32_t lBlockEnd = static_cast<uint32_t>(lSize);
  // A size that reaches past the last 32-bit offset ends with the offsets,
  // instead of wrapping round to an end behind the block's start.
  bool bSized = lSize >= 0 || bUnsigned;
  if (bSized && lBlockEnd > 0xFFFFFFFFu - run.lOffset)
    lBlockEnd = 0xFFFFFFFFu;
  else if (lSize != SIZE_NONE || bUnsigned)
    lBlockEnd += run.lOffset;
  ++run.wDepth;
  uint16_t wFirst = static_cast<uint16_t>(e.wRule + 1);
  uint16_t wIndent = static_cast<uint16_t>(bNamed ? e.wIndent + 1 : e.wIndent);
  int16_t wStatus = v.plan.bFixedInstance
                        ? WalkChain<true>(run, wFirst, wIndent, lBlockEnd)
                        : WalkRules(run, wFirst, wIndent, lBlockEnd);
  --run.wDepth;
  if (wStatus == STATUS_END) {
    if (bSized) NoteCutInside(run, e, static_cast<uint32_t>(lSize));
    return wStatus;
  }
  // A member that starts within the size still reads whole: the instance
  // then ends past it, and what follows is read out of step.
  if (bSized && run.lOffset > lBlockEnd)
    NoteOverrun(run, e, static_cast<uint32_t>(lSize), run.lOffset - lBlockEnd);
  SinkEndBlock(run.sink, e, run.lOffset);
  return wStatus;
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

// Reads a field of `n` bytes into `value` in the machine's order when it
// lies wholly in the input's buffer and below the last 32-bit offset; false
// otherwise (nothing taken, ReadField does the rest).
template <typename T>
inline bool ReadBufferedAs(RunState& run, unsigned char* value, bool* bZero) {
  Input& in = run.binary;
  constexpr uint32_t n = sizeof(T);
  if (in.nLen - in.nPos < n || n > 0xFFFFFFFFu - run.lOffset) return false;
  *bZero = TakeBufferedAs<T>(run, value);
  return true;
}

// `kSize` 0: the size is known only at run time.
template <uint32_t kSize>
inline bool ReadBuffered(RunState& run, unsigned char* value, uint32_t n,
                         bool* bZero) {
  switch (kSize ? kSize : n) {
    case 1: return ReadBufferedAs<uint8_t>(run, value, bZero);
    case 2: return ReadBufferedAs<uint16_t>(run, value, bZero);
    case 4: return ReadBufferedAs<uint32_t>(run, value, bZero);
    case 8: return ReadBufferedAs<uint64_t>(run, value, bZero);
  }
  return false;
}

// After an entry: the offset moves on by `n` bytes; then a failed write of
// the listing, or an offset past the requested range, ends the run.
inline int16_t MoveOn(RunState& run, uint32_t n) {
  run.lOffset += n;
  SinkAfterField(run.sink, run.lOffset, run.lOffset > run.params.lStart);
  if (run.sink.out.iError != 0) {
    run.iSysError = run.sink.out.iError;
    Fail(run, "Cannot write the listing");
    return STATUS_END;
  }
  if (run.lOffset > run.params.lEnd) {
    EndWith(run, END_RANGE);
    return STATUS_END;
  }
  return STATUS_GO_ON;
}

// Whether the entry is listed; the precedence of (OMIT0), (OMIT) and the
// start offset is the listing's.
inline Shown FieldShown(const RunState& run, uint16_t wFlags, uint32_t n,
                        bool bZero) {
  if ((wFlags & FLAG_OMIT0) && bZero) return SHOW_ZERO;
  if (wFlags & FLAG_OMIT) return SHOW_OMIT;
  if (run.lOffset + n <= run.params.lStart) return SHOW_BEFORE_START;
  return SHOW_LISTED;
}

template <uint32_t kSize = 0>
inline int16_t DoField(RunState& run, Visit& v, uint32_t lInstance,
                       uint32_t lCount) {
  Entry& e = v.e;
  uint32_t n = kSize ? kSize : v.plan.lSize;
  Rule& rule = run.rules.raRule[e.wRule];
  bool bZero;
  if (ReadBuffered<kSize>(run, rule.uValue, n, &bZero)) {
    run.rules.waDefined[e.wRule] = VALUE_DEFINED;
  } else if (!ReadField(run, e.wRule, n, &bZero)) {
    return STATUS_END;
  }
  e.lOffset = run.lOffset;
  e.lInstance = lInstance;
  e.wShown = FieldShown(run, v.plan.wFlags, n, bZero);
  e.bNumbered = lCount > 1;
  if (e.wShown >= SHOW_BEFORE_START) {
    // A float listed as INF or NAN is never taken as a number later.
    if ((e.wType == TYPE_SFLOAT || e.wType == TYPE_DFLOAT) &&
        !std::isfinite(FloatField(rule)))
      run.rules.waDefined[e.wRule] = VALUE_NOT_FINITE;
    // The count as it stands now, after the read; only a count of the
    // rule's own value can have changed since the instance loop took it.
    if (v.plan.bSelfCount) {
      if (!InstanceCount(run, e.wRule, &lCount)) {
        e.bLabelFailed = 1;
        SinkListField(run.sink, e);
        return STATUS_END;
      }
      e.bNumbered = lCount > 1;
    }
  }
  SinkListField(run.sink, e);
  return MoveOn(run, n);
}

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
  if ((v.plan.wFlags & FLAG_OMIT0) && bZero)
    e.wShown = SHOW_ZERO;
  else
    e.wShown = v.plan.wFlags & FLAG_OMIT ? SHOW_OMIT : SHOW_LISTED;
  e.bNumbered = v.plan.lCount > 1;
  if (e.wShown == SHOW_LISTED && (e.wType == TYPE_SFLOAT ||
                                  e.wType == TYPE_DFLOAT) &&
      !std::isfinite(FloatField(rule)))
    run.rules.waDefined[e.wRule] = VALUE_NOT_FINITE;
  SinkListField(run.sink, e);
  run.lOffset += kSize;
  SinkAfterField(run.sink, run.lOffset, true);
  if (run.sink.out.iError != 0) {
    run.iSysError = run.sink.out.iError;
    Fail(run, "Cannot write the listing");
    return STATUS_END;
  }
  return STATUS_GO_ON;
}

// Hands the sink the HEX line gathered so far, if any.
void ListHexLine(RunState& run) {
  HexLine& h = run.hex;
  if (h.nBytes == 0) return;
  Entry e = h.first;
  e.pValue = h.saBytes;
  e.lSize = static_cast<uint32_t>(h.nBytes);
  e.wShown = h.bAllZero ? SHOW_ZERO : SHOW_LISTED;
  h.nBytes = 0;
  SinkListField(run.sink, e);
}

// One byte of a HEX rule: an instance as for any field, listed in lines of
// 16 counted from the first listed byte of the visit.
int16_t DoHexByte(RunState& run, Visit& v, uint32_t lInstance,
                  uint32_t lCount) {
  Entry& e = v.e;
  Rule& rule = run.rules.raRule[e.wRule];
  bool bZero;
  if (!ReadField(run, e.wRule, 1, &bZero)) return STATUS_END;
  e.lOffset = run.lOffset;
  e.lInstance = lInstance;
  e.lSize = 1;
  e.wShown = FieldShown(run, v.plan.wFlags, 1, bZero);
  e.bNumbered = lCount > 1;
  if (e.wShown == SHOW_OMIT || e.wShown == SHOW_BEFORE_START) {
    SinkListField(run.sink, e);
  } else {
    HexLine& h = run.hex;
    if (h.nBytes == 0) {
      h.first = e;
      h.bAllZero = true;
    }
    h.saBytes[h.nBytes++] = rule.uValue[0];
    h.bAllZero = h.bAllZero && e.wShown == SHOW_ZERO;
    if (h.nBytes == kHexPerLine) ListHexLine(run);
  }
  return MoveOn(run, 1);
}

// After a byte of a HEX rule: how many of the instances after
// `lInstance` (of `lCount`) may go in one step. None of them is the last of
// the count, the last before the block's end `lLimit` or the end of the
// file, or passes the end of the range; all lie on one side of the start
// offset; and all are buffered, unless `bSeek` and the file can move on by
// its position. So the instance after them runs the ordinary way, and the
// step leaves the values as the instances one by one would.
uint32_t HexRunLength(const RunState& run, uint32_t lInstance, uint32_t lCount,
                      uint32_t lLimit, bool bSeek) {
  const RunParams& p = run.params;
  uint32_t o = run.lOffset;
  if (uint64_t{lInstance} + 2 >= lCount) return 0;
  uint64_t m = lCount - 2 - lInstance;  // lInstance + 1 .. lCount - 2
  auto cap = [&m](uint64_t k) { if (k < m) m = k; };
  cap(lLimit > o ? lLimit - o - 1 : 0);
  cap(p.lEnd >= o ? uint64_t{p.lEnd} - o : 0);
  cap(0xFFFFFFFEu - o);
  if (o < p.lStart) cap(p.lStart - o);
  const Input& in = run.binary;
  uint64_t lBuffered = in.nLen - in.nPos;
  if (bSeek && in.fd >= 0 && p.lSize != kUnknownSize &&
      p.lSize > o + lBuffered)
    cap(p.lSize - o - 1);
  else
    cap(lBuffered > 0 ? lBuffered - 1 : 0);
  return static_cast<uint32_t>(m);
}

// A hidden entry of a HEX rule for the sink: of the kind `wShown`, at the
// current offset, as the byte at that offset.
void HexHidden(RunState& run, Visit& v, uint32_t lInstance, uint32_t lCount,
               Shown wShown) {
  Entry& e = v.e;
  e.lOffset = run.lOffset;
  e.lInstance = lInstance;
  e.lSize = 1;
  e.wShown = wShown;
  e.bNumbered = lCount > 1;
  SinkListField(run.sink, e);
}

// The step after a byte of a run: the sink's AfterField at `lAfter`, and a
// failed write ends the run there.
bool HexStepAfter(RunState& run, uint32_t lAfter) {
  run.lOffset = lAfter;
  SinkAfterField(run.sink, lAfter, lAfter > run.params.lStart);
  if (run.sink.out.iError == 0) return true;
  run.iSysError = run.sink.out.iError;
  Fail(run, "Cannot write the listing");
  return false;
}

// The instances after `*lInstance` of a steady HEX rule that can go in one
// step (HexRunLength), with the same sink steps and the same state as one
// by one. A byte's sink steps that change nothing are left out: a hidden
// entry of the kind the last one had, and an AfterField that follows
// nothing but AfterFields. So a hidden run without (OMIT0) is passed over
// unread (by the file's position where it can move), one with (OMIT0) is
// scanned for its zero bytes, and listed bytes go to the sink a line at a
// time.
int16_t HexRun(RunState& run, Visit& v, uint32_t* lInstance, uint32_t lCount,
               uint32_t lLimit) {
  uint16_t wFlags = v.plan.wFlags;
  bool bOmit0 = wFlags & FLAG_OMIT0;
  bool bHidden = (wFlags & FLAG_OMIT) || run.lOffset < run.params.lStart;
  uint32_t m = HexRunLength(run, *lInstance, lCount, lLimit,
                            bHidden && !bOmit0);
  if (m == 0) return STATUS_GO_ON;
  Rule& rule = run.rules.raRule[v.e.wRule];
  Input& in = run.binary;
  uint32_t i = *lInstance + 1, o = run.lOffset;
  *lInstance += m;
  if (bHidden && !bOmit0) {
    // Every byte is an entry of the kind the one before it had.
    size_t k = in.nLen - in.nPos;
    if (k >= m) {
      rule.uValue[0] = in.p[in.nPos + m - 1];
      in.nPos += m;
    } else if (InputSkip(in, m) != static_cast<long long>(m)) {
      run.iSysError = errno;
      run.lOffset = o;
      Fail(run, "Cannot read %s", run.params.sBinaryName);
      return STATUS_END;
    }
    run.lOffset = o + m;
    return STATUS_GO_ON;
  }
  HexLine& h = run.hex;
  const unsigned char* b = in.p + in.nPos;
  in.nPos += m;
  if (bHidden) {
    // Zero bytes gather into (hidden) lines, the others are hidden entries
    // of their own: only a change of kind reaches the sink.
    Shown wOther = (wFlags & FLAG_OMIT) ? SHOW_OMIT : SHOW_BEFORE_START;
    int last = -1;
    for (uint32_t j = 0; j < m; ++j) {
      unsigned char c = b[j];
      run.lOffset = o + j;
      if (c != 0) {
        if (last != wOther) {
          rule.uValue[0] = c;
          HexHidden(run, v, i + j, lCount, wOther);
          if (!HexStepAfter(run, o + j + 1)) return STATUS_END;
          last = wOther;
        }
        continue;
      }
      if (h.nBytes == 0) {
        h.first = v.e;
        h.first.lOffset = o + j;
        h.first.lInstance = i + j;
        h.first.bNumbered = lCount > 1;
        h.bAllZero = true;
      }
      h.saBytes[h.nBytes++] = 0;
      if (h.nBytes == kHexPerLine) {
        if (last != SHOW_ZERO) {
          ListHexLine(run);
          if (!HexStepAfter(run, o + j + 1)) return STATUS_END;
          last = SHOW_ZERO;
        } else {
          h.nBytes = 0;
        }
      }
    }
    rule.uValue[0] = b[m - 1];
    run.lOffset = o + m;
    return STATUS_GO_ON;
  }
  // Listed bytes: each line goes out whole, as its last byte is taken.
  for (uint32_t j = 0; j < m;) {
    if (h.nBytes == 0) {
      h.first = v.e;
      h.first.lOffset = o + j;
      h.first.lInstance = i + j;
      h.first.bNumbered = lCount > 1;
      h.bAllZero = true;
    }
    uint32_t c = kHexPerLine - static_cast<uint32_t>(h.nBytes);
    if (c > m - j) c = m - j;
    unsigned char any = 0;
    for (uint32_t x = 0; x < c; ++x) {
      h.saBytes[h.nBytes + x] = b[j + x];
      any |= b[j + x];
    }
    h.nBytes += static_cast<int>(c);
    h.bAllZero = h.bAllZero && bOmit0 && any == 0;
    j += c;
    if (h.nBytes == kHexPerLine) {
      rule.uValue[0] = b[j - 1];
      ListHexLine(run);
      if (!HexStepAfter(run, o + j)) return STATUS_END;
    }
  }
  rule.uValue[0] = b[m - 1];
  run.lOffset = o + m;
  return STATUS_GO_ON;
}

// The most bytes an ASCIIZ field reads; false when the run has ended. A
// maximum not read yet is no limit.
bool AsciizMax(RunState& run, const Visit& v, uint32_t* lMax) {
  const Rule& rule = run.rules.raRule[v.e.wRule];
  *lMax = static_cast<uint32_t>(rule.lRecSize);
  if (!(v.plan.wFlags & FLAG_SIZE_REF)) return true;
  uint16_t wState = RuleValue32(run, RefIndex(rule.lRecSize), lMax, nullptr);
  if (wState == VALUE_UNDEFINED) *lMax = 0xFFFFFFFFu;
  return wState != VALUE_ERROR;
}

// Hands the sink one piece of an ASCIIZ field: `n` bytes from `lFrom` bytes
// after the field's start, the last piece holding the terminator if any.
void ListPiece(RunState& run, Visit& v, uint32_t lInstance, uint32_t lCount,
               uint32_t lFrom, uint32_t n, bool bZero) {
  Entry& e = v.e;
  e.lOffset = run.lOffset + lFrom;
  e.lInstance = lInstance;
  e.pValue = run.saPiece;
  e.lSize = n;
  e.bNumbered = lCount > 1;
  if ((v.plan.wFlags & FLAG_OMIT0) && bZero)
    e.wShown = SHOW_ZERO;
  else if (v.plan.wFlags & FLAG_OMIT)
    e.wShown = SHOW_OMIT;
  else if (e.lOffset + n <= run.params.lStart)
    e.wShown = SHOW_BEFORE_START;
  else
    e.wShown = SHOW_LISTED;
  SinkListField(run.sink, e);
}

// A zero-terminated text: bytes up to and including a zero byte, at most
// its maximum; no terminator within the maximum is no error. A text longer
// than kRunPiece reaches the sink in pieces. The value is the number of
// bytes read. A maximum of 0 reads nothing and, making no progress, is not
// counted as a field started.
int16_t DoAsciiz(RunState& run, Visit& v, uint32_t lInstance,
                 uint32_t lCount) {
  uint32_t lMax;
  if (!AsciizMax(run, v, &lMax)) return STATUS_END;
  uint16_t wIndex = v.e.wRule;
  uint32_t lDone = 0, lFrom = 0, n = 0;
  for (bool bEnd = lMax == 0; !bEnd;) {
    uint8_t b = 0;
    int got = NextFieldByte(run, lDone, &b);
    if (got < 0) return STATUS_END;
    if (got == 0) {
      if (lDone == 0) {
        EndAtEof(run);
      } else {
        Fail(run, "Unexpected EOF on read");
      }
      return STATUS_END;
    }
    run.wMatched = wIndex;
    // A full piece goes out before a byte that does not end the text, so
    // that the terminator never stands in a piece of its own.
    if (n == kRunPiece && b != 0) {
      ListPiece(run, v, lInstance, lCount, lFrom, n, false);
      lFrom = lDone;
      n = 0;
    }
    run.saPiece[n++] = b;
    ++lDone;
    bEnd = b == 0 || lDone == lMax;
  }
  Rule& rule = run.rules.raRule[wIndex];
  memcpy(rule.uValue, &lDone, sizeof lDone);
  run.rules.waDefined[wIndex] = VALUE_DEFINED;
  if (lDone == 0) return STATUS_GO_ON;
  ListPiece(run, v, lInstance, lCount, lFrom, n,
            lDone == 1 && run.saPiece[0] == 0);
  return MoveOn(run, lDone);
}

// SEEK: on to an absolute offset, the bytes passed over listed as a gap. A
// target not read yet, or the current offset, moves nothing and is no
// progress.
int16_t DoSeek(RunState& run, Visit& v) {
  const Rule& rule = run.rules.raRule[v.e.wRule];
  uint32_t lTarget = static_cast<uint32_t>(rule.lRecSize);
  if (v.plan.wFlags & FLAG_SIZE_REF) {
    uint16_t wState =
        RuleValue32(run, RefIndex(rule.lRecSize), &lTarget, nullptr);
    if (wState == VALUE_ERROR) return STATUS_END;
    if (wState == VALUE_UNDEFINED) return STATUS_GO_ON;
  }
  if (lTarget == run.lOffset) return STATUS_GO_ON;
  if (lTarget < run.lOffset) {
    Fail(run, "Cannot seek backwards");
    return STATUS_END;
  }
  const RunParams& p = run.params;
  // A range that ends inside the file ends the listing as it does after a
  // field; without one, the end of the file is the limit.
  uint32_t lFileEnd = p.lSize > 0xFFFFFFFFu ? 0xFFFFFFFFu
                                            : static_cast<uint32_t>(p.lSize);
  if (lTarget > p.lEnd && p.lEnd < lFileEnd) {
    EndWith(run, END_RANGE);
    return STATUS_END;
  }
  if (p.lSize != kUnknownSize && lTarget > p.lSize) {
    Fail(run, "SEEK beyond the end of the file");
    return STATUS_END;
  }
  uint32_t n = lTarget - run.lOffset;
  if (!SkipBytes(run, n)) return STATUS_END;
  run.wMatched = v.e.wRule;
  Entry& e = v.e;
  e.lOffset = run.lOffset;
  e.lInstance = 0;
  e.lSize = n;
  e.wShown = SHOW_OMIT;
  SinkListField(run.sink, e);
  return MoveOn(run, n);
}

int16_t DoUndefine(RunState& run, uint16_t wIndex) {
  uint16_t wTarget = RefIndex(RuleRecSize(run.rules.raRule[wIndex]));
  // UNDEFINE .OFFSET or .PEEK has nothing to forget; any other index
  // outside the table is a crafted file.
  if (wTarget == RefIndex(REF_OFFSET) || wTarget == RefIndex(REF_PEEK))
    return STATUS_GO_ON;
  if (wTarget >= run.rules.wRuleCount) {
    Fail(run, "(internal) Invalid indirect index: %u", wTarget);
    return STATUS_END;
  }
  run.rules.waDefined[wTarget] = VALUE_UNDEFINED;
  return STATUS_GO_ON;
}

int16_t DoRule(RunState& run, Visit& v, uint32_t lInstance,
               uint32_t lCount) {
  switch (static_cast<RuleTypeCode>(v.e.wType)) {
    case TYPE_RECORD: return DoBlock(run, v, lInstance, lCount);
    case TYPE_ASCII: case TYPE_TINY: case TYPE_SHORT: case TYPE_LONG:
    case TYPE_XTINY: case TYPE_XSHORT: case TYPE_XLONG: case TYPE_SFLOAT:
    case TYPE_DFLOAT: case TYPE_UTINY: case TYPE_USHORT: case TYPE_ULONG:
    case TYPE_QUAD: case TYPE_UQUAD: case TYPE_XQUAD:
      return DoField(run, v, lInstance, lCount);
    case TYPE_HEX: return DoHexByte(run, v, lInstance, lCount);
    case TYPE_ASCIIZ: return DoAsciiz(run, v, lInstance, lCount);
    case TYPE_SEEK: return DoSeek(run, v);
    case TYPE_UNDEFINE: return DoUndefine(run, v.e.wRule);
    case TYPE_RETURN: return STATUS_RETURN;
    case TYPE_NEXT: return STATUS_NEXT;
    case TYPE_EXIT:
      EndWith(run, END_EXIT);
      return STATUS_END;
    case TYPE_BREAK: return STATUS_BREAK;
    case TYPE_RESCIND: return STATUS_RESCIND;
  }
  Fail(run, "(internal) Illegal rule type %d", v.e.wType);
  return STATUS_END;
}

// An operand's number; false when it is a reference whose value is
// undefined, or (with run.end set) one that fails.
bool Operand(RunState& run, uint16_t wRef, int32_t lOp, int32_t* lValue) {
  if (wRef == 0) {
    *lValue = lOp;
    return true;
  }
  uint16_t wState = RuleValue(run, RefIndex(lOp), lValue);
  return wState != VALUE_UNDEFINED && wState != VALUE_ERROR;
}

// An exact operand; false as for Operand.
bool ExactOperand(RunState& run, uint16_t wRef, int32_t lOp, int64_t qOp,
                  Number* value) {
  if (wRef == 0) {
    *value = SignedNumber(qOp);
    return true;
  }
  uint16_t wState = RuleNumber(run, RefIndex(lOp), value);
  return wState != VALUE_UNDEFINED && wState != VALUE_ERROR;
}

// TestWhile for a criterion with an operand of a newer type: both operands
// as exact integers.
int TestExact(RunState& run, const While& w) {
  Number L, R;
  if (!ExactOperand(run, w.wRef1, w.lOp1, w.qOp1, &L))
    return run.end.kind ? -1 : 1;
  if (!ExactOperand(run, w.wRef2, w.lOp2, w.qOp2, &R))
    return run.end.kind ? -1 : 1;
  int c = CompareNumbers(L, R);
  switch (w.wOp) {
    case OP_EQ: return c == 0;
    case OP_NE: return c != 0;
    case OP_GT: return c > 0;
    case OP_GE: return c >= 0;
    case OP_LT: return c < 0;
    case OP_LE: return c <= 0;
  }
  Fail(run, "(internal) Illegal WHILE operator: %u", w.wOp);
  return -1;
}

// 1 when the rule's WHILE criterion holds or it has none, 0 when it fails,
// -1 when it cannot be evaluated (the run has ended).
int TestWhile(RunState& run, uint16_t wIndex) {
  const While& w = run.rules.raWhile[wIndex];
  if (w.wOp == OP_NONE) return 1;
  if (w.bExact) return TestExact(run, w);
  int32_t L, R;
  // An operand whose value is undefined lets the criterion hold.
  if (!Operand(run, w.wRef1, w.lOp1, &L)) return run.end.kind ? -1 : 1;
  if (!Operand(run, w.wRef2, w.lOp2, &R)) return run.end.kind ? -1 : 1;
  switch (w.wOp) {
    case OP_EQ: return L == R;
    case OP_NE: return L != R;
    case OP_GT: return L > R;
    case OP_GE: return L >= R;
    case OP_LT: return L < R;
    case OP_LE: return L <= R;
  }
  Fail(run, "(internal) Illegal WHILE operator: %u", w.wOp);
  return -1;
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
  if (run.wDepth >= run.rules.wRuleCount) {
    Fail(run, "(internal) Rule blocks nested too deeply");
    return STATUS_END;
  }
  e.lOffset = run.lOffset;
  e.lInstance = lInstance;
  e.bNumbered = lCount > 1;
  SinkListBlock(run.sink, e);
  uint16_t wIndent = static_cast<uint16_t>(v.plan.bNamed ? e.wIndent + 1
                                                         : e.wIndent);
  run.iSysError = 0;
  RuleTable& rules = run.rules;
  for (uint16_t m = static_cast<uint16_t>(e.wRule + 1); m < rules.wRuleCount;
       m = rules.raRule[m].wNext) {
    if (m <= run.wLastRule) {
      if (run.wMatched == kNoRule) {
        Fail(run, "No rule(s) match");
        return STATUS_END;
      }
      run.wMatched = kNoRule;
    }
    run.wLastRule = m;
    SinkBeginRule(run.sink, true);
    rules.waDefined[m] = VALUE_UNDEFINED;
    const RulePlan& plan = rules.aPlan[m];
    Entry& f = run.aEntry[m];
    f.wIndent = wIndent;
    Visit member{plan, f};
    if (MemberInstances(run, member) != STATUS_GO_ON) return STATUS_END;
    SinkEndRule(run.sink, m,
                m == run.wMatched && !(plan.wFlags & FLAG_OMIT) &&
                    rules.raRule[m].info.kind == KIND_FIELD);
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

// The instance loop of any other rule: the count and the criterion are
// evaluated again before every instance.
int16_t InstanceLoop(RunState& run, Visit& v, uint32_t lLimit) {
  uint16_t wIndex = v.e.wRule;
  uint16_t wType = v.e.wType;
  const TypeInfo& info = run.rules.raRule[wIndex].info;
  // Control rules run even when the block's size is used up.
  bool bSizeBound = info.bSizeBound;
  // A field of fixed size started is progress; an ASCIIZ field or a SEEK
  // counts only once it has moved the offset (they set wMatched
  // themselves).
  bool bMatchOnStart = info.size != 0;
  // A steady count and criterion are what they were at the first instance.
  bool bSteady = v.plan.bSteady;
  int16_t wStatus = STATUS_GO_ON;
  uint32_t lCount = 0;
  for (uint32_t lInstance = 0; wStatus == STATUS_GO_ON; ++lInstance) {
    bool bEvaluate = lInstance == 0 || !bSteady;
    if (bEvaluate && !InstanceCount(run, wIndex, &lCount)) return STATUS_END;
    if (lInstance >= lCount) break;
    if (run.lOffset >= lLimit && bSizeBound) break;
    if (bEvaluate) {
      int iWhile = TestWhile(run, wIndex);
      if (iWhile < 0) return STATUS_END;
      if (iWhile == 0) break;
    }
    if (bMatchOnStart) run.wMatched = wIndex;
    wStatus = DoRule(run, v, lInstance, lCount);
    // After an instance of a steady HEX rule, the bytes up to the last
    // instance that cannot meet an end go in one step.
    if (wStatus == STATUS_GO_ON && bSteady && wType == TYPE_HEX)
      wStatus = HexRun(run, v, &lInstance, lCount, lLimit);
    if (wStatus == STATUS_END) {
      // The end of the file or of the range ends a HEX line too.
      if (wType == TYPE_HEX && run.end.kind != END_ERROR) ListHexLine(run);
      NoteCutShort(run, wIndex, lInstance, lCount);
      return STATUS_END;
    }
    if (wStatus > 0) --wStatus;
    // A second UNDEFINE of the same target changes nothing: running up to
    // four billion of them would only stall the listing.
    if (wType == TYPE_UNDEFINE) break;
  }
  if (wType == TYPE_HEX) ListHexLine(run);
  return wStatus;
}

// The chain walk. With kFields, every rule of the chain is a field of a
// fixed count without WHILE (the members of a block of fixed instances).
template <bool kFields>
int16_t WalkChain(RunState& run, uint16_t wIndex, uint16_t wIndent,
                  uint32_t lLimit) {
  // The keyboard interrupt arrives as a signal whenever it is pressed, so
  // there is no keyboard to poll here.
  run.iSysError = 0;
  int16_t wStatus = STATUS_GO_ON;
  while (wIndex < run.rules.wRuleCount) {
    // A step back starts a new pass or block instance; since the last one,
    // some data rule must have started, or the walk makes no progress.
    if (wIndex <= run.wLastRule) {
      if (run.wMatched == kNoRule) {
        Fail(run, "No rule(s) match");
        return STATUS_END;
      }
      run.wMatched = kNoRule;
      // Rule 0 again: the next pass over the rules (only a crafted table
      // leads a block's members there).
      if (wIndex == 0) {
        ++run.lPass;
        run.lPassStart = run.lOffset;
      }
    }
    run.wLastRule = wIndex;
    SinkBeginRule(run.sink, run.lOffset > run.params.lStart);
    run.rules.waDefined[wIndex] = VALUE_UNDEFINED;
    const RulePlan& plan = run.rules.aPlan[wIndex];
    // A field's entry is filled in anew for each instance, so the rule's
    // own serves; a block's must outlast the visits of its members, which
    // a crafted table can make visits of the same block.
    Entry block;
    Entry& e = plan.bField ? run.aEntry[wIndex] : (block = run.aEntry[wIndex]);
    e.wIndent = wIndent;
    Visit v{plan, e};
    if (kFields || (plan.bFixedCount && !plan.bWhile && plan.bField))
      wStatus = FieldLoop(run, v, lLimit);
    else if (plan.bFixedCount && !plan.bWhile && plan.bBlock)
      wStatus = FixedLoop<false>(run, v, lLimit);
    else
      wStatus = InstanceLoop(run, v, lLimit);
    if (wStatus == STATUS_END) return STATUS_END;
    SinkEndRule(run.sink, wIndex,
                wIndex == run.wMatched && !(plan.wFlags & FLAG_OMIT) &&
                    run.rules.raRule[wIndex].info.kind == KIND_FIELD);
    if (wStatus > 0) --wStatus;
    wIndex = run.rules.raRule[wIndex].wNext;
    if (wStatus != STATUS_GO_ON) return wStatus;
  }
  return STATUS_GO_ON;
}

}  // namespace

void PlanEntries(RunState& run) {
  for (uint16_t i = 0; i < run.rules.wRuleCount; ++i) {
    const Rule& rule = run.rules.raRule[i];
    const RulePlan& plan = run.rules.aPlan[i];
    Entry& e = run.aEntry[i];
    e.sLabel = rule.sLabel;
    e.pValue = rule.uValue;
    e.lOffset = 0;
    e.lSize = plan.lSize;
    e.lInstance = 0;
    e.wRule = i;
    e.wType = rule.wType;
    e.wIndent = 0;
    e.wShown = !plan.bBlock || (plan.bNamed && !(rule.wFlags & FLAG_OMIT))
                   ? SHOW_LISTED
                   : SHOW_OMIT;
    e.bNumbered = 0;
    e.bRepeats = !plan.bFixedCount || plan.lCount != 1 || plan.bWhile;
    e.bCountByRef = !plan.bFixedCount;
    e.bLabelFailed = 0;
  }
}

int16_t WalkRules(RunState& run, uint16_t wIndex, uint16_t wIndent,
                  uint32_t lLimit) {
  return WalkChain<false>(run, wIndex, wIndent, lLimit);
}

}  // namespace vexlor
