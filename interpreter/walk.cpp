#include "interpreter/walk.h"

#include "interpreter/fatal.h"
#include "interpreter/listing.h"
#include "interpreter/program.h"
#include "interpreter/rules.h"
#include "interpreter/values.h"

namespace vexlor {

uint16_t wLastRule = 0;
uint16_t wMatched = 0;

namespace {

// Statuses of the control rules. A positive status loses one level in the
// instance loop that receives it and one when its chain returns, so every
// block it leaves costs 2.
constexpr int16_t STATUS_GO_ON = 0;
constexpr int16_t STATUS_RETURN = -1;
constexpr int16_t STATUS_NEXT = 3;
constexpr int16_t STATUS_BREAK = 4;
constexpr int16_t STATUS_RESCIND = 6;

// Member walks in progress. A block's members follow it in the table, so a
// legitimate table nests fewer levels than it has rules; a deeper walk means
// a crafted chain that leads back into its own block.
uint16_t wDepth = 0;

bool IsControl(uint16_t wType) { return wType >= TYPE_FIRST_CONTROL; }

int16_t DoBlock(uint16_t wIndex, uint16_t wIndent, uint32_t lInstance) {
  // The last rule of the table has no members: one empty instance changes
  // nothing, a second is a block instance without progress.
  if (wIndex + 1 >= wRuleCount && lInstance > 0) Fatal("No rule(s) match");
  if (wDepth >= wRuleCount) Fatal("(internal) Rule blocks nested too deeply");
  uint16_t wMembers = ListBlock(wIndex, wIndent, lInstance);
  const Rule& rule = raRule[wIndex];
  int32_t lSize = RuleRecSize(wIndex);
  if ((rule.wFlags & FLAG_SIZE_REF) &&
      RuleValue(RefIndex(lSize), &lSize) == VALUE_UNDEFINED)
    lSize = SIZE_NONE;
  uint32_t lBlockEnd = static_cast<uint32_t>(lSize);
  // A size that reaches past the last 32-bit offset ends with the offsets,
  // instead of wrapping round to an end behind the block's start.
  if (lSize >= 0 && lBlockEnd > 0xFFFFFFFFu - lOffset)
    lBlockEnd = 0xFFFFFFFFu;
  else if (lSize != SIZE_NONE)
    lBlockEnd += lOffset;
  ++wDepth;
  int16_t wStatus = WalkRules(static_cast<uint16_t>(wIndex + 1), wMembers,
                              lBlockEnd);
  --wDepth;
  return wStatus;
}

int16_t DoField(uint16_t wIndex, uint16_t wIndent, uint32_t lInstance) {
  bool bZero;
  uint32_t n = ReadField(wIndex, &bZero);
  ListField(wIndex, wIndent, lInstance, bZero, lOffset + n <= lStart);
  lOffset += n;
  AfterField();
  if (lOffset > lEnd) EndListing();
  return STATUS_GO_ON;
}

int16_t DoUndefine(uint16_t wIndex) {
  uint16_t wTarget = RefIndex(RuleRecSize(wIndex));
  // UNDEFINE .OFFSET has nothing to forget; any other index outside the
  // table is a crafted file.
  if (wTarget == RefIndex(REF_OFFSET)) return STATUS_GO_ON;
  if (wTarget >= wRuleCount)
    Fatal("(internal) Invalid indirect index: %u", wTarget);
  waDefined[wTarget] = VALUE_UNDEFINED;
  return STATUS_GO_ON;
}

bool Operand(uint16_t wRef, int32_t lOp, int32_t* lValue) {
  if (wRef == 0) {
    *lValue = lOp;
    return true;
  }
  return RuleValue(RefIndex(lOp), lValue) != VALUE_UNDEFINED;
}

}  // namespace

int TestWhile(uint16_t wIndex) {
  const While& w = raWhile[wIndex];
  if (w.wOp == OP_NONE) return 1;
  int32_t L, R;
  // An operand whose value is undefined lets the criterion hold.
  if (!Operand(w.wRef1, w.lOp1, &L)) return 1;
  if (!Operand(w.wRef2, w.lOp2, &R)) return 1;
  switch (w.wOp) {
    case OP_EQ: return L == R;
    case OP_NE: return L != R;
    case OP_GT: return L > R;
    case OP_GE: return L >= R;
    case OP_LT: return L < R;
    case OP_LE: return L <= R;
  }
  Fatal("(internal) Illegal WHILE operator: %u", w.wOp);
}

int16_t DoRule(uint16_t wIndex, uint16_t wIndent, uint32_t lInstance) {
  uint16_t wType = raRule[wIndex].wType;
  switch (static_cast<RuleTypeCode>(wType)) {
    case TYPE_RECORD: return DoBlock(wIndex, wIndent, lInstance);
    case TYPE_ASCII: case TYPE_TINY: case TYPE_SHORT: case TYPE_LONG:
    case TYPE_XTINY: case TYPE_XSHORT: case TYPE_XLONG: case TYPE_SFLOAT:
    case TYPE_DFLOAT:
      return DoField(wIndex, wIndent, lInstance);
    case TYPE_UNDEFINE: return DoUndefine(wIndex);
    case TYPE_RETURN: return STATUS_RETURN;
    case TYPE_NEXT: return STATUS_NEXT;
    case TYPE_EXIT: EndListing();
    case TYPE_BREAK: return STATUS_BREAK;
    case TYPE_RESCIND: return STATUS_RESCIND;
    // Types this walk does not run yet: reported as not valid.
    case TYPE_UTINY: case TYPE_USHORT: case TYPE_ULONG: case TYPE_QUAD:
    case TYPE_UQUAD: case TYPE_XQUAD: case TYPE_HEX: case TYPE_ASCIIZ:
    case TYPE_SEEK:
      break;
  }
  Fatal("(internal) Illegal rule type %d", wType);
}

int16_t WalkRules(uint16_t wIndex, uint16_t wIndent, uint32_t lLimit) {
  // The keyboard interrupt arrives as a signal whenever it is pressed, so
  // there is no keyboard to poll here.
  ClearSysError();
  int16_t wStatus = STATUS_GO_ON;
  while (wIndex < wRuleCount) {
    // A step back starts a new pass or block instance; since the last one,
    // some data rule must have started, or the walk makes no progress.
    if (wIndex <= wLastRule) {
      if (wMatched == kNoRule) Fatal("No rule(s) match");
      wMatched = kNoRule;
    }
    wLastRule = wIndex;
    BeginRule();
    waDefined[wIndex] = VALUE_UNDEFINED;
    uint16_t wType = raRule[wIndex].wType;
    bool bControl = IsControl(wType);
    bool bData = wType >= TYPE_ASCII && !bControl;
    for (uint32_t lInstance = 0; wStatus == STATUS_GO_ON; ++lInstance) {
      if (lInstance >= InstanceCount(wIndex)) break;
      if (lOffset >= lLimit && !bControl) break;
      if (!TestWhile(wIndex)) break;
      if (bData) wMatched = wIndex;
      wStatus = DoRule(wIndex, wIndent, lInstance);
      if (wStatus > 0) --wStatus;
      // A second UNDEFINE of the same target changes nothing: running up to
      // four billion of them would only stall the listing.
      if (wType == TYPE_UNDEFINE) break;
    }
    EndRule(wIndex);
    if (wStatus > 0) --wStatus;
    wIndex = raRule[wIndex].wNext;
    if (wStatus != STATUS_GO_ON) return wStatus;
  }
  return STATUS_GO_ON;
}

}  // namespace vexlor
