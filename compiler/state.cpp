// The rule table's bookkeeping shared by the command handlers. Rules past the
// table are counted only, so no input can write beyond it.
#include "compiler/state.h"

#include "compiler/commands.h"

namespace vexlor::compiler {

uint16_t TypeOf(const Compilation& c, Count rule) {
  if (rule == REF_OFFSET) return TYPE_XLONG;
  if (rule == REF_PEEK) return TYPE_UTINY;
  return c.RuleType[rule];
}

void UseAddition(Compilation& c) { c.Version = kFormatVersion1; }

// ORDER ROWS: every column of RuleRows; the assert counts them.
void ClearRuleRows(RuleRows& r) {
  r.RuleType.Clear();
  r.RuleLabel.Clear();
  r.RuleLenText.Clear();
  r.RuleLen.Clear();
  r.RuleLine.Clear();
  r.RuleNext.Clear();
  r.RecSizeText.Clear();
  r.RecSize.Clear();
  r.RuleUndef.Clear();
  r.RuleEnd.Clear();
  r.RuleFlag.Clear();
  r.RecFlag.Clear();
  r.ExprFlag.Clear();
  r.RuleExprText.Clear();
  r.CaseValues.Clear();
  r.IfType.Clear();
  r.IfOp1Text.Clear();
  r.IfOp2Text.Clear();
  r.IfOp1.Clear();
  r.IfOp2.Clear();
  r.IfFlag1.Clear();
  r.IfFlag2.Clear();
  r.IfLine.Clear();
}
static_assert(sizeof(RuleRows) == 23 * sizeof(RuleColumn<int>),
              "ClearRuleRows clears every column of RuleRows (ORDER ROWS)");

int AddText(Compilation& c, std::string_view text) {
  c.Texts.emplace_back(text);
  return static_cast<int>(c.Texts.size() - 1);
}

Count StoreRule(Compilation& c, uint16_t type, std::string_view label,
                std::string_view len_text) {
  if (type != TYPE_CASE && type != TYPE_DEFAULT && type != TYPE_ELSE)
    RefuseOutsideCase(c);
  Count n = c.Rule;
  if (IsExpressionText(len_text)) UseAddition(c);
  if (n < kRuleRoom) {
    c.RuleType[n] = type;
    label.copy(c.RuleLabel[n].data(), kMaxLabelWritten);
    c.RuleLenText[n] = len_text;
    c.RuleLine[n] = c.LineNo;
  }
  return n;
}

void FinishRule(Compilation& c) {
  ++c.Rule;
  c.IfPending = 0;  // a pending WHILE was stored under this rule's number
}

void SetNext(Compilation& c, Count rule, int next) {
  if (rule >= 0 && rule < kRuleRoom) c.RuleNext[rule] = next;
}

void CloseBlock(Compilation& c, Count rule, std::string_view size) {
  if (IsExpressionText(size)) UseAddition(c);
  if (rule < 0 || rule >= kRuleRoom) return;
  c.RuleNext[rule] = c.RuleEnd[rule] = static_cast<int>(c.Rule);
  // An AT's size field holds its target, given on its own line.
  if (c.RuleType[rule] != TYPE_AT) c.RecSizeText[rule] = size;
}

}  // namespace vexlor::compiler
