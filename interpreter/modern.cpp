#include "interpreter/modern.h"

#include "interpreter/expressions.h"

#include <cerrno>
#include <cstring>

#include "interpreter/decode.h"
#include "interpreter/run.h"
#include "interpreter/values.h"
#include "interpreter/walk.h"

namespace vexlor {

[[gnu::noinline]] void SetOrder(RunState& run, int wOrder) {
  if (run.rules.wFileOrder == wOrder) return;
  run.rules.wFileOrder = wOrder;
  SinkOrder(run.sink, wOrder);
}

[[gnu::noinline]] void StartPassOrder(RunState& run) { SetOrder(run, run.rules.wStartOrder); }

[[gnu::noinline]] int16_t DoOrder(RunState& run, uint16_t wIndex) {
  int32_t wOrder = run.rules.raRule[wIndex].lRecSize;
  if (wOrder != ORDER_LSB && wOrder != ORDER_MSB) {
    Fail(run, "(internal) Illegal rule type %d", run.rules.raRule[wIndex].wType);
    return STATUS_END;
  }
  SetOrder(run, wOrder);
  return STATUS_GO_ON;
}

[[gnu::noinline]] const char* NameOf(const RunState& run, uint16_t wRule, const Rule& rule) {
  return NameOfNumber(run, wRule, ShownNumber(rule));
}

const char* NameOfNumber(const RunState& run, uint16_t wRule, const Number& v) {
  const ValueName* a = run.rules.aName + run.rules.waNameFirst[wRule];
  uint32_t lo = 0, hi = run.rules.waNameCount[wRule];
  while (lo < hi) {
    uint32_t mid = (lo + hi) / 2;
    int c = CompareNumbers({a[mid].bNegative, a[mid].uValue}, v);
    if (c == 0) return a[mid].sName;
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return nullptr;
}

namespace {

bool AllZero(const unsigned char* p, uint32_t n) {
  unsigned char any = 0;
  for (uint32_t i = 0; i < n; ++i) any |= p[i];
  return any == 0;
}

// Hands the sink an instance of a newer field of `n` bytes from `lFrom`
// whose value is set, then moves the offset on by `lNew` bytes.
int16_t ListValue(RunState& run, const RulePlan& plan, Entry& e,
                  uint32_t lInstance, uint32_t lCount, uint32_t lFrom,
                  uint32_t n, uint32_t lNew, bool bZero) {
  const Rule& rule = run.rules.raRule[e.wRule];
  e.lOffset = lFrom;
  e.lSize = n;
  e.lInstance = lInstance;
  e.bNumbered = lCount > 1;
  e.wShown = ShownAt(run, plan.wFlags, lFrom, n, bZero);
  e.sName = e.bNames && !e.bNoNumber ? NameOf(run, e.wRule, rule) : nullptr;
  SinkListField(run.sink, e);
  return FieldDone(run, lNew);
}

// BITS: the bits left of the last byte read for BITS, then whole bytes.
// Each routine reads all it needs before it stores anything: the entry's
// one-byte members may alias anything, and a store to one would have the
// rest read again.

// Whether a value of `n` bits lies within the byte whose bits are left.
inline bool InLeftBits(const RunState& run, uint32_t n) {
  return run.nBitsUsed != 0 && run.lBitsAt == run.lOffset &&
         run.nBitsUsed + n <= 8;
}

// BITS within the byte whose bits are left (InLeftBits; fewer than 8
// bits): no byte is read, the offset stays, and so does the byte. The
// entry's bits are the rule's (PlanEntries). kOne: the one instance of a
// visit of a field of one instance (OneBits), whose entry keeps the
// instance 0 and no numbering as PlanEntries made it.
template <bool kOne>
[[gnu::always_inline]] inline int16_t ListLeftBits(RunState& run,
                                                   const RulePlan& plan, Entry& e,
                                                   uint32_t lInstance,
                                                   uint32_t lCount) {
  const uint16_t wRule = e.wRule;
  Rule& rule = run.rules.raRule[wRule];
  const uint32_t n = static_cast<uint32_t>(rule.lRecSize);
  const uint32_t o = run.lOffset;
  const unsigned bit = run.nBitsUsed;
  const unsigned char b = run.bBitByte;
  const bool bNames = e.bNames;
  const uint64_t v = (run.rules.wFileOrder == ORDER_MSB ? b >> (8 - bit - n) : b >> bit) &
                     ((1u << n) - 1);
  const Shown wShown = ShownAt(run, plan.wFlags, o - 1, 1, v == 0);
  memcpy(rule.uValue, &v, sizeof v);
  run.rules.waDefined[wRule] = VALUE_DEFINED;
  run.wMatched = wRule;
  run.nBitsUsed = static_cast<uint8_t>((bit + n) % 8);
  e.bBit = static_cast<uint8_t>(bit);
  e.lOffset = o - 1;
  e.lSize = 1;
  if (!kOne) {
    e.lInstance = lInstance;
    e.bNumbered = lCount > 1;
  }
  e.wShown = wShown;
  if (bNames) e.sName = NameOf(run, wRule, rule);
  SinkListField(run.sink, e);
  return FieldDone(run, 0);
}

// BITS that read bytes: the bits left first, if any, then whole bytes.
// The entry's bits are the rule's (PlanEntries).
[[gnu::always_inline]] inline int16_t ReadBits(RunState& run, const RulePlan& plan,
                                               Entry& e, uint32_t lInstance,
                                               uint32_t lCount) {
  const uint16_t wRule = e.wRule;
  Rule& rule = run.rules.raRule[wRule];
  const uint32_t n = static_cast<uint32_t>(rule.lRecSize);
  const uint32_t o = run.lOffset;
  const bool bMsb = run.rules.wFileOrder == ORDER_MSB;
  const bool bNames = e.bNames;
  const uint32_t nHave = run.nBitsUsed != 0 && run.lBitsAt == o;
  const unsigned bit = nHave ? run.nBitsUsed : 0;
  const uint32_t nTouched = BitBytes(bit, n), k = nTouched - nHave;
  unsigned char buf[9];
  buf[0] = run.bBitByte;
  Input& in = run.binary;
  if (in.nLen - in.nPos >= k && k <= 0xFFFFFFFFu - o) {
    // At most nine bytes, most often one: no call to copy them.
    const unsigned char* from = in.p + in.nPos;
    for (uint32_t i = 0; i < k; ++i) buf[nHave + i] = from[i];
    in.nPos += k;
  } else if (!ReadBytes(run, buf + nHave, k, nHave)) {
    return STATUS_END;
  }
  const uint64_t v = TakeBits(buf, bit, n, bMsb);
  const uint32_t lFrom = o - nHave;
  const Shown wShown = ShownAt(run, plan.wFlags, lFrom, nTouched, v == 0);
  memcpy(rule.uValue, &v, sizeof v);
  run.rules.waDefined[wRule] = VALUE_DEFINED;
  run.wMatched = wRule;
  run.nBitsUsed = static_cast<uint8_t>((bit + n) % 8);
  run.bBitByte = buf[nTouched - 1];
  run.lBitsAt = o + k;
  e.bBit = static_cast<uint8_t>(bit);
  e.lOffset = lFrom;
  e.lSize = nTouched;
  e.lInstance = lInstance;
  e.bNumbered = lCount > 1;
  e.wShown = wShown;
  if (bNames) e.sName = NameOf(run, wRule, rule);
  SinkListField(run.sink, e);
  return FieldDone(run, k);
}

// One instance of BITS. kPlanned: the rule's bits are known to be 1 to 64
// (RulePlan::bBitsLoop).
template <bool kPlanned>
[[gnu::always_inline]] inline int16_t DoBits(RunState& run, const RulePlan& plan,
                                             Entry& e, uint32_t lInstance,
                                             uint32_t lCount) {
  const Rule& rule = run.rules.raRule[e.wRule];
  const uint32_t n = static_cast<uint32_t>(rule.lRecSize);
  if (!kPlanned && (n < 1 || n > 64)) [[unlikely]] {
    Fail(run, "(internal) Illegal rule type %d", rule.wType);
    return STATUS_END;
  }
  if (InLeftBits(run, n)) return ListLeftBits<false>(run, plan, e, lInstance, lCount);
  return ReadBits(run, plan, e, lInstance, lCount);
}

// The one instance of a visit of BITS that reads bytes, out of the way of
// the commoner one that does not.
[[gnu::noinline]] int16_t ReadOneBits(RunState& run, const RulePlan& plan, Entry& e) {
  return ReadBits(run, plan, e, 0, 1);
}

// CODE, OCTAL and DECIMAL: a fixed number of bytes read as they stand.
int16_t DoFixedText(RunState& run, const RulePlan& plan, Entry& e,
                    uint32_t lInstance, uint32_t lCount) {
  Rule& rule = run.rules.raRule[e.wRule];
  uint32_t n = static_cast<uint32_t>(rule.lRecSize);
  uint32_t most = rule.wType == TYPE_CODE ? 8 : 64;
  if (n < 1 || n > most) {
    Fail(run, "(internal) Illegal rule type %d", rule.wType);
    return STATUS_END;
  }
  unsigned char* p = run.saPiece;
  if (!ReadBytes(run, p, n, 0)) return STATUS_END;
  run.wMatched = e.wRule;
  uint64_t v = 0;
  uint16_t wState = VALUE_DEFINED;
  if (rule.wType == TYPE_CODE) {
    for (uint32_t i = 0; i < n; ++i) v = (v << 8) | p[i];
  } else {
    TextNumber t = rule.wType == TYPE_OCTAL ? ReadOctalText(p, n)
                                            : ReadDecimalText(p, n);
    // An OCTAL value is signed: a positive one must stay below 2^63.
    if (rule.wType == TYPE_OCTAL && !t.bNegative && (t.uBits >> 63) != 0)
      t.bValue = false;
    v = t.uBits;
    if (!t.bValue) wState = VALUE_NO_NUMBER;
  }
  memcpy(rule.uValue, &v, sizeof v);
  run.rules.waDefined[e.wRule] = wState;
  e.pText = p;
  e.bNoNumber = wState == VALUE_NO_NUMBER;
  return ListValue(run, plan, e, lInstance, lCount, run.lOffset, n, n,
                   AllZero(p, n));
}

// VLQ, LEB128 and SLEB128: a byte at a time while its high bit is set.
int16_t DoVarNumber(RunState& run, const RulePlan& plan, Entry& e,
                    uint32_t lInstance, uint32_t lCount) {
  Rule& rule = run.rules.raRule[e.wRule];
  VarForm form = rule.wType == TYPE_VLQ      ? VAR_VLQ
                 : rule.wType == TYPE_LEB128 ? VAR_LEB128
                                             : VAR_SLEB128;
  VarNumber v{0, 0};
  VarStatus s = VAR_MORE;
  while (s == VAR_MORE) {
    uint8_t b = 0;
    if (!NextFieldByte(run, v.nBytes, &b)) return STATUS_END;
    s = VarStep(v, form, b);
  }
  if (s == VAR_TOO_LONG) {
    Fail(run, "Value of %s takes more than 10 bytes", rule.sLabel);
    return STATUS_END;
  }
  if (s == VAR_TOO_BIG) {
    Fail(run, "Value of %s does not fit in 64 bits", rule.sLabel);
    return STATUS_END;
  }
  run.wMatched = e.wRule;
  memcpy(rule.uValue, &v.uBits, sizeof v.uBits);
  run.rules.waDefined[e.wRule] = VALUE_DEFINED;
  // Only the one byte 00 is all zero bytes.
  bool bZero = v.nBytes == 1 && v.uBits == 0;
  return ListValue(run, plan, e, lInstance, lCount, run.lOffset, v.nBytes,
                   v.nBytes, bZero);
}

// Hands the sink one piece of a UTF text: `n` bytes from `lFrom` bytes
// after the field's start.
void ListUtfPiece(RunState& run, const RulePlan& plan, Entry& e,
                  uint32_t lInstance, uint32_t lCount, uint32_t lFrom,
                  uint32_t n, bool bTerminated) {
  e.lOffset = run.lOffset + lFrom;
  e.lInstance = lInstance;
  e.pValue = run.saPiece;
  e.lSize = n;
  e.bNumbered = lCount > 1;
  e.bContinues = lFrom != 0;
  e.bTerminated = bTerminated;
  e.wShown = ShownAt(run, plan.wFlags, e.lOffset, n, AllZero(run.saPiece, n));
  SinkListField(run.sink, e);
}

// The bytes a UTF text takes: 0xFFFFFFFF for up to a zero character (-1,
// or a reference not read yet). False when the run has ended.
bool TextBytes(RunState& run, const RulePlan& plan, const Rule& rule,
               uint32_t* lBytes) {
  *lBytes = static_cast<uint32_t>(rule.lRecSize);
  if (plan.wFlags & FLAG_SIZE_EXPR)
    return Evaluate32(run, static_cast<uint32_t>(rule.lRecSize),
                      static_cast<uint16_t>(&rule - run.rules.raRule),
                      PLACE_SIZE, lBytes);
  if (!(plan.wFlags & FLAG_SIZE_REF)) return true;
  uint16_t wState = RuleValue32(run, RefIndex(rule.lRecSize), lBytes, nullptr);
  if (wState == VALUE_UNDEFINED) *lBytes = 0xFFFFFFFFu;
  return wState != VALUE_ERROR;
}

// UTF8, UTF16LE and UTF16BE: a number of bytes, or up to a zero character,
// handed on in pieces of whole characters. The value is the bytes read.
int16_t DoUtf(RunState& run, const RulePlan& plan, Entry& e,
              uint32_t lInstance, uint32_t lCount) {
  Rule& rule = run.rules.raRule[e.wRule];
  uint32_t lBytes;
  if (!TextBytes(run, plan, rule, &lBytes)) return STATUS_END;
  bool bToZero = lBytes == 0xFFFFFFFFu;
  bool bUtf16 = rule.wType != TYPE_UTF8, bBig = rule.wType == TYPE_UTF16BE;
  unsigned char* piece = run.saPiece;
  uint32_t lDone = 0, lFrom = 0, n = 0;
  bool bEnded = false;
  while (!bEnded && lDone != lBytes) {
    uint8_t b = 0;
    if (!NextFieldByte(run, lDone, &b)) return STATUS_END;
    run.wMatched = e.wRule;
    // A full piece goes out, up to its last whole character, before the
    // next byte; the rest of it starts the next piece.
    if (n == kRunPiece) {
      size_t cut = WholeChars(piece, n, bUtf16, bBig);
      ListUtfPiece(run, plan, e, lInstance, lCount, lFrom, static_cast<uint32_t>(cut),
                   false);
      memmove(piece, piece + cut, n - cut);
      n -= static_cast<uint32_t>(cut);
      lFrom += static_cast<uint32_t>(cut);
    }
    piece[n++] = b;
    ++lDone;
    if (bToZero)
      bEnded = bUtf16 ? (lDone % 2 == 0 && b == 0 && piece[n - 2] == 0) : b == 0;
  }
  memcpy(rule.uValue, &lDone, sizeof lDone);
  run.rules.waDefined[e.wRule] = VALUE_DEFINED;
  // A text of no bytes, as an ASCIIZ of none, lists nothing and is no
  // progress.
  if (lDone == 0) return STATUS_GO_ON;
  ListUtfPiece(run, plan, e, lInstance, lCount, lFrom, n, bEnded);
  return FieldDone(run, lDone);
}

}  // namespace

[[gnu::noinline]] int16_t OneBits(RunState& run, const RulePlan& plan, Entry& e,
                                  uint32_t lLimit) {
  if (run.lOffset >= lLimit) return STATUS_GO_ON;
  int16_t wStatus =
      InLeftBits(run, static_cast<uint32_t>(run.rules.raRule[e.wRule].lRecSize))
          ? ListLeftBits<true>(run, plan, e, 0, 1)
          : ReadOneBits(run, plan, e);
  if (wStatus == STATUS_END) [[unlikely]]
    NoteCutShort(run, e.wRule, 0, 1);
  return wStatus;
}

[[gnu::noinline]] int16_t BitsLoop(RunState& run, const RulePlan& plan,
                                   Entry& e, uint32_t lLimit) {
  uint32_t lCount = plan.lCount;
  for (uint32_t lInstance = 0; lInstance < lCount; ++lInstance) {
    if (run.lOffset >= lLimit) break;
    if (DoBits<true>(run, plan, e, lInstance, lCount) == STATUS_END) {
      NoteCutShort(run, e.wRule, lInstance, lCount);
      return STATUS_END;
    }
  }
  return STATUS_GO_ON;
}

[[gnu::noinline]] int16_t DoModernField(RunState& run, const RulePlan& plan, Entry& e,
                      uint32_t lInstance, uint32_t lCount) {
  switch (static_cast<RuleTypeCodeV1>(e.wType)) {
    case TYPE_BITS: return DoBits<false>(run, plan, e, lInstance, lCount);
    case TYPE_CODE: case TYPE_OCTAL: case TYPE_DECIMAL:
      return DoFixedText(run, plan, e, lInstance, lCount);
    case TYPE_VLQ: case TYPE_LEB128: case TYPE_SLEB128:
      return DoVarNumber(run, plan, e, lInstance, lCount);
    case TYPE_UTF8: case TYPE_UTF16LE: case TYPE_UTF16BE:
      return DoUtf(run, plan, e, lInstance, lCount);
    case TYPE_LET: case TYPE_IF: case TYPE_ELSE: case TYPE_SWITCH:
    case TYPE_CASE: case TYPE_DEFAULT: case TYPE_CHECK: case TYPE_ORDER:
    case TYPE_AT:
      break;
  }
  Fail(run, "(internal) Illegal rule type %d", e.wType);
  return STATUS_END;
}

namespace {

// Where an AT goes: its target offset; false when the run has ended, and
// `bNone` when the target is a value not read yet (no visit).
bool AtTarget(RunState& run, const RulePlan& plan, const Rule& rule,
              uint32_t* lTarget, bool* bNone) {
  *bNone = false;
  *lTarget = static_cast<uint32_t>(rule.lRecSize);
  if (plan.wFlags & FLAG_SIZE_EXPR)
    return Evaluate32(run, static_cast<uint32_t>(rule.lRecSize),
                      static_cast<uint16_t>(&rule - run.rules.raRule),
                      PLACE_TARGET, lTarget);
  if (!(plan.wFlags & FLAG_SIZE_REF)) return true;
  uint16_t wState = RuleValue32(run, RefIndex(rule.lRecSize), lTarget, nullptr);
  *bNone = wState == VALUE_UNDEFINED;
  return wState != VALUE_ERROR;
}

// Moves the one reader from `lFrom` to `lTo`.
bool MoveReader(RunState& run, uint32_t lFrom, uint32_t lTo) {
  if (InputSeek(run.binary, lFrom, lTo)) return true;
  run.iSysError = errno;
  return Fail(run, "Cannot read %s", run.params.sBinaryName);
}

}  // namespace

[[gnu::noinline]] int16_t DoAt(RunState& run, const RulePlan& plan, Entry& e, uint32_t lInstance,
             uint32_t lCount) {
  (void)lInstance;
  (void)lCount;
  const Rule& rule = run.rules.raRule[e.wRule];
  if (PassAtEnd(run)) return STATUS_END;
  // Only a file that can be read again can be visited; the first AT finds
  // out.
  if (!run.bSeekChecked) {
    run.bSeekable = InputCanSeek(run.binary) && run.params.lSize != kUnknownSize;
    run.bSeekChecked = true;
  }
  if (!run.bSeekable) {
    Fail(run, "AT needs a file that can be read again");
    return STATUS_END;
  }
  uint32_t lTarget;
  bool bNone;
  if (!AtTarget(run, plan, rule, &lTarget, &bNone)) return STATUS_END;
  // No target yet: no visit, and no further instance of this AT.
  if (bNone) return 2;
  if (lTarget > run.params.lSize) {
    Fail(run, "AT beyond the end of the file");
    return STATUS_END;
  }
  if (run.wDepth >= run.rules.wRuleCount) {
    Fail(run, "(internal) Rule blocks nested too deeply");
    return STATUS_END;
  }
  uint32_t lBack = run.lOffset;
  switch (MarkVisit(run.visits, e.wRule, lBack, lTarget)) {
    case VISIT_NEW: break;
    case VISIT_AGAIN:
      Fail(run, "AT visits offset 0x%lX again", static_cast<unsigned long>(lTarget));
      return STATUS_END;
    case VISIT_FULL:
      Fail(run, "Too many AT visits");
      return STATUS_END;
  }
  // S and L bound the main pass: a visit made where it is listed is listed
  // whole, one made before S not at all; no visit ends the range.
  RunParams& p = run.params;
  uint32_t lStart = p.lStart, lEnd = p.lEnd;
  bool bListed = lBack >= lStart;
  int wOrder = run.rules.wFileOrder;
  if (!MoveReader(run, lBack, lTarget)) return STATUS_END;
  run.lOffset = lTarget;
  run.nBitsUsed = 0;
  p.lStart = bListed ? 0 : 0xFFFFFFFFu;
  p.lEnd = 0xFFFFFFFFu;
  if (bListed) SinkJump(run.sink, e.wIndent, lTarget, false);
  ++run.wVisits;
  ++run.wDepth;
  int16_t wStatus = WalkRules(run, static_cast<uint16_t>(e.wRule + 1),
                              e.wIndent, 0xFFFFFFFFu);
  --run.wDepth;
  --run.wVisits;
  if (wStatus == STATUS_END) return STATUS_END;
  p.lStart = lStart;
  p.lEnd = lEnd;
  if (!MoveReader(run, run.lOffset, lBack)) return STATUS_END;
  run.lOffset = lBack;
  run.nBitsUsed = 0;
  if (run.rules.wFileOrder != wOrder) SetOrder(run, wOrder);
  if (bListed) SinkJump(run.sink, e.wIndent, lBack, true);
  // An AT is no block for the control rules: a NEXT, BREAK or RESCIND in
  // the visit acts on the block around it, as if it stood in its place.
  return wStatus > 0 ? static_cast<int16_t>(wStatus + 2) : wStatus;
}

}  // namespace vexlor
