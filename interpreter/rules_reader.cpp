#include "interpreter/rules_reader.h"

#include <cerrno>
#include <cstring>

#include "format/rule_lines.h"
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

void TakeRule(Rule& rule, const RuleLine& line) {
  rule.wType = line.type;
  memcpy(rule.sLabel, line.label, sizeof rule.sLabel);
  rule.wFlags = line.flags;
  rule.lLen = Fold32(line.len);
  rule.lRecSize = Fold32(line.size);
  memcpy(rule.uValue, &rule.lRecSize, sizeof rule.lRecSize);
  rule.wNext = line.next;
  rule.info = TypeInfoOf(line.type);
}

// Whether a reference names a value that makes a comparison exact: .PEEK
// or a rule of a newer number kind. Any other reference, valid or not,
// compares as before (and fails as before when it is not valid).
bool IsNewerNumber(const RuleTable& t, uint16_t wRef) {
  if (wRef == RefIndex(REF_PEEK)) return true;
  if (wRef >= t.wRuleCount) return false;
  NumberKind n = TypeInfoOf(t.raRule[wRef].wType).number;
  return n == NUM_UNSIGNED || n == NUM_QUAD || n == NUM_UQUAD ||
         n == NUM_LENGTH;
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

}  // namespace

bool ReadRules(RunState& run, Input& in) {
  Reader r{in, run};
  RuleSource src{NextByte, &r};
  RuleTable& t = run.rules;
  HeaderLine header;
  RuleReadError error = ReadHeaderLine(src, header);
  // The walk does not run version 1 yet: such a file is refused as before.
  if (header.version != kFormatVersion) error = READ_VERSION;
  // A wrong version or too many rules is found after the count and order
  // were taken, as before.
  if (error == READ_OK || error == READ_TOO_MANY) {
    t.wRuleCount = static_cast<uint16_t>(header.count);
    t.wFileOrder =
        header.order == ORDER_HOST ? run.params.wHostOrder : header.order;
  }
  if (error != READ_OK) return Failed(run, error);
  RuleLine rule;
  for (uint16_t i = 0; i < t.wRuleCount; ++i) {
    if ((error = ReadRuleLine(src, rule)) != READ_OK) return Failed(run, error);
    TakeRule(t.raRule[i], rule);
  }
  WhileLine when;
  for (uint16_t i = 0; i < t.wRuleCount; ++i) {
    if ((error = ReadWhileLine(src, when)) != READ_OK) return Failed(run, error);
    TakeWhile(t, t.raWhile[i], when);
  }
  for (uint16_t i = 0; i < t.wRuleCount; ++i) t.aPlan[i] = PlanRule(t, i);
  for (uint16_t i = 0; i < t.wRuleCount; ++i) PlanFixedInstance(t, i);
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
