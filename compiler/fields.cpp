// Field and RECORD commands: the rule they create, and the resolution of
// sizes and instance counts after the last line.
#include <string>

#include "compiler/commands.h"
#include "compiler/error.h"
#include "compiler/expressions.h"
#include "compiler/labels.h"
#include "compiler/source_lines.h"

namespace vexlor::compiler {
namespace {

// HEX needs its count and ASCIIZ its most bytes; every other field and
// RECORD takes an optional count.
bool NeedsThirdField(int type) { return type == TYPE_HEX || type == TYPE_ASCIIZ; }

// What a rule's record-size field may hold, and its two messages.
struct SizeField {
  const char* invalid;    // followed by the text as written
  const char* to_record;  // a label that names a RECORD
  bool zero_ok;
  bool negative_ok;
};

constexpr SizeField kBlockSize = {"Invalid RECORD size: ",
                                  "Size cannot reference a RECORD", false, true};
constexpr SizeField kAsciizMax = {"Invalid ASCIIZ maximum: ",
                                  "ASCIIZ maximum cannot reference a RECORD",
                                  false, true};
// An offset is never negative; offset 0 is a SEEK that cannot move.
constexpr SizeField kSeekTarget = {"Invalid SEEK offset: ",
                                   "SEEK offset cannot reference a RECORD",
                                   true, false};
constexpr SizeField kAtTarget = {"Invalid AT offset: ",
                                 "AT offset cannot reference a RECORD", true,
                                 false};
// A text's bytes: -1 reads up to a zero character, 0 reads nothing.
constexpr SizeField kTextBytes = {"Invalid text size: ",
                                  "Text size cannot reference a RECORD", true,
                                  true};

// Reads a record-size field as a label or a number; a label sets
// FLAG_SIZE_REF.
void ResolveSizeField(Compilation& c, int x, const SizeField& f) {
  const std::string& text = c.RecSizeText[x];
  if (IsExpressionText(text)) {
    c.RecSize[x] = CompileExpression(c, text, c.RuleLine[x]);
    c.RecFlag[x] = FLAG_SIZE_EXPR;
    return;
  }
  ValueKind kind = ReadValue(c, text, &c.RecSize[x]);
  bool number = kind == VALUE_NUMBER;
  if (kind == VALUE_INVALID || (number && !f.zero_ok && c.RecSize[x] == 0) ||
      (number && !f.negative_ok && c.RecSize[x] < 0)) {
    Error(c, c.RuleLine[x], "%s%s", f.invalid, text.c_str());
  }
  if (kind == VALUE_RECORD) Error(c, c.RuleLine[x], "%s", f.to_record);
  if (kind == VALUE_RULE) c.RecFlag[x] = FLAG_SIZE_REF;
}

}  // namespace

void FieldCommand(Compilation& c) {
  const SourceLine& line = c.Line;
  int type = RuleXlat(line.field[0]);
  if (type < 0) type = ModernFieldXlat(line.field[0]);
  bool modern = IsModernField(type);
  if (type < 0 || (type != TYPE_RECORD && !modern &&
                   TypeInfoOf(static_cast<uint16_t>(type)).kind != KIND_FIELD)) {
    Error(c, c.LineNo, "Illegal command:\n       >>>> %s", line.text.c_str());
  }
  bool third_needed = modern ? ModernNeedsThirdField(type) : NeedsThirdField(type);
  RequireFields(c, third_needed ? 3 : 2, 3);
  std::string_view label = line.field[1];
  RefuseBadLabel(c, label);
  // An ASCIIZ field is one instance; its third field is its most bytes.
  bool asciiz = type == TYPE_ASCIIZ;
  std::string_view third = line.count == 3 ? line.field[2] : std::string_view();
  std::string_view count = asciiz ? std::string_view() : third;
  Count n = c.Rule;
  if (modern) TakeModernWidth(c, n, type, third, &count);
  n = StoreRule(c, static_cast<uint16_t>(type), label, count);
  if (asciiz && IsExpressionText(third)) UseAddition(c);
  if (asciiz && n < kRuleRoom) c.RecSizeText[n] = third;
  if (n >= kRuleRoom) {
    PassLabel(c, label, type == TYPE_RECORD);
    FinishRule(c);
    return;
  }
  AddLabel(c, label);
  // A RECORD stays open for its members; a field closes its label at once.
  if (type != TYPE_RECORD) {
    RemoveLabel(c);
    SetNext(c, n, static_cast<int>(n + 1));
  }
  FinishRule(c);
}

void ResolveSize(Compilation& c, int x) {
  uint16_t type = c.RuleType[x];
  if (c.RecSizeText[x].empty()) {
    if (type == TYPE_BLOCK) c.RecSize[x] = SIZE_NONE;
    return;
  }
  ResolveSizeField(c, x, type == TYPE_ASCIIZ ? kAsciizMax
                         : type == TYPE_SEEK ? kSeekTarget
                         : type == TYPE_AT   ? kAtTarget
                         : IsModernField(type) ? kTextBytes
                                             : kBlockSize);
  if (IsModernField(type) && c.RecFlag[x] == 0 && c.RecSize[x] < -1) {
    Error(c, c.RuleLine[x], "%s%s", kTextBytes.invalid, c.RecSizeText[x].c_str());
  }
}

void ResolveCount(Compilation& c, int x) {
  std::string_view count = c.RuleLenText[x];
  if (count.empty()) count = "1";
  if (IsExpressionText(count)) {
    c.RuleLen[x] = CompileExpression(c, count, c.RuleLine[x]);
    c.RuleFlag[x] = FLAG_LEN_EXPR;
    return;
  }
  ValueKind kind = ReadValue(c, count, &c.RuleLen[x]);
  if (kind == VALUE_INVALID || (kind == VALUE_NUMBER && c.RuleLen[x] == 0)) {
    Error(c, c.RuleLine[x], "Invalid instance count: %.*s",
          static_cast<int>(count.size()), count.data());
  }
  if (kind == VALUE_RECORD) {
    Error(c, c.RuleLine[x], "Instance count cannot reference a RECORD");
  }
  if (kind == VALUE_RULE) c.RuleFlag[x] = FLAG_LEN_REF;
}

}  // namespace vexlor::compiler

namespace vexlor::compiler {
namespace {

// Whether reference `ref` names a rule inside block x (its members and
// theirs). Such a value is read only while an instance runs, after the
// block has taken its size or count for that instance.
bool IsOwnMember(const Compilation& c, int x, int64_t ref) {
  return ref > x && ref < c.RuleEnd[x];
}

void Warn(Compilation& c, int x, const char* what, const std::string& text) {
  std::string block = c.RuleLabel[x].data();
  block = block == ".." ? "a BEGIN/REPEAT block" : "RECORD " + block;
  c.Warnings.push_back("Line " + std::to_string(c.RuleLine[x]) + ", " + block +
                       " takes its " + what + " from its own member " + text +
                       ": its first instance has no such limit");
}

}  // namespace

void WarnSelfReference(Compilation& c, int x) {
  if (c.RuleType[x] != TYPE_BLOCK) return;
  if ((c.RecFlag[x] & FLAG_SIZE_REF) && IsOwnMember(c, x, c.RecSize[x])) {
    Warn(c, x, "size", c.RecSizeText[x]);
  }
  if ((c.RuleFlag[x] & FLAG_LEN_REF) && IsOwnMember(c, x, c.RuleLen[x])) {
    Warn(c, x, "instance count", c.RuleLenText[x]);
  }
}

}  // namespace vexlor::compiler
