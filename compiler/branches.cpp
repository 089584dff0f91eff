// The computing commands: LET, CHECK, IF / ELSE, SWITCH / CASE / DEFAULT,
// and the expressions they and WHILE (expression) hold. Each makes the run
// version 1.
#include <string>

#include "compiler/commands.h"
#include "compiler/error.h"
#include "compiler/expressions.h"
#include "compiler/labels.h"
#include "compiler/source_lines.h"

namespace vexlor::compiler {
namespace {

// The longest CHECK message.
constexpr size_t kMaxCheckMessage = 200;

// The rule of the innermost open structure of any kind (RECORD, BEGIN,
// REPEAT, IF, SWITCH); -1 at the top level. Structures opened later have
// higher rule numbers.
Count Innermost(const Compilation& c) {
  Count inner = c.Block.back();
  if (OpenRecord(c) > inner) inner = OpenRecord(c);
  if (!c.Branches.empty() && c.Branches.back().rule > inner)
    inner = c.Branches.back().rule;
  return inner;
}

// The innermost open IF or SWITCH when it is the innermost structure.
OpenBranch* InnermostBranch(Compilation& c, uint16_t type) {
  if (c.Branches.empty()) return nullptr;
  OpenBranch& b = c.Branches.back();
  return b.type == type && b.rule == Innermost(c) ? &b : nullptr;
}

// The same refusal as END and the options give a WHILE waiting for a rule.
void RefusePendingWhile(const Compilation& c) {
  if (!c.IfPending) return;
  std::string_view word = c.Line.field[0];
  Error(c, c.LineNo, "WHILE criteria specified for %.*s command",
        static_cast<int>(word.size()), word.data());
}

// The one parenthesised field of IF, SWITCH and CHECK.
std::string_view Condition(const Compilation& c) {
  std::string_view text = c.Line.field[1];
  if (!IsExpressionText(text)) {
    Error(c, c.LineNo, "Invalid expression: %.*s",
          static_cast<int>(text.size()), text.data());
  }
  return text;
}

// A rule without label holding an expression as written.
Count ComputingRule(Compilation& c, uint16_t type, std::string_view text) {
  UseAddition(c);
  Count n = StoreRule(c, type, ".", "");
  SetNext(c, n, static_cast<int>(n + 1));
  if (n < kRuleRoom) c.RuleExprText[n] = text;
  return n;
}

// Ends the member chain of the part being filled (a branch, a CASE or
// DEFAULT): its last member ends the chain.
void EndPart(Compilation& c) {
  if (c.LastAddr != -1) SetNext(c, c.LastAddr, NEXT_END);
}

// Closes a SWITCH's CASE or DEFAULT at rule `next` (the next CASE, or the
// rule after the SWITCH's END): its end and its link in the SWITCH's chain.
void ClosePart(Compilation& c, OpenBranch& b, int next) {
  if (b.part < 0) return;
  EndPart(c);
  if (b.part < kRuleRoom) c.RecSize[b.part] = c.Rule;
  SetNext(c, b.part, next);
}

// Opens IF or SWITCH rule n. Past the table it is counted as a block is
// there (only "Too many rules" can follow).
void OpenBranchRule(Compilation& c, Count n, uint16_t type) {
  if (n < kRuleRoom) {
    c.RecSize[n] = SIZE_NONE;
    c.Branches.push_back({n, type, -1, false});
  } else {
    ++c.OpenPastTable;
    c.LastOpenedRecord = false;
  }
  c.LastAddr = -1;
  FinishRule(c);
}

// IF or SWITCH: a condition, and the structure it opens.
void BranchCommand(Compilation& c, uint16_t type) {
  RequireFields(c, 2, 2);
  RefuseOutsideCase(c);
  Count n = ComputingRule(c, type, Condition(c));
  OpenBranchRule(c, n, type);
}

// ELSE, CASE or DEFAULT inside a structure past the table: counted only.
bool PastTable(Compilation& c) {
  if (c.OpenPastTable == 0) return false;
  c.LastAddr = -1;
  FinishRule(c);
  return true;
}

}  // namespace

void RefuseOutsideCase(const Compilation& c) {
  if (c.Branches.empty()) return;
  const OpenBranch& b = c.Branches.back();
  if (b.type == TYPE_SWITCH && b.part < 0 && b.rule == Innermost(c))
    Error(c, c.LineNo, "Only CASE and DEFAULT may follow SWITCH");
}

void LetCommand(Compilation& c) {
  const SourceLine& line = c.Line;
  RequireFields(c, 3, line.count);
  RefuseOutsideCase(c);
  std::string_view label = line.field[1];
  RefuseBadLabel(c, label);
  // The rest of the line, as written, is the expression.
  std::string_view text = line.text;
  text.remove_prefix(static_cast<size_t>(line.field[2].data() - text.data()));
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  // A label an earlier LET of this level defined is set again.
  Count owner = LevelLabel(c, label);
  if (owner >= 0 && TypeOf(c, owner) != TYPE_LET) owner = -2;
  UseAddition(c);
  Count n = StoreRule(c, TYPE_LET, label, "");
  if (n >= kRuleRoom) {
    // Past the table, as for a field: counted, checked, not kept.
    if (owner < 0) PassLabel(c, label, false);
    c.LastAddr = n;
    FinishRule(c);
    return;
  }
  {
    c.RuleExprText[n] = text;
    c.RecSize[n] = owner >= 0 ? owner : n;
  }
  if (owner < 0) {
    AddLabel(c, label);
    RemoveLabel(c);
  }
  SetNext(c, n, static_cast<int>(n + 1));
  c.LastAddr = n;
  FinishRule(c);
}

void CheckCommand(Compilation& c) {
  RequireFields(c, 3, 3);
  RefuseOutsideCase(c);
  std::string_view text = Condition(c);
  std::string message;
  std::string_view quoted = c.Line.field[2];
  if (!Unquote(quoted, &message)) {
    Error(c, c.LineNo, "Invalid CHECK message: %.*s",
          static_cast<int>(quoted.size()), quoted.data());
  }
  if (message.size() > kMaxCheckMessage) {
    Error(c, c.LineNo, "CHECK message longer than %zu bytes", kMaxCheckMessage);
  }
  if (c.Texts.size() >= static_cast<size_t>(kMaxTexts)) {
    Error(c, c.LineNo, "Too many texts");
  }
  Count n = ComputingRule(c, TYPE_CHECK, text);
  if (n < kRuleRoom) c.RecSize[n] = static_cast<int64_t>(c.Texts.size());
  c.Texts.push_back(std::move(message));
  c.LastAddr = n;
  FinishRule(c);
}

void IfCommand(Compilation& c) { BranchCommand(c, TYPE_IF); }

void ElseCommand(Compilation& c) {
  RequireFields(c, 1, 1);
  RefusePendingWhile(c);
  if (PastTable(c)) return;
  OpenBranch* b = InnermostBranch(c, TYPE_IF);
  if (!b) Error(c, c.LineNo, "ELSE without IF");
  if (b->part >= 0) Error(c, c.LineNo, "ELSE already given for this IF");
  if (c.LastAddr == -1) Error(c, c.LineNo, "No rule(s) in IF");
  EndPart(c);
  UseAddition(c);
  Count n = StoreRule(c, TYPE_ELSE, ".", "");
  SetNext(c, n, NEXT_END);
  if (b->rule < kRuleRoom) c.RecSize[b->rule] = n;
  b->part = n;
  c.LastAddr = -1;
  FinishRule(c);
}

void SwitchCommand(Compilation& c) { BranchCommand(c, TYPE_SWITCH); }

void CaseCommand(Compilation& c) {
  const SourceLine& line = c.Line;
  bool bCase = line.field[0] == "CASE";
  if (bCase) {
    RequireFields(c, 2, line.count);
  } else {
    RequireFields(c, 1, 1);
  }
  RefusePendingWhile(c);
  if (PastTable(c)) return;
  OpenBranch* b = InnermostBranch(c, TYPE_SWITCH);
  if (!b && bCase) Error(c, c.LineNo, "CASE without SWITCH");
  if (!b) Error(c, c.LineNo, "DEFAULT without SWITCH");
  if (!bCase && b->bDefault) {
    Error(c, c.LineNo, "DEFAULT already given for this SWITCH");
  }
  std::vector<ExprOp> values;
  for (int i = 1; i < line.count; ++i) {
    std::string_view text = line.all[i];
    ExprOp value{EX_CONST, false, 0, 0};
    bool code = false;
    if (ParseConstant(text, &value.bNegative, &value.uValue, &code)) {
      values.push_back(value);
      continue;
    }
    if (code) {
      Error(c, c.LineNo, "Invalid code: %.*s", static_cast<int>(text.size()),
            text.data());
    }
    Error(c, c.LineNo, "Invalid CASE value: %.*s",
          static_cast<int>(text.size()), text.data());
  }
  ClosePart(c, *b, static_cast<int>(c.Rule));
  UseAddition(c);
  Count n = StoreRule(c, bCase ? TYPE_CASE : TYPE_DEFAULT, ".", "");
  if (n < kRuleRoom) c.CaseValues[n] = std::move(values);
  b->part = n;
  b->bDefault = b->bDefault || !bCase;
  c.LastAddr = -1;
  FinishRule(c);
}

bool EndBranch(Compilation& c) {
  if (c.Branches.empty() || c.Branches.back().rule != Innermost(c)) return false;
  OpenBranch b = c.Branches.back();
  if (c.Line.count > 1) Error(c, c.LineNo, "Illegal END command");
  if (b.type == TYPE_IF) {
    if (c.LastAddr == -1 && b.part >= 0) Error(c, c.LineNo, "No rule(s) in ELSE");
    if (c.LastAddr == -1) Error(c, c.LineNo, "No rule(s) in IF");
    EndPart(c);
  } else {
    if (b.part < 0) Error(c, c.LineNo, "No CASE or DEFAULT in SWITCH");
    ClosePart(c, b, NEXT_END);
  }
  CloseBlock(c, b.rule, "");
  c.LastAddr = b.rule;
  c.Branches.pop_back();
  return true;
}

void ResolveComputed(Compilation& c, int x) {
  uint16_t type = c.RuleType[x];
  if (type == TYPE_LET || type == TYPE_IF || type == TYPE_SWITCH ||
      type == TYPE_CHECK) {
    c.RuleLen[x] = CompileExpression(c, c.RuleExprText[x], c.RuleLine[x]);
    c.RuleFlag[x] = FLAG_LEN_EXPR;
  } else if (type == TYPE_CASE) {
    // A CASE's values are a program of constants only.
    const std::vector<ExprOp>& values = c.CaseValues[x];
    if (c.ExprFirst.size() >= static_cast<size_t>(kMaxExpressions) ||
        c.Code.size() + values.size() > static_cast<size_t>(kMaxExprCode)) {
      Error(c, c.RuleLine[x], "Too many expressions");
    }
    c.RuleLen[x] = static_cast<int64_t>(c.ExprFirst.size());
    c.ExprFirst.push_back(static_cast<uint32_t>(c.Code.size()));
    c.Code.insert(c.Code.end(), values.begin(), values.end());
    c.RuleFlag[x] = FLAG_LEN_EXPR;
  }
}

}  // namespace vexlor::compiler
