#include "interpreter/expressions.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "interpreter/run.h"

namespace vexlor {
namespace {

// Values are held as 128-bit integers while a program runs, so that every
// operation of two values in -2^63 .. 2^64-1 is exact; each result is then
// checked against that range.
using Wide = __int128;
constexpr Wide kLowest = -(Wide{1} << 63);
constexpr Wide kHighest = (Wide{1} << 64) - 1;

Wide ToWide(Number n) {
  return n.bNegative ? Wide{static_cast<int64_t>(n.uBits)} : Wide{n.uBits};
}

Number ToNumber(Wide v) {
  return {v < 0, static_cast<uint64_t>(v)};
}

const char* const kPlaceName[] = {"count",  "size",      "target",   "most bytes",
                                  "WHILE",  "condition", "selector", "value"};

// The command a rule without label is named by in a message.
const char* CommandName(uint16_t wType) {
  switch (wType) {
    case TYPE_IF: return "IF";
    case TYPE_CHECK: return "CHECK";
    case TYPE_SWITCH: return "SWITCH";
    case TYPE_SEEK: return "SEEK";
    case TYPE_AT: return "AT";
    case TYPE_BLOCK: return "BEGIN/REPEAT";
  }
  return "rule";
}

// The evaluation of one program: its rule and place for the messages.
struct Machine {
  RunState& run;
  uint16_t wRule;
  ExprPlace place;
};

bool Fits(Machine& m, Wide v) {
  if (v >= kLowest && v <= kHighest) return true;
  Fail(m.run, "Value of %s does not fit in 64 bits", RuleName(m.run, m.wRule));
  return false;
}

EvalResult Missing(Machine& m, uint16_t wRef, uint8_t kind) {
  m.run.compute.wMissing = wRef;
  m.run.compute.bMissingKind = kind;
  return EVAL_NO_VALUE;
}

// The value of reference `wRef`: its value as it is shown (the X and U
// types unsigned, TINY, SHORT, LONG and ASCII signed, a float cut toward
// zero), .OFFSET or .PEEK.
EvalResult Reference(Machine& m, uint16_t wRef, Wide* v) {
  RunState& run = m.run;
  if (wRef == RefIndex(REF_OFFSET)) {
    *v = run.lOffset;
    return EVAL_VALUE;
  }
  if (wRef == RefIndex(REF_PEEK)) {
    uint8_t b = 0;
    if (!PeekByte(run, &b)) {
      return run.end.kind ? EVAL_ERROR : Missing(m, wRef, EX_REF);
    }
    *v = b;
    return EVAL_VALUE;
  }
  if (wRef >= run.rules.wRuleCount) {
    Fail(run, "(internal) Invalid indirect index: %u", wRef);
    return EVAL_ERROR;
  }
  const Rule& rule = run.rules.raRule[wRef];
  uint16_t wState = run.rules.waDefined[wRef];
  if (wState == VALUE_UNDEFINED) return Missing(m, wRef, EX_REF);
  switch (rule.info.number) {
    case NUM_FLOAT: {
      double f = FloatField(rule);
      double t = std::trunc(f);
      // Below 2^64 and from -2^63 up: the range of exact values.
      if (wState == VALUE_NOT_FINITE || !(t >= -9223372036854775808.0 &&
                                          t < 18446744073709551616.0)) {
        Fail(run, "Floating point conversion failed for %g", f);
        return EVAL_ERROR;
      }
      *v = t < 0 ? Wide{static_cast<int64_t>(t)} : Wide{static_cast<uint64_t>(t)};
      return EVAL_VALUE;
    }
    case NUM_EXACT:
      *v = ToWide(LetValue(run, wRef));
      return EVAL_VALUE;
    case NUM_NONE:
      Fail(run, "(internal) Invalid indirect type: %u", rule.wType);
      return EVAL_ERROR;
    case NUM_SIGNED: case NUM_UNSIGNED: case NUM_QUAD: case NUM_UQUAD:
    case NUM_LENGTH:
      break;
  }
  Number n;
  uint16_t wGot = RuleNumber(run, wRef, &n);
  if (wGot == VALUE_ERROR) return EVAL_ERROR;
  if (wGot == VALUE_UNDEFINED) return Missing(m, wRef, EX_REF);
  // The first types' values as they are shown: the X types unsigned.
  if (rule.info.number == NUM_SIGNED) n = ShownNumber(rule);
  *v = ToWide(n);
  return EVAL_VALUE;
}

// LABEL[i]...: the kept value of rule `wRef` whose indexed levels (`mask`)
// have the instance numbers `index` (outermost first).
EvalResult Item(Machine& m, uint16_t wRef, uint64_t mask, const Wide* index,
                Wide* v) {
  ComputeState& cs = m.run.compute;
  uint16_t wLog = wRef < m.run.rules.wRuleCount ? cs.waLog[wRef] : kNoLog;
  if (wLog == kNoLog) return Missing(m, wRef, EX_ITEM);
  const KeptLog& log = cs.aLog[wLog];
  // Each indexed level's key: the indices come outermost (highest level)
  // first.
  uint32_t want[kKeptLevels];
  bool used[kKeptLevels] = {};
  int k = __builtin_popcountll(mask);
  int next = 0;
  for (int d = 63; d >= 0; --d) {
    if (!(mask >> d & 1)) continue;
    Wide i = index[next++];
    int slot = -1;
    for (int j = 0; j < log.nLevels; ++j)
      if (log.baLevel[j] == d) slot = j;
    if (slot < 0 || i < 0 || i > 0xFFFFFFFF) return Missing(m, wRef, EX_ITEM);
    want[slot] = static_cast<uint32_t>(i);
    used[slot] = true;
  }
  (void)k;
  // The latest entry with those instance numbers.
  for (uint32_t e = log.nEntries; e-- > 0;) {
    const KeptEntry& entry = log.pEntries[e];
    bool match = true;
    for (int j = 0; j < log.nLevels && match; ++j)
      match = !used[j] || entry.laKey[j] == want[j];
    if (match) {
      *v = ToWide({entry.bNegative, entry.uBits});
      return EVAL_VALUE;
    }
  }
  return Missing(m, wRef, EX_ITEM);
}

}  // namespace

const char* RuleName(const RunState& run, uint16_t wRule) {
  if (wRule >= run.rules.wRuleCount) return "rule";
  const Rule& rule = run.rules.raRule[wRule];
  if (rule.sLabel[0] == '.' && (rule.sLabel[1] == '\0' || rule.sLabel[1] == '.'))
    return CommandName(rule.wType);
  return rule.sLabel;
}

EvalResult EvaluateProgram(RunState& run, const ExprOp* code, uint32_t n,
                           uint16_t wRule, ExprPlace place, Number* value) {
  Machine m{run, wRule, place};
  // A count or size that is one reference or number, the commonest
  // program, goes without the machine.
  if (n == 1 && code[0].op == EX_REF) {
    Wide v;
    EvalResult got = Reference(m, code[0].ref, &v);
    if (got == EVAL_VALUE) *value = ToNumber(v);
    return got;
  }
  Wide stack[kExprStack + 1];
  int sp = 0;  // values on the stack
  for (uint32_t pc = 0; pc < n; ++pc) {
    const ExprOp& x = code[pc];
    Wide r = 0;
    switch (static_cast<ExprOpCode>(x.op)) {
      case EX_CONST:
        stack[sp++] = ToWide({x.bNegative, x.uValue});
        continue;
      case EX_REF: {
        EvalResult got = Reference(m, x.ref, &r);
        if (got != EVAL_VALUE) return got;
        stack[sp++] = r;
        continue;
      }
      case EX_ITEM: {
        int k = __builtin_popcountll(x.uValue);
        sp -= k;
        EvalResult got = Item(m, x.ref, x.uValue, stack + sp, &r);
        if (got != EVAL_VALUE) return got;
        stack[sp++] = r;
        continue;
      }
      case EX_COUNT: case EX_SIZEOF: {
        const ComputeState& cs = run.compute;
        if (x.ref >= run.rules.wRuleCount || !cs.baMeasured[x.ref])
          return Missing(m, x.ref, x.op);
        stack[sp++] = x.op == EX_COUNT ? cs.laCount[x.ref] : cs.laSizeOf[x.ref];
        continue;
      }
      case EX_INDEX:
        stack[sp++] = run.compute.lIndex;
        continue;
      case EX_FILESIZE:
        if (run.params.lSize == kUnknownSize) return Missing(m, 0, EX_FILESIZE);
        stack[sp++] = static_cast<Wide>(run.params.lSize);
        continue;
      case EX_NEG: r = -stack[sp - 1]; break;
      case EX_BNOT: r = ~stack[sp - 1]; break;
      case EX_LNOT: r = stack[sp - 1] == 0; break;
      case EX_BOOL: r = stack[sp - 1] != 0; break;
      case EX_AND: case EX_OR: {
        // The left side decides: it stays (as 0 or 1) and the right side
        // is jumped over; otherwise it goes and the right side decides.
        bool bTrue = stack[sp - 1] != 0;
        if (bTrue == (x.op == EX_OR)) {
          stack[sp - 1] = bTrue;
          pc = x.ref - 1u;
        } else {
          --sp;
        }
        continue;
      }
      case EX_MUL: case EX_DIV: case EX_MOD: case EX_ADD: case EX_SUB:
      case EX_SHL: case EX_SHR: case EX_LT: case EX_LE: case EX_GT:
      case EX_GE: case EX_EQ: case EX_NE: case EX_BAND: case EX_BXOR:
      case EX_BOR: {
        Wide a = stack[sp - 2], b = stack[sp - 1];
        switch (static_cast<ExprOpCode>(x.op)) {
          case EX_MUL:
            if (__builtin_mul_overflow(a, b, &r)) r = kHighest + 1;
            break;
          case EX_DIV: case EX_MOD:
            if (b == 0) {
              Fail(run, "Division by zero in the %s of %s", kPlaceName[place],
                   RuleName(run, wRule));
              return EVAL_ERROR;
            }
            r = x.op == EX_DIV ? a / b : a % b;
            break;
          case EX_ADD: r = a + b; break;
          case EX_SUB: r = a - b; break;
          case EX_SHL: case EX_SHR:
            if (b < 0 || b >= 64) {
              Fail(run, "Shift by 64 or more in the %s of %s", kPlaceName[place],
                   RuleName(run, wRule));
              return EVAL_ERROR;
            }
            if (x.op == EX_SHR) {
              r = a >> static_cast<int>(b);
            } else if (__builtin_mul_overflow(a, Wide{1} << static_cast<int>(b), &r)) {
              r = kHighest + 1;
            }
            break;
          case EX_LT: r = a < b; break;
          case EX_LE: r = a <= b; break;
          case EX_GT: r = a > b; break;
          case EX_GE: r = a >= b; break;
          case EX_EQ: r = a == b; break;
          case EX_NE: r = a != b; break;
          case EX_BAND: r = a & b; break;
          case EX_BXOR: r = a ^ b; break;
          case EX_BOR: r = a | b; break;
          default: break;
        }
        --sp;
        break;
      }
    }
    if (!Fits(m, r)) return EVAL_ERROR;
    stack[sp - 1] = r;
  }
  *value = ToNumber(stack[0]);
  return EVAL_VALUE;
}

EvalResult Evaluate(RunState& run, uint32_t wExpr, uint16_t wRule,
                    ExprPlace place, Number* value) {
  const RuleTable& t = run.rules;
  if (wExpr >= t.nExprs) {
    Fail(run, "(internal) Invalid indirect index: %u", wExpr);
    return EVAL_ERROR;
  }
  uint32_t first = t.laExprAt[wExpr];
  return EvaluateProgram(run, t.aExprCode + first, t.laExprAt[wExpr + 1] - first,
                         wRule, place, value);
}

void FailNoValue(RunState& run, uint16_t wRule) {
  const ComputeState& cs = run.compute;
  const char* name = "";
  char buf[kLabelField + 16];
  uint16_t wRef = cs.wMissing;
  switch (cs.bMissingKind) {
    case EX_REF:
      name = wRef == RefIndex(REF_OFFSET) ? ".OFFSET"
             : wRef == RefIndex(REF_PEEK) ? ".PEEK"
                                          : run.rules.raRule[wRef].sLabel;
      break;
    case EX_ITEM:
      snprintf(buf, sizeof buf, "%s[...]", run.rules.raRule[wRef].sLabel);
      name = buf;
      break;
    case EX_COUNT: case EX_SIZEOF:
      snprintf(buf, sizeof buf, "%s(%s)", cs.bMissingKind == EX_COUNT ? "COUNT" : "SIZEOF",
               run.rules.raRule[wRef].sLabel);
      name = buf;
      break;
    default:
      name = ".FILESIZE";
  }
  Fail(run, "No value for %s in the expression of %s", name, RuleName(run, wRule));
}

bool Evaluate32(RunState& run, uint32_t wExpr, uint16_t wRule,
                ExprPlace place, uint32_t* value) {
  Number n;
  EvalResult got = Evaluate(run, wExpr, wRule, place, &n);
  if (got == EVAL_NO_VALUE) FailNoValue(run, wRule);
  if (got != EVAL_VALUE) return false;
  if (n.bNegative || n.uBits > 0xFFFFFFFFu) {
    Fail(run, "Value of %s does not fit in 32 bits", RuleName(run, wRule));
    return false;
  }
  *value = static_cast<uint32_t>(n.uBits);
  return true;
}

int EvaluateCondition(RunState& run, uint32_t wExpr, uint16_t wRule,
                      ExprPlace place, bool bHoldsWithoutValue) {
  Number n;
  EvalResult got = Evaluate(run, wExpr, wRule, place, &n);
  if (got == EVAL_NO_VALUE) {
    if (bHoldsWithoutValue) return 1;
    FailNoValue(run, wRule);
    return -1;
  }
  if (got == EVAL_ERROR) return -1;
  return n.uBits != 0 ? 1 : 0;
}

bool PassAtEnd(RunState& run) {
  if (!run.compute.bPassAtEnd) return false;
  EndAtEof(run);
  return true;
}

void StoreLet(RunState& run, uint16_t wOwner, Number value) {
  memcpy(run.rules.raRule[wOwner].uValue, &value.uBits, 8);
  run.compute.baNegative[wOwner] = value.bNegative;
  run.rules.waDefined[wOwner] = VALUE_DEFINED;
}

Number LetValue(const RunState& run, uint16_t wOwner) {
  Number n;
  memcpy(&n.uBits, run.rules.raRule[wOwner].uValue, 8);
  n.bNegative = run.compute.baNegative[wOwner];
  return n;
}

namespace {

// The block each rule stands in (kNoRule at the top level), and so its
// named RECORDs above it; found by walking the member chains.
void FindParents(const RuleTable& t, uint16_t* parent) {
  for (uint16_t i = 0; i < t.wRuleCount; ++i) parent[i] = kNoRule;
  for (uint16_t b = 0; b < t.wRuleCount; ++b) {
    const Rule& rule = t.raRule[b];
    RuleKind kind = rule.info.kind;
    if (kind != KIND_BLOCK && kind != KIND_BRANCH) continue;
    // An IF's members start after it; its ELSE's after the ELSE. A SWITCH's
    // members are its CASEs, and theirs follow each of them.
    uint32_t first[2] = {b + 1u, t.wRuleCount};
    if (rule.wType == TYPE_IF && rule.lRecSize != SIZE_NONE &&
        static_cast<uint32_t>(rule.lRecSize) > b &&
        static_cast<uint32_t>(rule.lRecSize) < t.wRuleCount) {
      uint16_t wElse = static_cast<uint16_t>(rule.lRecSize);
      if (parent[wElse] == kNoRule) parent[wElse] = b;
      first[1] = wElse + 1u;
    }
    for (uint32_t m : first) {
      uint32_t steps = 0;
      for (; m < t.wRuleCount && m > b && steps < t.wRuleCount; ++steps) {
        if (parent[m] == kNoRule) parent[m] = b;
        uint32_t next = t.raRule[m].wNext;
        if (next <= m) break;
        m = next;
      }
    }
  }
}

// The d-th named RECORD above rule r (d 0: r itself), or kNoRule.
uint16_t LevelRule(const RuleTable& t, const uint16_t* parent, uint16_t r, int d) {
  while (d > 0 && r != kNoRule) {
    r = parent[r];
    while (r != kNoRule && !(t.raRule[r].wType == TYPE_BLOCK && t.aPlan[r].bNamed))
      r = parent[r];
    --d;
  }
  return r;
}

bool PlanLogs(RunState& run);

// Whether program `e` may stand where rule `r` uses it: a CASE's a list of
// constants, any other one value.
bool UsableProgram(const RunState& run, int64_t e, bool bList) {
  const RuleTable& t = run.rules;
  if (e < 0 || e >= t.nExprs) return false;
  bool list = run.compute.baExprList[e];
  uint32_t len = t.laExprAt[e + 1] - t.laExprAt[e];
  return bList ? list : !(list && len > 1);
}

// Whether program `e` gives the same value all through a visit of field
// `wIndex`: it reads neither the field itself nor .OFFSET or .PEEK (a
// field's visit reads only the field).
bool SteadyProgram(const RuleTable& t, int64_t e, uint16_t wIndex) {
  for (uint32_t k = t.laExprAt[e]; k < t.laExprAt[e + 1]; ++k) {
    const ExprOp& x = t.aExprCode[k];
    bool bReads = x.op == EX_REF || x.op == EX_ITEM || x.op == EX_COUNT ||
                  x.op == EX_SIZEOF;
    if (bReads && (x.ref == wIndex || x.ref == static_cast<uint16_t>(REF_OFFSET) ||
                   x.ref == static_cast<uint16_t>(REF_PEEK)))
      return false;
  }
  return true;
}

// The checks of a version-1 rule's use of programs, texts and rules, and
// what its plan learns from them.
bool PlanRuleComputed(RunState& run, uint16_t i) {
  RuleTable& t = run.rules;
  const Rule& rule = t.raRule[i];
  RulePlan& p = t.aPlan[i];
  uint16_t wType = rule.wType;
  bool bCase = wType == TYPE_CASE;
  if ((rule.wFlags & FLAG_LEN_EXPR) && !UsableProgram(run, rule.lLen, bCase))
    return false;
  if ((rule.wFlags & FLAG_SIZE_EXPR) && !UsableProgram(run, rule.lRecSize, false))
    return false;
  const While& w = t.raWhile[i];
  if (w.wOp == OP_EXPR && !UsableProgram(run, w.lOp1, false)) return false;
  int32_t size = rule.lRecSize;
  bool bComputing = false;
  switch (wType) {
    case TYPE_LET:
      if (size < 0 || size >= t.wRuleCount || t.raRule[size].wType != TYPE_LET)
        return false;
      bComputing = true;
      break;
    case TYPE_CHECK:
      if (size < 0 || static_cast<uint32_t>(size) >= t.nTexts) return false;
      bComputing = true;
      break;
    case TYPE_IF:
      if (size != SIZE_NONE &&
          (size <= i || size >= t.wRuleCount || t.raRule[size].wType != TYPE_ELSE))
        return false;
      bComputing = true;
      break;
    case TYPE_SWITCH: case TYPE_CASE: case TYPE_DEFAULT: case TYPE_ELSE:
      bComputing = true;
      break;
  }
  if (bComputing && !(rule.wFlags & FLAG_LEN_EXPR) && wType != TYPE_ELSE &&
      wType != TYPE_DEFAULT)
    return false;
  if (bComputing || (rule.wFlags & (FLAG_LEN_EXPR | FLAG_SIZE_EXPR | FLAG_KEEP |
                                    FLAG_MEASURE)) ||
      run.compute.waResetLog[i] != kNoLog) {
    p.bComputed = true;
    p.bField = false;
    p.bValueRun = false;
    // Kept or measured bits go the general instance loop, which keeps and
    // measures them.
    p.bBitsLoop = false;
    // A field whose count and WHILE stay the same through its visit takes
    // them once, as for references; one whose values are kept or measured
    // goes instance by instance.
    bool bSteady = p.lSize != 0 && !bComputing &&
                   !(rule.wFlags & (FLAG_KEEP | FLAG_MEASURE)) &&
                   run.compute.waResetLog[i] == kNoLog;
    if (rule.wFlags & FLAG_LEN_EXPR)
      bSteady = bSteady && SteadyProgram(t, rule.lLen, i);
    else if (rule.wFlags & FLAG_LEN_REF)
      bSteady = bSteady && SteadyRef(i, true, rule.lLen);
    if (w.wOp == OP_EXPR)
      bSteady = bSteady && SteadyProgram(t, w.lOp1, i);
    else if (w.wOp != OP_NONE)
      bSteady = bSteady && SteadyRef(i, w.wRef1 != 0, w.lOp1) &&
                SteadyRef(i, w.wRef2 != 0, w.lOp2);
    p.bSteady = bSteady;
  }
  if (rule.wFlags & FLAG_LEN_EXPR) {
    p.bFixedCount = false;
    const ExprOp& x = t.aExprCode[t.laExprAt[rule.lLen]];
    if (!bComputing && t.laExprAt[rule.lLen + 1] - t.laExprAt[rule.lLen] == 1 &&
        x.op == EX_REF && x.ref < t.wRuleCount) {
      uint16_t w = t.raRule[x.ref].wType;
      if (w == TYPE_UTINY || w == TYPE_USHORT || w == TYPE_ULONG ||
          w == TYPE_XTINY || w == TYPE_XSHORT || w == TYPE_XLONG)
        run.compute.waCountRef[i] = x.ref;
    }
    // A count that reads the rule's own value is taken again after each
    // read, for the label's instance number.
    if (!bComputing) {
      for (uint32_t k = t.laExprAt[rule.lLen]; k < t.laExprAt[rule.lLen + 1]; ++k) {
        const ExprOp& x = t.aExprCode[k];
        if ((x.op == EX_REF || x.op == EX_ITEM) && x.ref == i) p.bSelfCount = true;
      }
    }
  }
  return true;
}

}  // namespace

bool PlanComputed(RunState& run) {
  ComputeState& cs = run.compute;
  const RuleTable& t = run.rules;
  cs.lIndex = 0;
  FreeComputed(run);
  // Only the rules of the table: every reader of these tables checks its
  // rule against wRuleCount first.
  for (uint32_t i = 0; i < t.wRuleCount; ++i) {
    cs.waLog[i] = cs.waResetLog[i] = cs.waCountRef[i] = kNoLog;
    cs.baMeasured[i] = false;
    cs.baNegative[i] = false;
  }
  if (t.wVersion != kFormatVersion1) return true;
  if (!PlanLogs(run)) return false;
  for (uint16_t i = 0; i < t.wRuleCount; ++i)
    if (!PlanRuleComputed(run, i)) return false;
  return true;
}

namespace {

bool PlanLogs(RunState& run) {
  ComputeState& cs = run.compute;
  const RuleTable& t = run.rules;
  if (t.nExprs == 0) return true;
  static uint16_t parent[kMaxRulesV1];
  FindParents(t, parent);
  // Each indexed rule's log tells apart the levels any program indexes.
  for (uint32_t i = 0; i < t.laExprAt[t.nExprs]; ++i) {
    const ExprOp& x = t.aExprCode[i];
    if (x.op != EX_ITEM) continue;
    uint16_t wLog = cs.waLog[x.ref];
    if (wLog == kNoLog) {
      if (cs.nLogs == kMaxKeptLogs) return false;
      wLog = cs.nLogs++;
      KeptLog& log = cs.aLog[wLog];
      log = KeptLog{};
      log.wRule = x.ref;
      log.pEntries = nullptr;
      cs.waLog[x.ref] = wLog;
    }
    KeptLog& log = cs.aLog[wLog];
    for (int d = 0; d < 64; ++d) {
      if (!(x.uValue >> d & 1)) continue;
      bool known = false;
      for (int j = 0; j < log.nLevels; ++j) known = known || log.baLevel[j] == d;
      if (known) continue;
      uint16_t level = LevelRule(t, parent, x.ref, d);
      if (log.nLevels == kKeptLevels || level == kNoRule) return false;
      log.baLevel[log.nLevels] = static_cast<uint8_t>(d);
      log.waLevelRule[log.nLevels] = level;
      ++log.nLevels;
    }
  }
  for (uint16_t k = 0; k < cs.nLogs; ++k) {
    KeptLog& log = cs.aLog[k];
    int top = 0;
    for (int j = 0; j < log.nLevels; ++j)
      if (log.baLevel[j] > log.baLevel[top]) top = j;
    log.wResetRule = log.waLevelRule[top];
    log.wNextReset = cs.waResetLog[log.wResetRule];
    cs.waResetLog[log.wResetRule] = k;
    // Pages are taken as entries are written, so a short log costs little.
    log.pEntries = static_cast<KeptEntry*>(calloc(kMaxKept, sizeof(KeptEntry)));
    if (!log.pEntries) return false;
  }
  return true;
}

}  // namespace

void FreeComputed(RunState& run) {
  ComputeState& cs = run.compute;
  for (uint16_t k = 0; k < cs.nLogs; ++k) {
    free(cs.aLog[k].pEntries);
    cs.aLog[k].pEntries = nullptr;
  }
  cs.nLogs = 0;
}

void ComputeVisit(RunState& run, uint16_t wIndex) {
  ComputeState& cs = run.compute;
  if (run.rules.raRule[wIndex].wFlags & FLAG_MEASURE) {
    cs.baMeasured[wIndex] = true;
    cs.laCount[wIndex] = 0;
  }
  for (uint16_t k = cs.waResetLog[wIndex]; k != kNoLog; k = cs.aLog[k].wNextReset)
    cs.aLog[k].nEntries = 0;
}

void ComputeInstance(RunState& run, uint16_t wIndex, uint32_t lInstance,
                     uint32_t lBytes) {
  ComputeState& cs = run.compute;
  cs.laCount[wIndex] = lInstance + 1;
  cs.laSizeOf[wIndex] = lBytes;
}

bool KeepValue(RunState& run, uint16_t wIndex, uint32_t lInstance) {
  ComputeState& cs = run.compute;
  KeptLog& log = cs.aLog[cs.waLog[wIndex]];
  if (log.nEntries == kMaxKept) {
    Fail(run, "%s keeps at most 65536 instances for %s[...]",
         run.rules.raRule[log.wResetRule].sLabel, run.rules.raRule[wIndex].sLabel);
    return false;
  }
  Number n;
  const Rule& rule = run.rules.raRule[wIndex];
  if (rule.info.number == NUM_EXACT) {
    n = LetValue(run, wIndex);
  } else if (rule.info.number == NUM_SIGNED) {
    n = ShownNumber(rule);
  } else if (rule.info.number == NUM_FLOAT) {
    double t = std::trunc(FloatField(rule));
    n = t >= -9223372036854775808.0 && t < 18446744073709551616.0
            ? ToNumber(t < 0 ? Wide{static_cast<int64_t>(t)}
                             : Wide{static_cast<uint64_t>(t)})
            : Number{false, 0};
  } else if (RuleNumber(run, wIndex, &n) == VALUE_ERROR) {
    return false;
  }
  KeptEntry& e = log.pEntries[log.nEntries++];
  e.uBits = n.uBits;
  e.bNegative = n.bNegative;
  for (int j = 0; j < log.nLevels; ++j)
    e.laKey[j] = log.baLevel[j] == 0 ? lInstance : cs.laInstance[log.waLevelRule[j]];
  return true;
}

}  // namespace vexlor
