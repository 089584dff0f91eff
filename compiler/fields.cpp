// Field and RECORD commands: the rule they create, and the resolution of
// sizes and instance counts after the last line.
#include <string>

#include "compiler/commands.h"
#include "compiler/error.h"
#include "compiler/labels.h"
#include "compiler/source_lines.h"

namespace vexlor::compiler {

void FieldCommand(Compilation& c) {
  const SourceLine& line = c.Line;
  int type = RuleXlat(line.field[0]);
  if (type < 0 || type >= TYPE_FIRST_CONTROL) {
    Error(c, c.LineNo, "Illegal command:\n       >>>> %s", line.text.c_str());
  }
  RequireFields(c, 2, 3);
  std::string_view label = line.field[1];
  if (!IsLabelForm(label)) {
    Error(c, c.LineNo, "Illegal character(s) in label: %.*s",
          static_cast<int>(label.size()), label.data());
  }
  if (label.size() > kMaxLabelWritten) {
    Error(c, c.LineNo, "Label too long: %.*s", static_cast<int>(label.size()),
          label.data());
  }
  Count n = StoreRule(c, static_cast<uint16_t>(type), label,
                      line.count == 3 ? line.field[2] : std::string_view());
  AddLabel(c, label);
  // A RECORD stays open for its members; a field closes its label at once.
  if (type != TYPE_RECORD) {
    RemoveLabel(c);
    SetNext(c, n, static_cast<int>(n + 1));
  }
  FinishRule(c);
}

void ResolveSize(Compilation& c, int x) {
  const std::string& size = c.RecSizeText[x];
  if (size.empty()) {
    if (c.RuleType[x] == TYPE_BLOCK) c.RecSize[x] = SIZE_NONE;
    return;
  }
  ValueKind kind = ReadValue(c, size, &c.RecSize[x]);
  if (kind == VALUE_INVALID || (kind == VALUE_NUMBER && c.RecSize[x] == 0)) {
    Error(c, c.RuleLine[x], "Invalid RECORD size: %s", size.c_str());
  }
  if (kind == VALUE_RECORD) {
    Error(c, c.RuleLine[x], "Size cannot reference a RECORD");
  }
  if (kind == VALUE_RULE) c.RecFlag[x] = FLAG_SIZE_REF;
}

void ResolveCount(Compilation& c, int x) {
  std::string_view count = c.RuleLenText[x];
  if (count.empty()) count = "1";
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
