#include "interpreter/rules_reader.h"

#include <cerrno>
#include <cstring>

#include "format/rule_lines.h"
#include "interpreter/expressions.h"
#include "interpreter/run.h"

namespace vexlor {
namespace {

// The rule file being read, and the run to report a read error to.
struct Reader {
  Input& in;
  RunState& run;
};

// Next byte of the rule file, or -1 at its end or on a read error.
int NextByte(void* context) {
  Reader& r = *static_cast<Reader*>(context);
  if (r.in.nPos == r.in.nLen) {
    long got = InputFill(r.in);
    if (got < 0) r.run.iSysError = errno;
    if (got <= 0) return -1;
  }
  return r.in.p[r.in.nPos++];
}

void TakeRule(Rule& rule, const RuleLine& line, unsigned version) {
  rule.wType = line.type;
  memcpy(rule.sLabel, line.label, sizeof rule.sLabel);
  // Flag bits a file's version gives no meaning to mean nothing.
  rule.wFlags = line.flags & FlagsIn(version);
  rule.lLen = Fold32(line.len);
  rule.lRecSize = Fold32(line.size);
  memcpy(rule.uValue, &rule.lRecSize, sizeof rule.lRecSize);
  rule.wNext = line.next;
  rule.info = TypeInfoIn(line.type, version);
}

// Whether a reference names a value that makes a comparison exact: .PEEK
// or a rule of a newer number kind. Any other reference, valid or not,
// compares as before (and fails as before when it is not valid).
bool IsNewerNumber(const RuleTable& t, uint16_t wRef) {
  if (wRef == RefIndex(REF_PEEK)) return true;
  if (wRef >= t.wRuleCount) return false;
  NumberKind n = t.raRule[wRef].info.number;
  return n == NUM_UNSIGNED || n == NUM_QUAD || n == NUM_UQUAD ||
         n == NUM_LENGTH || n == NUM_EXACT;
}

void TakeWhile(const RuleTable& t, While& w, const WhileLine& line) {
  w.wOp = line.op;
  w.wRef1 = line.ref1;
  w.wRef2 = line.ref2;
  w.lOp1 = Fold32(line.op1);
  w.lOp2 = Fold32(line.op2);
  w.qOp1 = line.op1;
  w.qOp2 = line.op2;
  w.bExact = (w.wRef1 && IsNewerNumber(t, RefIndex(w.lOp1))) ||
             (w.wRef2 && IsNewerNumber(t, RefIndex(w.lOp2)));
}

bool Failed(RunState& run, RuleReadError error) {
  return Fail(run, "%s", RuleReadMessage(error));
}

// The expression section: each program checked as it is read.
RuleReadError ReadExpressions(RuleSource& src, RuleTable& t, bool* lists) {
  unsigned n;
  RuleReadError error =
      ReadSectionHead(src, 'X', kMaxExpressions, READ_BAD_EXPR, &n);
  if (error != READ_OK) return error;
  uint32_t at = 0;
  static int16_t scratch[kMaxExprCode];
  for (unsigned i = 0; i < n; ++i) {
    unsigned len;
    error = ReadExprLine(src, t.aExprCode + at, kMaxExprCode - at, &len);
    if (error != READ_OK) return error;
    // A program of constants only is a CASE's list of values; any other
    // must compute one value.
    bool list = true;
    for (unsigned k = 0; k < len; ++k) list = list && t.aExprCode[at + k].op == EX_CONST;
    lists[i] = list;
    if (!CheckProgram(t.aExprCode + at, len, t.wRuleCount, scratch, nullptr) &&
        !list)
      return READ_BAD_EXPR;
    t.laExprAt[i] = at;
    at += len;
  }
  t.laExprAt[n] = at;
  t.nExprs = n;
  return READ_OK;
}

RuleReadError ReadTexts(RuleSource& src, RuleTable& t) {
  unsigned n;
  RuleReadError error = ReadSectionHead(src, 'T', kMaxTexts, READ_BAD_TEXT, &n);
  if (error != READ_OK) return error;
  uint32_t at = 0;
  for (unsigned i = 0; i < n; ++i) {
    char text[kMaxTextBytes + 1];
    size_t len;
    if ((error = ReadTextLine(src, text, &len)) != READ_OK) return error;
    if (at + len > kTextPool + i) return READ_BAD_TEXT;
    memcpy(t.saTextPool + at, text, len);
    t.saTextPool[at + len] = '\0';
    t.laTextAt[i] = at;
    at += static_cast<uint32_t>(len) + 1;
  }
  t.nTexts = n;
  return READ_OK;
}

bool NameBefore(const ValueName& a, const ValueName& b) {
  if (a.wRule != b.wRule) return a.wRule < b.wRule;
  if (a.bNegative != b.bNegative) return a.bNegative;
  return a.uValue < b.uValue;
}

// The names section, sorted by rule and value, and each rule's range.
RuleReadError ReadNames(RuleSource& src, RuleTable& t) {
  unsigned n;
  RuleReadError error = ReadSectionHead(src, 'N', kMaxNames, READ_BAD_NAME, &n);
  if (error != READ_OK) return error;
  for (unsigned i = 0; i < n; ++i) {
    NameLine line;
    if ((error = ReadNameLine(src, line)) != READ_OK) return error;
    if (line.rule >= t.wRuleCount || line.text >= t.nTexts) return READ_BAD_NAME;
    ValueName v{line.rule, line.bNegative, line.uValue,
                t.saTextPool + t.laTextAt[line.text]};
    // Insertion keeps them sorted; NAMES lines are few.
    unsigned k = i;
    while (k > 0 && NameBefore(v, t.aName[k - 1])) {
      t.aName[k] = t.aName[k - 1];
      --k;
    }
    t.aName[k] = v;
  }
  t.nNames = n;
  return READ_OK;
}

// A version-1 file's sections, after its WHILE lines.
RuleReadError ReadSections(RuleSource& src, RuleTable& t, bool* lists) {
  RuleReadError error = ReadExpressions(src, t, lists);
  if (error == READ_OK) error = ReadTexts(src, t);
  if (error == READ_OK) error = ReadNames(src, t);
  return error;
}

}  // namespace

bool ReadRules(RunState& run, Input& in) {
  Reader r{in, run};
  RuleSource src{NextByte, &r};
  RuleTable& t = run.rules;
  HeaderLine header;
  RuleReadError error = ReadHeaderLine(src, header);
  // A wrong version or too many rules is found after the count and order
  // were taken, as before.
  if (error == READ_OK || error == READ_TOO_MANY) {
    t.wRuleCount = static_cast<uint16_t>(header.count);
    t.wFileOrder =
        header.order == ORDER_HOST ? run.params.wHostOrder : header.order;
    t.wStartOrder = t.wFileOrder;
  }
  if (error != READ_OK) return Failed(run, error);
  t.wVersion = header.version;
  RuleLine rule;
  for (uint16_t i = 0; i < t.wRuleCount; ++i) {
    if ((error = ReadRuleLine(src, rule)) != READ_OK) return Failed(run, error);
    TakeRule(t.raRule[i], rule, t.wVersion);
  }
  WhileLine when;
  for (uint16_t i = 0; i < t.wRuleCount; ++i) {
    if ((error = ReadWhileLine(src, when)) != READ_OK) return Failed(run, error);
    TakeWhile(t, t.raWhile[i], when);
  }
  t.nExprs = t.nTexts = t.nNames = 0;
  t.bOrderRules = false;
  if (t.wVersion == kFormatVersion1) {
    if ((error = ReadSections(src, t, run.compute.baExprList)) != READ_OK) return Failed(run, error);
  }
  for (uint16_t i = 0; i < t.wRuleCount; ++i) {
    t.aPlan[i] = PlanRule(t, i);
    if (t.raRule[i].wType == TYPE_ORDER) t.bOrderRules = true;
  }
  memset(t.waNameCount, 0, sizeof t.waNameCount);
  for (uint32_t k = 0; k < t.nNames; ++k) {
    uint16_t r = t.aName[k].wRule;
    RulePlan& p = t.aPlan[r];
    if (t.waNameCount[r] == 0) t.waNameFirst[r] = static_cast<uint16_t>(k);
    ++t.waNameCount[r];
    // A value that may have a name is looked up as it is read: the rule
    // leaves the short ways of plain fields.
    p.bField = false;
  }
  if (!PlanComputed(run)) return Failed(run, READ_BAD_EXPR);
  t.bPassState = t.wVersion == kFormatVersion1 && t.nExprs > 0;
  for (uint16_t i = 0; i < t.wRuleCount; ++i) {
    uint16_t wType = t.raRule[i].wType;
    if (t.raRule[i].info.kind == KIND_BRANCH || wType == TYPE_LET ||
        wType == TYPE_CHECK || wType == TYPE_AT)
      t.bPassState = t.wVersion == kFormatVersion1;
  }
  for (uint16_t i = 0; i < t.wRuleCount; ++i) {
    PlanFixedInstance(t, i);
    PlanBitRunBlock(t, i);
    PlanLoop(t, i);
  }
  memset(t.waDefined, 0, sizeof t.waDefined);
  return true;
}

bool LooksLikeRuleSource(const Input& in) {
  // After a failed header the buffer still holds the input's first bytes.
  const unsigned char* p = in.p;
  size_t n = in.nLen, i = 0;
  while (i < n && (p[i] == ' ' || p[i] == '\t' || p[i] == '\r' || p[i] == '\n')) ++i;
  if (i == n || !((p[i] >= 'A' && p[i] <= 'Z') || p[i] == '(' || p[i] == '#'))
    return false;
  for (; i < n && p[i] != '\n'; ++i) {
    if (p[i] != '\t' && p[i] != '\r' && (p[i] < 32 || p[i] > 126)) return false;
  }
  return true;
}

}  // namespace vexlor
