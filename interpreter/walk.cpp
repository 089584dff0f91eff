// The general path of the walk: every rule visit, every instance loop and
// every rule type. The short ways it takes where a loop or a block
// instance allows them are in walk_fast.h; the decisions both make are in
// walk_steps.h.
#include "interpreter/walk.h"

#include <cerrno>
#include <cstring>

#include "interpreter/expressions.h"
#include "interpreter/modern.h"
#include "interpreter/run.h"
#include "interpreter/values.h"
#include "interpreter/walk_fast.h"
#include "interpreter/walk_steps.h"

namespace vexlor {
namespace {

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
  if (!BeginBlockInstance(run, e, lInstance, lCount)) return STATUS_END;
  int32_t lSize = RuleRecSize(rule);
  // A size of a newer unsigned type may use all 32 bits: it is never "none"
  // or negative.
  bool bUnsigned = false;
  if (v.plan.wFlags & FLAG_SIZE_EXPR) {
    uint32_t lBits;
    if (!Evaluate32(run, static_cast<uint32_t>(lSize), e.wRule, PLACE_SIZE, &lBits))
      return STATUS_END;
    lSize = static_cast<int32_t>(lBits);
    bUnsigned = lSize < 0;
  } else if (v.plan.wFlags & FLAG_SIZE_REF) {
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
  uint16_t wIndent = MemberIndent(v.plan, e);
  // A RECORD instance starts at a whole byte; an ORDER inside the block
  // lasts to its END.
  if (v.plan.bNamed) run.nBitsUsed = 0;
  int wOrder = run.rules.wFileOrder;
  // .INDEX inside the block is this instance's number.
  ComputeState& cs = run.compute;
  uint32_t lOuterIndex = cs.lIndex;
  cs.lIndex = lInstance;
  cs.laInstance[e.wRule] = lInstance;
  int16_t wStatus = v.plan.bFixedInstance
                        ? WalkChain<true>(run, wFirst, wIndent, lBlockEnd)
                        : WalkRules(run, wFirst, wIndent, lBlockEnd);
  cs.lIndex = lOuterIndex;
  --run.wDepth;
  if (run.rules.wFileOrder != wOrder) SetOrder(run, wOrder);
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
  if (!ListingWritten(run)) return STATUS_END;
  if (run.lOffset > run.params.lEnd) {
    EndWith(run, END_RANGE);
    return STATUS_END;
  }
  return STATUS_GO_ON;
}

template <uint32_t kSize>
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
  e.wShown = EntryShown(run, v.plan.wFlags, bZero, run.lOffset + n);
  e.bNumbered = lCount > 1;
  if (e.wShown >= SHOW_BEFORE_START) {
    NoteNotFinite(run, e, rule);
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
  if (e.bNames) e.sName = NameOf(run, e.wRule, rule);
  SinkListField(run.sink, e);
  return MoveOn(run, n);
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
  e.wShown = EntryShown(run, v.plan.wFlags, bZero, run.lOffset + 1);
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

// The most bytes an ASCIIZ field reads; false when the run has ended. A
// maximum not read yet is no limit.
bool AsciizMax(RunState& run, const Visit& v, uint32_t* lMax) {
  const Rule& rule = run.rules.raRule[v.e.wRule];
  *lMax = static_cast<uint32_t>(rule.lRecSize);
  if (v.plan.wFlags & FLAG_SIZE_EXPR)
    return Evaluate32(run, static_cast<uint32_t>(rule.lRecSize), v.e.wRule,
                      PLACE_MOST, lMax);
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
  e.wShown = EntryShown(run, v.plan.wFlags, bZero, e.lOffset + n);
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
    if (!NextFieldByte(run, lDone, &b)) return STATUS_END;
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
  if (v.plan.wFlags & FLAG_SIZE_EXPR) {
    if (!Evaluate32(run, static_cast<uint32_t>(rule.lRecSize), v.e.wRule,
                    PLACE_TARGET, &lTarget))
      return STATUS_END;
  } else if (v.plan.wFlags & FLAG_SIZE_REF) {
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

// LET: the value is computed and stored in the rule that holds it, then
// listed as a value of no bytes at the current offset, inside S .. L only;
// a hidden one hands the sink nothing, so it makes no .OFFSET line.
int16_t DoLet(RunState& run, Visit& v) {
  Entry& e = v.e;
  const Rule& rule = run.rules.raRule[e.wRule];
  uint16_t wOwner = static_cast<uint16_t>(rule.lRecSize);
  Number n;
  EvalResult got = Evaluate(run, static_cast<uint32_t>(rule.lLen), e.wRule,
                            PLACE_VALUE, &n);
  if (got == EVAL_NO_VALUE) FailNoValue(run, e.wRule);
  if (got != EVAL_VALUE) return STATUS_END;
  StoreLet(run, wOwner, n);
  if ((run.rules.raRule[wOwner].wFlags & FLAG_KEEP) && !KeepValue(run, wOwner, 0))
    return STATUS_END;
  bool bZero = n.uBits == 0;
  if (((v.plan.wFlags & FLAG_OMIT0) && bZero) || (v.plan.wFlags & FLAG_OMIT) ||
      run.lOffset < run.params.lStart)
    return STATUS_GO_ON;
  e.lOffset = run.lOffset;
  e.lInstance = 0;
  e.lSize = 0;
  e.bNumbered = 0;
  e.wShown = SHOW_LISTED;
  // The value's 8 bytes, then its sign.
  unsigned char* p = run.saPiece;
  memcpy(p, &n.uBits, 8);
  p[8] = n.bNegative;
  e.pValue = p;
  e.sName = e.bNames ? NameOfNumber(run, wOwner, n) : nullptr;
  SinkListField(run.sink, e);
  // It lies within the range (at S itself too): its line is kept.
  SinkAfterField(run.sink, run.lOffset, true);
  return ListingWritten(run) ? STATUS_GO_ON : STATUS_END;
}

// CHECK: where the condition is 0 the listing ends with its message.
int16_t DoCheck(RunState& run, Visit& v) {
  const RuleTable& t = run.rules;
  const Rule& rule = t.raRule[v.e.wRule];
  int holds = EvaluateCondition(run, static_cast<uint32_t>(rule.lLen), v.e.wRule,
                                PLACE_CONDITION, false);
  if (holds < 0) return STATUS_END;
  if (holds == 0) {
    Fail(run, "%s", t.saTextPool + t.laTextAt[rule.lRecSize]);
    return STATUS_END;
  }
  return STATUS_GO_ON;
}

// A status that left the rules of an IF or SWITCH: they are no block for
// the control commands, so it goes on as if those rules stood in the IF's
// place (the IF's own loop and chain take the 2 the branch's chain took).
int16_t ThroughBranch(int16_t wStatus) {
  return wStatus > 0 ? static_cast<int16_t>(wStatus + 2) : wStatus;
}

// The rules of a branch, from rule `wFirst`, within the enclosing block.
int16_t WalkBranch(RunState& run, uint16_t wFirst, uint16_t wIndent,
                   uint32_t lLimit) {
  if (run.wDepth >= run.rules.wRuleCount) {
    Fail(run, "(internal) Rule blocks nested too deeply");
    return STATUS_END;
  }
  ++run.wDepth;
  int16_t wStatus = WalkRules(run, wFirst, wIndent, lLimit);
  --run.wDepth;
  return wStatus == STATUS_END ? wStatus : ThroughBranch(wStatus);
}

// IF: its rules when the condition is not 0, else its ELSE's (if any).
int16_t DoIf(RunState& run, Visit& v, uint32_t lLimit) {
  const Rule& rule = run.rules.raRule[v.e.wRule];
  int holds = EvaluateCondition(run, static_cast<uint32_t>(rule.lLen), v.e.wRule,
                                PLACE_CONDITION, false);
  if (holds < 0) return STATUS_END;
  if (holds) return WalkBranch(run, static_cast<uint16_t>(v.e.wRule + 1), v.e.wIndent, lLimit);
  if (rule.lRecSize == SIZE_NONE) return STATUS_GO_ON;
  return WalkBranch(run, static_cast<uint16_t>(rule.lRecSize + 1), v.e.wIndent, lLimit);
}

// SWITCH: the first CASE that names the selector's value, else DEFAULT.
int16_t DoSwitch(RunState& run, Visit& v, uint32_t lLimit) {
  const RuleTable& t = run.rules;
  uint16_t wIndex = v.e.wRule;
  Number n;
  EvalResult got = Evaluate(run, static_cast<uint32_t>(t.raRule[wIndex].lLen),
                            wIndex, PLACE_SELECTOR, &n);
  if (got == EVAL_NO_VALUE) FailNoValue(run, wIndex);
  if (got != EVAL_VALUE) return STATUS_END;
  uint16_t wChosen = kNoRule;
  uint32_t steps = 0;
  for (uint32_t c = wIndex + 1u; c < t.wRuleCount && steps < t.wRuleCount;
       c = t.raRule[c].wNext, ++steps) {
    const Rule& part = t.raRule[c];
    if (part.wType == TYPE_DEFAULT) {
      if (wChosen == kNoRule) wChosen = static_cast<uint16_t>(c);
      continue;
    }
    if (part.wType != TYPE_CASE) {
      Fail(run, "(internal) Illegal rule type %d", part.wType);
      return STATUS_END;
    }
    const ExprOp* code = t.aExprCode + t.laExprAt[part.lLen];
    uint32_t k = t.laExprAt[part.lLen + 1] - t.laExprAt[part.lLen];
    bool bMatch = false;
    for (uint32_t i = 0; i < k && !bMatch; ++i)
      bMatch = code[i].bNegative == n.bNegative && code[i].uValue == n.uBits;
    if (bMatch) {
      wChosen = static_cast<uint16_t>(c);
      break;
    }
    if (part.wNext <= c) break;
  }
  if (wChosen == kNoRule) return STATUS_GO_ON;
  // A CASE or DEFAULT without rules ends right after itself.
  if (static_cast<uint32_t>(t.raRule[wChosen].lRecSize) <= wChosen + 1u)
    return STATUS_GO_ON;
  return WalkBranch(run, static_cast<uint16_t>(wChosen + 1), v.e.wIndent, lLimit);
}

// A rule whose code is no type: reported when it is reached.
int16_t IllegalRuleType(RunState& run, uint16_t wType) {
  Fail(run, "(internal) Illegal rule type %d", wType);
  return STATUS_END;
}

int16_t DoRule(RunState& run, Visit& v, uint32_t lInstance,
               uint32_t lCount) {
  // A code that is no type in this file is checked here, before the
  // switches over the types: one over the first types, one over those of
  // version 1.
  if (run.rules.raRule[v.e.wRule].info.kind == KIND_INVALID)
    return IllegalRuleType(run, v.e.wType);
  if (TypeInfoOf(v.e.wType).kind != KIND_INVALID) switch (static_cast<RuleTypeCode>(v.e.wType)) {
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
  // The codes of version 1 (valid only in a file of version 1).
  switch (static_cast<RuleTypeCodeV1>(v.e.wType)) {
    case TYPE_ORDER: return DoOrder(run, v.e.wRule);
    case TYPE_AT: return DoAt(run, v.plan, v.e, lInstance, lCount);
    case TYPE_BITS: case TYPE_CODE: case TYPE_OCTAL: case TYPE_DECIMAL:
    case TYPE_VLQ: case TYPE_LEB128: case TYPE_SLEB128: case TYPE_UTF8:
    case TYPE_UTF16LE: case TYPE_UTF16BE:
      return DoModernField(run, v.plan, v.e, lInstance, lCount);
    case TYPE_LET: return DoLet(run, v);
    case TYPE_CHECK: return DoCheck(run, v);
    // IF and SWITCH run from the instance loop, which knows the block's
    // end; ELSE, CASE and DEFAULT are reached only through them.
    case TYPE_IF: case TYPE_ELSE: case TYPE_SWITCH: case TYPE_CASE:
    case TYPE_DEFAULT:
      break;
  }
  return IllegalRuleType(run, v.e.wType);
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
  // WHILE (expression), of a version-1 file only: a reference without a
  // value lets it hold.
  if (w.wOp == OP_EXPR && run.rules.wVersion == kFormatVersion1)
    return EvaluateCondition(run, static_cast<uint32_t>(w.lOp1), wIndex,
                             PLACE_WHILE, true);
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
  // Expressions read the rule's count, size and values (COUNT, SIZEOF,
  // LABEL[i]); IF and SWITCH walk their chosen rules.
  bool bComputed = v.plan.bComputed;
  bool bBranch = info.kind == KIND_BRANCH;
  bool bComputing = bBranch || wType == TYPE_LET || wType == TYPE_CHECK;
  if (bComputed) ComputeVisit(run, wIndex);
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
    uint32_t lFrom = run.lOffset;
    if (bComputing && PassAtEnd(run)) return STATUS_END;
    if (bBranch) {
      wStatus = wType == TYPE_IF ? DoIf(run, v, lLimit) : DoSwitch(run, v, lLimit);
    } else {
      wStatus = DoRule(run, v, lInstance, lCount);
    }
    if (bComputed && wStatus != STATUS_END) {
      uint16_t wFlags = v.plan.wFlags;
      if (wFlags & FLAG_MEASURE) ComputeInstance(run, wIndex, lInstance, run.lOffset - lFrom);
      if ((wFlags & FLAG_KEEP) && info.kind == KIND_FIELD &&
          !KeepValue(run, wIndex, lInstance))
        wStatus = STATUS_END;
    }
    // After an instance of a steady HEX rule, the bytes up to the last
    // instance that cannot meet an end go in one step.
    if (wStatus == STATUS_GO_ON && (bSteady || (v.plan.iStopByte >= 0 && !bComputed)) &&
        wType == TYPE_HEX && run.sink.pCover == nullptr)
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
    if (!BeginVisit(run, wIndex, run.lOffset > run.params.lStart))
      return STATUS_END;
    const RulePlan& plan = run.rules.aPlan[wIndex];
    // A field's entry is filled in anew for each instance, so the rule's
    // own serves (a BITS field's too); a block's must outlast the visits
    // of its members, which a crafted table can make visits of the same
    // block.
    Entry block;
    Entry& e = kFields || plan.iLoop <= LOOP_ANY_FIELD
                   ? run.aEntry[wIndex]
                   : (block = run.aEntry[wIndex]);
    e.wIndent = wIndent;
    Visit v{plan, e};
    if (kFields || plan.iLoop == LOOP_FIELD)
      wStatus = FieldLoop(run, v, lLimit);
    else if (plan.iLoop == LOOP_ONE_BITS)
      wStatus = OneBits(run, plan, e, lLimit);
    else if (plan.iLoop == LOOP_BITS)
      wStatus = BitsLoop(run, plan, e, lLimit);
    else if (plan.iLoop == LOOP_BLOCK)
      wStatus = FixedLoop<false>(run, v, lLimit);
    else
      wStatus = InstanceLoop(run, v, lLimit);
    if (wStatus == STATUS_END) return STATUS_END;
    SinkEndRule(run.sink, wIndex, VisitListed(run, wIndex, plan));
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
    e.bBit = e.bNoNumber = 0;
    // A BITS field's bits, the same for every instance.
    bool bBits = rule.wType == TYPE_BITS && rule.lRecSize >= 1 && rule.lRecSize <= 64;
    e.bBits = bBits ? static_cast<uint8_t>(rule.lRecSize) : 0;
    // A LET that sets a label again has the names of the LET that defined it.
    uint16_t wNamed = rule.wType == TYPE_LET ? static_cast<uint16_t>(rule.lRecSize) : i;
    e.bNames = run.rules.waNameCount[wNamed] != 0;
    e.bContinues = e.bTerminated = 0;
    e.sName = nullptr;
    e.pText = nullptr;
  }
}

int16_t FieldDone(RunState& run, uint32_t n) { return MoveOn(run, n); }

Shown ShownAt(const RunState& run, uint16_t wFlags, uint32_t lFrom, uint32_t n,
              bool bZero) {
  return EntryShown(run, wFlags, bZero, lFrom + n);
}

int16_t WalkRules(RunState& run, uint16_t wIndex, uint16_t wIndent,
                  uint32_t lLimit) {
  return WalkChain<false>(run, wIndex, wIndent, lLimit);
}

}  // namespace vexlor
