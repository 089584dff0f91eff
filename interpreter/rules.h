// The loaded rule file: the rule table, the WHILE table and the state of
// each rule's value, and a version-1 file's expressions, texts and names.
// Fixed arrays indexed by rule number, as many as a version-1 file may hold;
// kRuleTable never names a rule.
#ifndef VEXLOR_INTERPRETER_RULES_H_
#define VEXLOR_INTERPRETER_RULES_H_

#include <cstdint>
#include <cstring>

#include "format/rule_format.h"

namespace vexlor {

struct Rule {
  uint16_t wType;            // RuleTypeCode
  char sLabel[kLabelField];  // zero-terminated
  uint16_t wFlags;           // FLAG_* bits
  int32_t lLen;              // instance count, or a reference (FLAG_LEN_REF)
  int32_t lRecSize;  // the record-size field: a block's size, an ASCIIZ
                     // field's most bytes, a SEEK's target, an UNDEFINE's
                     // target; a reference with FLAG_SIZE_REF
  // After loading: RecSize in the first four bytes. When the rule runs: the
  // field's bytes from the first one on, in the machine's byte order (an
  // ASCIIZ field: the bytes it read, as an unsigned 32-bit number).
  alignas(8) unsigned char uValue[8];
  uint16_t wNext;  // next rule on the same level; >= wRuleCount ends a chain
  TypeInfo info;   // the type's row of the type table, taken at loading
};

struct While {
  uint16_t wOp;    // WhileOpCode; OP_NONE: no criterion
  uint16_t wRef1;  // nonzero: lOp1 is a rule reference
  uint16_t wRef2;  // nonzero: lOp2 is a rule reference
  int32_t lOp1;    // the operands' 32 bits, compared as signed numbers
  int32_t lOp2;
  int64_t qOp1;    // the operands as written, for an exact comparison
  int64_t qOp2;
  bool bExact;     // an operand is a value of a newer type or .PEEK: the
                   // comparison is exact instead of signed 32-bit
};

/// States of a rule's value in waDefined.
constexpr uint16_t VALUE_UNDEFINED = 0;
constexpr uint16_t VALUE_DEFINED = 1;
constexpr uint16_t VALUE_NOT_FINITE = 2;  // a float listed as INF or NAN
constexpr uint16_t VALUE_NO_NUMBER = 3;   // OCTAL, DECIMAL: text without a
                                          // number

/// Rules the tables hold: the most a file of any version may have.
constexpr int kRuleTable = kMaxRulesV1;

/// The walk's "no rule at all".
constexpr uint16_t kNoRule = kRuleTable;

/// A name of a value (NAMES), as loaded: sorted by rule, then value.
struct ValueName {
  uint16_t wRule;
  bool bNegative;   // the value is below zero (uValue in two's complement)
  uint64_t uValue;
  const char* sName;  // zero-terminated, in the text pool
};

/// Which instance loop a rule's visit takes (RulePlan::iLoop). The kinds
/// up to LOOP_ANY_FIELD fill in the rule's own entry for each instance.
enum VisitLoop : uint8_t {
  LOOP_FIELD,      // a field of a fixed count without WHILE (FieldLoop)
  LOOP_ONE_BITS,   // a BITS field of one instance without WHILE (OneBits)
  LOOP_BITS,       // another BITS field of a fixed count without WHILE
                   // (BitsLoop)
  LOOP_ANY_FIELD,  // any other field of bField (the general loop)
  LOOP_BLOCK,      // a block of a fixed count without WHILE (FixedLoop)
  LOOP_ANY,        // anything else (the general loop)
};

/// What the walk needs to know of a rule on every visit, worked out once
/// when the rules are loaded.
struct RulePlan {
  uint32_t lSize;      // bytes of one instance of a field; 0 otherwise
  uint32_t lCount;     // the instance count when it is a number
  uint16_t wFlags;     // the rule's flags
  bool bField;         // a data rule of a valid type
  bool bBlock;         // a block
  bool bFixedCount;    // the count is a number, not a reference
  bool bWhile;         // the rule has a WHILE criterion
  bool bSelfCount;     // the count refers to the rule's own value
  // A data rule whose count and WHILE operands cannot change during one of
  // its visits: numbers, or references to other rules (a field's visit
  // reads only the field itself). Not its own value, .OFFSET or .PEEK.
  bool bSteady;
  // A HEX rule whose only criterion is WHILE (.PEEK != b) and whose count
  // is steady: b (0 to 255), else -1. Its bytes up to the next b hold the
  // criterion, so they may go in one step as a steady rule's do.
  int16_t iStopByte;
  bool bNamed;         // a block with a label (not "..")
  // A block whose members are fields of fixed counts without WHILE and
  // whose size (if any) holds them: each instance reads lInstanceBytes.
  bool bFixedInstance;
  // A BITS field of a fixed count without WHILE: its instances go the bit
  // fields' own loop.
  bool bBitsLoop;
  uint8_t iLoop;  // VisitLoop, from the flags above (PlanLoop)
  uint32_t lInstanceBytes;
  // Version 1: the rule takes part in expressions (an expression count,
  // size or target, FLAG_KEEP, FLAG_MEASURE, the head of a log, a
  // computing rule): it takes the general path.
  bool bComputed;
  // A number field of 1, 2, 4 or 8 bytes without (OMIT) or (OMIT0): its
  // listed values can go to the sink as a run (ListRun).
  bool bValueRun;
  // An unnamed block of fixed instances whose one member is such a field,
  // once an instance: its instances can go as a run of visits.
  bool bRunBlock;
  // An unnamed block of a fixed count, without WHILE or size, whose one
  // member is a BITS field of 1 to 64 bits (bBitsLoop, once an instance,
  // without omit marks or names): its instances can go as a run of visits
  // too, the values taken bit by bit.
  bool bBitRunBlock;
};

/// The tables as loaded, plus the values' states the walk keeps in them.
struct RuleTable {
  Rule raRule[kRuleTable];
  While raWhile[kRuleTable];
  RulePlan aPlan[kRuleTable];
  uint16_t waDefined[kRuleTable];
  uint16_t wRuleCount;
  int wFileOrder;   // the byte order in force: ORDER_LSB or ORDER_MSB, never
                    // ORDER_HOST; ORDER rules change it as the walk goes
  int wStartOrder;  // the order each pass starts in (the file's order)
  unsigned wVersion;  // kFormatVersion or kFormatVersion1
  bool bOrderRules;   // the file has ORDER rules
  // Version 1 with expressions or with rules that stop at the end of the
  // file before a pass reads (LET, CHECK, IF, SWITCH, AT): each pass
  // keeps its number for .INDEX and whether it began there (BeginPass).
  bool bPassState;
  // Version 1: the expression programs, the texts and the names.
  ExprOp aExprCode[kMaxExprCode];
  uint32_t laExprAt[kMaxExpressions + 1];  // program i: [laExprAt[i], [i+1])
  uint32_t nExprs;
  char saTextPool[kTextPool + kMaxTexts];  // each text zero-terminated
  uint32_t laTextAt[kMaxTexts];
  uint32_t nTexts;
  ValueName aName[kMaxNames];
  uint32_t nNames;
  // Each rule's names: aName[waNameFirst[r] .. + waNameCount[r]). Beside
  // the plans, not in them: a plan stays small for the walk's short ways.
  uint16_t waNameFirst[kRuleTable];
  uint16_t waNameCount[kRuleTable];
};

/// The rule's record-size field as a signed 32-bit number.
inline int32_t RuleRecSize(const Rule& rule) { return rule.lRecSize; }

/// The low 16 bits of a 32-bit field that holds a rule reference.
inline uint16_t RefIndex(int32_t ref) { return static_cast<uint16_t>(ref); }

/// Bytes one instance of a data rule of type `wType` reads (0 for other
/// rules, and for ASCIIZ, which reads up to its terminator).
inline uint32_t FieldSize(uint16_t wType) { return TypeInfoOf(wType).size; }

/// Whether an operand of rule `wIndex` (a reference when `bRef`, to
/// `lRef`) keeps its value while that rule's visit reads its own instances.
inline bool SteadyRef(uint16_t wIndex, bool bRef,
                      int32_t lRef) {
  if (!bRef) return true;
  uint16_t wRef = RefIndex(lRef);
  return wRef != wIndex && wRef != RefIndex(REF_OFFSET) &&
         wRef != RefIndex(REF_PEEK);
}

/// Whether a value of type `wType` is a number of 1, 2, 4 or 8 bytes that
/// a run of values can take (ValueRun).
inline bool IsRunType(uint16_t wType) {
  switch (wType) {
    case TYPE_TINY: case TYPE_SHORT: case TYPE_LONG: case TYPE_XTINY:
    case TYPE_XSHORT: case TYPE_XLONG: case TYPE_SFLOAT: case TYPE_DFLOAT:
    case TYPE_UTINY: case TYPE_USHORT: case TYPE_ULONG: case TYPE_QUAD:
    case TYPE_UQUAD: case TYPE_XQUAD:
      return true;
  }
  return false;
}

/// The plan of rule `wIndex` of `t`, from its rule and WHILE lines.
inline RulePlan PlanRule(const RuleTable& t, uint16_t wIndex) {
  const Rule& rule = t.raRule[wIndex];
  RulePlan p;
  p.lSize = FieldSize(rule.wType);
  p.lCount = static_cast<uint32_t>(rule.lLen);
  p.wFlags = rule.wFlags;
  // HEX bytes are gathered into lines by the general instance loop.
  p.bField = p.lSize != 0 && rule.wType != TYPE_HEX;
  p.bBlock = rule.wType == TYPE_BLOCK;
  p.bFixedCount = !(rule.wFlags & FLAG_LEN_REF);
  p.bWhile = t.raWhile[wIndex].wOp != OP_NONE;
  p.bSelfCount = !p.bFixedCount && RefIndex(rule.lLen) == wIndex;
  p.bNamed = strcmp(rule.sLabel, "..") != 0;
  // A count or criterion that is an expression may read anything: it is
  // evaluated for every instance.
  bool bExpression = (rule.wFlags & (FLAG_LEN_EXPR | FLAG_SIZE_EXPR)) != 0 ||
                     t.raWhile[wIndex].wOp == OP_EXPR;
  p.bSteady = p.lSize != 0 && !bExpression &&
              SteadyRef(wIndex, !p.bFixedCount, rule.lLen);
  const While& w = t.raWhile[wIndex];
  if (w.wOp != OP_NONE)
    p.bSteady = p.bSteady && SteadyRef(wIndex, w.wRef1 != 0, w.lOp1) &&
                SteadyRef(wIndex, w.wRef2 != 0, w.lOp2);
  p.iStopByte = -1;
  if (rule.wType == TYPE_HEX && w.wOp == OP_EXPR &&
      !(rule.wFlags & (FLAG_LEN_EXPR | FLAG_SIZE_EXPR)) &&
      SteadyRef(wIndex, !p.bFixedCount, rule.lLen) && w.lOp1 >= 0 &&
      static_cast<uint32_t>(w.lOp1) < t.nExprs) {
    const ExprOp* x = t.aExprCode + t.laExprAt[w.lOp1];
    uint32_t n = t.laExprAt[w.lOp1 + 1] - t.laExprAt[w.lOp1];
    auto peek = [](const ExprOp& o) {
      return o.op == EX_REF && o.ref == RefIndex(REF_PEEK);
    };
    auto byte = [](const ExprOp& o) {
      return o.op == EX_CONST && !o.bNegative && o.uValue <= 0xFF;
    };
    if (n == 3 && x[2].op == EX_NE && peek(x[0]) && byte(x[1]))
      p.iStopByte = static_cast<int16_t>(x[1].uValue);
    else if (n == 3 && x[2].op == EX_NE && byte(x[0]) && peek(x[1]))
      p.iStopByte = static_cast<int16_t>(x[0].uValue);
  }
  p.bFixedInstance = false;
  // Bits outside 1 to 64 (a crafted file) are the general loop's error.
  p.bBitsLoop = rule.wType == TYPE_BITS && rule.info.kind == KIND_FIELD &&
                p.bFixedCount && !p.bWhile && rule.lRecSize >= 1 &&
                rule.lRecSize <= 64;
  p.lInstanceBytes = 0;
  p.bComputed = false;
  p.bValueRun = IsRunType(rule.wType) && !bExpression &&
                !(rule.wFlags & (FLAG_OMIT | FLAG_OMIT0));
  p.bRunBlock = false;
  p.bBitRunBlock = false;
  p.iLoop = LOOP_ANY;
  return p;
}

/// The loop of rule `wIndex`'s visits, once its plan is complete.
inline void PlanLoop(RuleTable& t, uint16_t wIndex) {
  RulePlan& p = t.aPlan[wIndex];
  bool bFixed = p.bFixedCount && !p.bWhile;
  p.iLoop = bFixed && p.bField                  ? LOOP_FIELD
            : p.bBitsLoop && p.lCount == 1      ? LOOP_ONE_BITS
            : p.bBitsLoop                       ? LOOP_BITS
            : p.bField                          ? LOOP_ANY_FIELD
            : bFixed && p.bBlock && !p.bComputed ? LOOP_BLOCK
                                                : LOOP_ANY;
}

/// Whether the block at `wIndex` always reads the same bytes per instance,
/// and how many; needs the plans of its members.
inline void PlanFixedInstance(RuleTable& t, uint16_t wIndex) {
  RulePlan& p = t.aPlan[wIndex];
  const Rule& rule = t.raRule[wIndex];
  if (!p.bBlock || (rule.wFlags & (FLAG_SIZE_REF | FLAG_SIZE_EXPR)) ||
      p.bComputed)
    return;
  uint64_t bytes = 0;
  uint32_t m = wIndex + 1u;
  for (; m < t.wRuleCount; m = t.raRule[m].wNext) {
    const RulePlan& q = t.aPlan[m];
    if (!q.bField || !q.bFixedCount || q.bWhile) return;
    bytes += uint64_t{q.lCount} * q.lSize;
    if (bytes > 0xFFFFFFFFu) return;
    // Members follow one another forward; anything else is no plain chain.
    if (t.raRule[m].wNext <= m && t.raRule[m].wNext < t.wRuleCount) return;
  }
  int32_t size = RuleRecSize(rule);
  if (bytes == 0 || m == wIndex + 1u ||
      (size != SIZE_NONE && (size < 0 || static_cast<uint32_t>(size) < bytes)))
    return;
  p.bFixedInstance = true;
  p.lInstanceBytes = static_cast<uint32_t>(bytes);
  uint16_t wOnly = static_cast<uint16_t>(wIndex + 1);
  p.bRunBlock = !p.bNamed && t.aPlan[wOnly].bValueRun &&
                t.aPlan[wOnly].lCount == 1 &&
                t.raRule[wOnly].wNext >= t.wRuleCount;
}

/// Whether the block at `wIndex` is a bBitRunBlock; needs the plans of its
/// member, names and computed rules included.
inline void PlanBitRunBlock(RuleTable& t, uint16_t wIndex) {
  RulePlan& p = t.aPlan[wIndex];
  const Rule& rule = t.raRule[wIndex];
  uint32_t m = wIndex + 1u;
  if (!p.bBlock || p.bNamed || !p.bFixedCount || p.bWhile || p.bComputed ||
      (rule.wFlags & (FLAG_SIZE_REF | FLAG_SIZE_EXPR)) ||
      RuleRecSize(rule) != SIZE_NONE || m >= t.wRuleCount)
    return;
  const RulePlan& q = t.aPlan[m];
  const Rule& member = t.raRule[m];
  p.bBitRunBlock = q.bBitsLoop && !q.bComputed && q.lCount == 1 &&
                   !(member.wFlags & (FLAG_OMIT | FLAG_OMIT0)) &&
                   member.lRecSize >= 1 && member.lRecSize <= 64 &&
                   t.waNameCount[m] == 0 && member.wNext >= t.wRuleCount;
}

}  // namespace vexlor

#endif  // VEXLOR_INTERPRETER_RULES_H_
