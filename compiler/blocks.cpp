// Blocks (BEGIN, REPEAT, END), WHILE criteria, control rules, UNDEFINE,
// SEEK and the file-wide options (ORDER), (OMIT) and (OMIT0).
#include <string>

#include "compiler/commands.h"
#include "compiler/error.h"
#include "compiler/expressions.h"
#include "compiler/labels.h"
#include "compiler/source_lines.h"

namespace vexlor::compiler {
namespace {

// END and the options make no rule, so a WHILE waiting for its rule cannot
// be theirs. The keyword in the message is the line's own.
void RefusePendingWhile(const Compilation& c) {
  if (!c.IfPending) return;
  std::string_view word = c.Line.field[0];
  Error(c, c.LineNo, "WHILE criteria specified for %.*s command",
        static_cast<int>(word.size()), word.data());
}

// The size on the END line being read, empty when it gives none.
std::string_view EndSize(const Compilation& c) {
  return c.Line.count == 2 ? c.Line.field[1] : std::string_view();
}

// END closing the innermost open RECORD.
void EndRecord(Compilation& c) {
  if (c.LastAddr == -1) Error(c, c.LineNo, "No Member(s) in RECORD");
  SetNext(c, c.LastAddr, NEXT_END);
  if (!RemoveLabel(c)) Error(c, c.LineNo, "Illegal END command");
  CloseBlock(c, c.LastAddr, EndSize(c));
}

// END closing the innermost open BEGIN or REPEAT block, rule `block`.
void EndBlock(Compilation& c, Count block) {
  bool at = block < kRuleRoom && c.RuleType[block] == TYPE_AT;
  if (at && !EndSize(c).empty()) Error(c, c.LineNo, "Illegal END command");
  if (c.LastAddr == -1) {
    Error(c, c.LineNo, at ? "No rule(s) in AT block"
                          : "No rule(s) in BEGIN/REPEAT block");
  }
  SetNext(c, c.LastAddr, NEXT_END);
  c.LastAddr = block;
  CloseBlock(c, block, EndSize(c));
  c.Block.pop_back();
}

// A rule without label that completes at once: control rules and UNDEFINE.
Count SimpleRule(Compilation& c, uint16_t type, std::string_view len) {
  Count n = StoreRule(c, type, ".", len);
  SetNext(c, n, static_cast<int>(n + 1));
  c.LastAddr = n;
  return n;
}

// Resolves WHILE operand `which` (1 or 2) of rule x: a label gives its rule
// number and the flag, anything else must be a number (zero allowed).
void ResolveOperand(Compilation& c, int x, int which, const std::string& text,
                    int64_t* value, uint16_t* flag) {
  ValueKind kind = ReadValue(c, text, value);
  if (kind == VALUE_INVALID) {
    Error(c, c.IfLine[x], "Invalid WHILE operand %d: %s", which, text.c_str());
  }
  if (kind == VALUE_RECORD) {
    Error(c, c.IfLine[x], "WHILE operand %d cannot reference a RECORD", which);
  }
  *flag = kind == VALUE_RULE;
}

// Adds `mark` to the rule `label` names and, for a RECORD, to every rule
// between its line and its END. False when `label` names nothing.
bool MarkRules(Compilation& c, const std::string& label, uint16_t mark) {
  Count z = 0;
  if (!LookupLabel(c, label, &z)) return false;
  if (z < 0) return true;  // .OFFSET and .PEEK name no rule
  int last = c.RuleType[z] == TYPE_RECORD ? c.RuleEnd[z] : static_cast<int>(z) + 1;
  for (int x = static_cast<int>(z); x < last; ++x) c.RuleFlag[x] |= mark;
  // A LET that sets the label again lists the same value: it is marked too.
  if (c.RuleType[z] == TYPE_LET) {
    for (int x = static_cast<int>(z) + 1; x < c.Rule && x < kRuleRoom; ++x)
      if (c.RuleType[x] == TYPE_LET && c.RecSize[x] == z) c.RuleFlag[x] |= mark;
  }
  return true;
}

}  // namespace

void OpenBlock(Compilation& c, Count n) {
  if (n < kRuleRoom) {
    c.Block.push_back(n);
  } else {
    ++c.OpenPastTable;
    c.LastOpenedRecord = false;
  }
  c.LastAddr = -1;
  FinishRule(c);
}

void BlockCommand(Compilation& c) {
  RequireFields(c, 1, 1);
  int len = BlockXlat(c.Line.field[0]);
  Count n = StoreRule(c, TYPE_BLOCK, "..", len == 1 ? "1" : "-1");
  OpenBlock(c, n);
}

void EndCommand(Compilation& c) {
  if (c.Rule == 0 || c.Line.count > 2) Error(c, c.LineNo, "Illegal END command");
  RefusePendingWhile(c);
  if (c.OpenPastTable > 0) {
    // It closes a structure past the table, opened after any of those
    // kept; what was completed on the level above is past it too.
    if (c.LastAddr == -1) {
      Error(c, c.LineNo, c.LastOpenedRecord ? "No Member(s) in RECORD"
                                            : "No rule(s) in BEGIN/REPEAT block");
    }
    --c.OpenPastTable;
    c.LastAddr = kRuleRoom;
    return;
  }
  if (EndBranch(c)) return;
  // The structure opened later has the higher rule number; with nothing
  // open both are -1 and EndRecord reports the END as illegal.
  Count block = c.Block.back();
  if (block <= OpenRecord(c)) {
    EndRecord(c);
  } else {
    EndBlock(c, block);
  }
}

// WHILE (expression): one parenthesised field. The criterion is stored as
// for the three-field form, with OP_EXPR and the expression as operand 1.
void WhileExpression(Compilation& c) {
  const SourceLine& line = c.Line;
  if (c.IfPending) {
    Error(c, c.LineNo, "WHILE criteria already specified: %s",
          line.text.c_str());
  }
  UseAddition(c);
  if (c.Rule < kRuleRoom) {
    c.IfType[c.Rule] = OP_EXPR;
    c.IfOp1Text[c.Rule] = line.field[1];
    c.IfOp2Text[c.Rule].clear();
    c.IfLine[c.Rule] = c.LineNo;
  }
  c.IfPending = c.LineNo;
}

void WhileCommand(Compilation& c) {
  const SourceLine& line = c.Line;
  if (line.count == 2 && IsExpressionText(line.field[1])) {
    WhileExpression(c);
    return;
  }
  std::string_view op = line.count >= 3 ? line.field[2] : std::string_view();
  uint16_t type = IfXlat(op);
  if (type == OP_NONE) {
    Error(c, c.LineNo, "Illegal WHILE operator: %.*s",
          static_cast<int>(op.size()), op.data());
  }
  RequireFields(c, 4, 4);
  if (c.IfPending) {
    Error(c, c.LineNo, "WHILE criteria already specified: %s",
          line.text.c_str());
  }
  // The criterion belongs to the rule the next rule-creating line makes.
  if (c.Rule < kRuleRoom) {
    c.IfType[c.Rule] = type;
    c.IfOp1Text[c.Rule] = line.field[1];
    c.IfOp2Text[c.Rule] = line.field[3];
    c.IfLine[c.Rule] = c.LineNo;
  }
  c.IfPending = c.LineNo;
}

void ControlCommand(Compilation& c) {
  RequireFields(c, 1, 1);
  SimpleRule(c, static_cast<uint16_t>(RuleXlat(c.Line.field[0])), "1");
  FinishRule(c);
}

void UndefineCommand(Compilation& c) {
  RequireFields(c, 2, 2);
  Count n = SimpleRule(c, TYPE_UNDEFINE, "");
  if (n < kRuleRoom) c.RuleUndef[n] = c.Line.field[1];
  FinishRule(c);
}

void SeekCommand(Compilation& c) {
  RequireFields(c, 2, 2);
  Count n = SimpleRule(c, TYPE_SEEK, "1");
  if (IsExpressionText(c.Line.field[1])) UseAddition(c);
  if (n < kRuleRoom) c.RecSizeText[n] = c.Line.field[1];
  FinishRule(c);
}

void OrderCommand(Compilation& c) {
  RequireFields(c, 2, 2);
  if (c.ByteForward != ORDER_HOST) {
    Error(c, c.LineNo, "Byte ORDERing already specified");
  }
  std::string_view word = c.Line.field[1];
  int order = Order(word);
  if (order < 0) {
    Error(c, c.LineNo, "Illegal byte ORDERing: %.*s",
          static_cast<int>(word.size()), word.data());
  }
  RefusePendingWhile(c);
  c.ByteForward = order;
}

void OmitCommand(Compilation& c) {
  RequireFields(c, 2, 2);
  RefusePendingWhile(c);
  c.Omit.emplace_back(c.Line.field[1]);
}

void Omit0Command(Compilation& c) {
  RequireFields(c, 2, 2);
  RefusePendingWhile(c);
  c.Omit0.emplace_back(c.Line.field[1]);
}

void ResolveUndefine(Compilation& c, int x) {
  if (c.RuleType[x] != TYPE_UNDEFINE) return;
  Count ref = 0;
  if (!LookupLabel(c, c.RuleUndef[x], &ref)) {
    Error(c, c.RuleLine[x], "Invalid UNDEFINE Label: %s", c.RuleUndef[x].c_str());
  }
  c.RecSize[x] = ref;
  c.RuleUndef[x].clear();
  if (TypeOf(c, ref) == TYPE_RECORD) {
    Error(c, c.RuleLine[x], "UNDEFINE label cannot reference a RECORD");
  }
}

void ResolveWhile(Compilation& c, int x) {
  if (c.IfType[x] == OP_NONE) return;
  if (c.IfType[x] == OP_EXPR) {
    c.IfOp1[x] = CompileExpression(c, c.IfOp1Text[x], c.IfLine[x]);
    return;
  }
  ResolveOperand(c, x, 1, c.IfOp1Text[x], &c.IfOp1[x], &c.IfFlag1[x]);
  ResolveOperand(c, x, 2, c.IfOp2Text[x], &c.IfOp2[x], &c.IfFlag2[x]);
  if (c.bWarnAll) WarnSignedCompare(c, x);
}

void WarnSignedCompare(Compilation& c, int x) {
  uint16_t op = c.IfType[x];
  if (op != OP_EQ && op != OP_NE) return;
  for (int which = 0; which < 2; ++which) {
    bool ref = which == 0 ? c.IfFlag1[x] : c.IfFlag2[x];
    bool other_ref = which == 0 ? c.IfFlag2[x] : c.IfFlag1[x];
    int64_t rule = which == 0 ? c.IfOp1[x] : c.IfOp2[x];
    int64_t number = which == 0 ? c.IfOp2[x] : c.IfOp1[x];
    const std::string& label = which == 0 ? c.IfOp1Text[x] : c.IfOp2Text[x];
    const std::string& hex = which == 0 ? c.IfOp2Text[x] : c.IfOp1Text[x];
    if (!ref || other_ref || rule < 0 || hex.size() < 2 || hex[0] != '0' ||
        (hex[1] != 'x' && hex[1] != 'X'))
      continue;
    // An XTINY or XSHORT compares sign-extended to 32 bits: the hex numbers
    // between its top bit and the 32-bit values it extends to are never met.
    uint16_t type = c.RuleType[rule];
    int64_t top = type == TYPE_XTINY ? 0x80 : type == TYPE_XSHORT ? 0x8000 : 0;
    if (top == 0 || number < top || number >= 0x100000000LL - top) continue;
    c.Warnings.push_back("Line " + std::to_string(c.IfLine[x]) + ", " +
                         (type == TYPE_XTINY ? "XTINY " : "XSHORT ") + label +
                         " compares as a signed number: " + hex +
                         " never equals it; write WHILE (" + label +
                         (op == OP_EQ ? " == " : " != ") + hex + ")");
  }
}

void ApplyOmits(Compilation& c) {
  for (const std::string& label : c.Omit) {
    if (!MarkRules(c, label, FLAG_OMIT)) {
      Error(c, c.LineNo, "Invalid (OMIT) label: %s", label.c_str());
    }
  }
  for (const std::string& label : c.Omit0) {
    if (!MarkRules(c, label, FLAG_OMIT0)) {
      Error(c, c.LineNo, "Invalid (OMIT0) label: %s", label.c_str());
    }
  }
}

}  // namespace vexlor::compiler
