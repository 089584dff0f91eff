// The commands for what modern formats hold: the newer field types (bit
// fields, character codes, numbers written as text, variable-length
// integers, UTF-8 and UTF-16 text), ORDER as a rule, names for values
// (NAMES) and visits at an offset (AT). Each marks the run as version 1.
#include <string>

#include "compiler/commands.h"
#include "compiler/error.h"
#include "compiler/expressions.h"
#include "compiler/labels.h"
#include "compiler/source_lines.h"

namespace vexlor::compiler {
namespace {

// What the third field of a newer field type holds.
enum Width : uint8_t {
  WIDTH_COUNT,  // an optional instance count, as for the first types
  WIDTH_BITS,   // bits, 1 to 64
  WIDTH_CODE,   // characters, 1 to 8
  WIDTH_TEXT,   // bytes of a number written as text, 1 to 64
  WIDTH_BYTES,  // bytes of a text: a number, a label, -1
};

struct ModernField {
  const char* word;
  uint16_t type;
  Width width;
};

constexpr ModernField kModernFields[] = {
    {"BITS", TYPE_BITS, WIDTH_BITS},       {"CODE", TYPE_CODE, WIDTH_CODE},
    {"OCTAL", TYPE_OCTAL, WIDTH_TEXT},     {"DECIMAL", TYPE_DECIMAL, WIDTH_TEXT},
    {"VLQ", TYPE_VLQ, WIDTH_COUNT},        {"LEB128", TYPE_LEB128, WIDTH_COUNT},
    {"SLEB128", TYPE_SLEB128, WIDTH_COUNT}, {"UTF8", TYPE_UTF8, WIDTH_BYTES},
    {"UTF16LE", TYPE_UTF16LE, WIDTH_BYTES}, {"UTF16BE", TYPE_UTF16BE, WIDTH_BYTES},
};

const ModernField* FindModernField(uint16_t type) {
  for (const ModernField& f : kModernFields) {
    if (f.type == type) return &f;
  }
  return nullptr;
}

// A fixed width from `low` to `high`, or the error `message`.
int64_t FixedWidth(const Compilation& c, std::string_view text, int64_t low,
                   int64_t high, const char* message) {
  int32_t v = 0;
  if (!ParseNumber(text, &v) || v < low || v > high) {
    Error(c, c.LineNo, "%s%.*s", message, static_cast<int>(text.size()),
          text.data());
  }
  return v;
}

// A rule without label that completes at once.
Count PlainRule(Compilation& c, uint16_t type, std::string_view len) {
  Count n = StoreRule(c, type, ".", len);
  SetNext(c, n, static_cast<int>(n + 1));
  c.LastAddr = n;
  return n;
}

// Splits `text` into fields at blanks and tabs, text from '"' to the next
// unescaped '"' being one field whatever it holds.
std::vector<std::string_view> AllFields(std::string_view text) {
  std::vector<std::string_view> fields;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i == text.size()) break;
    size_t start = i;
    if (text[i] == '"') {
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) ++i;
      }
      if (i < text.size()) ++i;
    }
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    fields.push_back(text.substr(start, i - start));
  }
  return fields;
}

}  // namespace

int ModernFieldXlat(std::string_view word) {
  for (const ModernField& f : kModernFields) {
    if (word == f.word) return f.type;
  }
  return -1;
}

bool IsModernField(int type) {
  return type >= 0 && FindModernField(static_cast<uint16_t>(type)) != nullptr;
}

bool ModernNeedsThirdField(int type) {
  const ModernField* f = FindModernField(static_cast<uint16_t>(type));
  return f != nullptr && f->width != WIDTH_COUNT;
}

void TakeModernWidth(Compilation& c, Count n, int type,
                     std::string_view third, std::string_view* count) {
  UseAddition(c);
  const ModernField* f = FindModernField(static_cast<uint16_t>(type));
  int64_t width = 0;
  switch (f->width) {
    case WIDTH_COUNT: return;
    case WIDTH_BITS:
      width = FixedWidth(c, third, 1, 64, "Invalid bit count: ");
      break;
    case WIDTH_CODE:
      width = FixedWidth(c, third, 1, 8, "Invalid code length: ");
      break;
    case WIDTH_TEXT:
      width = FixedWidth(c, third, 1, 64, "Invalid text width: ");
      break;
    case WIDTH_BYTES:
      if (n < kRuleRoom) c.RecSizeText[n] = third;
      *count = std::string_view();
      return;
  }
  if (n < kRuleRoom) c.RecSize[n] = width;
  *count = std::string_view();
}

void OrderRuleCommand(Compilation& c) {
  RequireFields(c, 2, 2);
  std::string_view word = c.Line.field[1];
  int order = Order(word);
  if (order < 0) {
    Error(c, c.LineNo, "Illegal byte ORDERing: %.*s",
          static_cast<int>(word.size()), word.data());
  }
  UseAddition(c);
  Count n = PlainRule(c, TYPE_ORDER, "1");
  if (n < kRuleRoom) c.RecSize[n] = order;
  FinishRule(c);
}

void AtCommand(Compilation& c) {
  RequireFields(c, 2, 3);
  UseAddition(c);
  std::string_view count = c.Line.count == 3 ? c.Line.field[2] : "1";
  Count n = StoreRule(c, TYPE_AT, "..", count);
  if (n < kRuleRoom) c.RecSizeText[n] = c.Line.field[1];
  OpenBlock(c, n);
}

void NamesCommand(Compilation& c) {
  // The pairs are read from the whole line: a NAMES line may name many
  // values, more than the fields the handlers keep.
  std::vector<std::string_view> fields = AllFields(c.Line.text);
  if (fields.size() < 4 || fields.size() % 2 != 0) {
    Error(c, c.LineNo, "Illegal number of arguments:\n       >>>> %s",
          c.Line.text.c_str());
  }
  if (c.IfPending) {
    Error(c, c.LineNo, "WHILE criteria specified for NAMES command");
  }
  UseAddition(c);
  for (size_t i = 2; i < fields.size(); i += 2) {
    std::string_view name = fields[i + 1];
    std::string text(name);
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
      text.clear();
      for (size_t k = 1; k + 1 < name.size(); ++k) {
        if (name[k] == '\\' && k + 2 < name.size()) ++k;
        text += name[k];
      }
    }
    if (text.empty() || text.size() > kMaxTextBytes) {
      Error(c, c.LineNo, "Invalid name: %.*s", static_cast<int>(name.size()),
            name.data());
    }
    if (c.Names.size() >= static_cast<size_t>(kMaxNames)) {
      Error(c, c.LineNo, "Too many names");
    }
    int index = AddText(c, text);
    c.Names.push_back({std::string(fields[1]), std::string(fields[i]), index,
                       c.LineNo});
  }
}

void ResolveNames(Compilation& c) {
  for (const NamesEntry& e : c.Names) {
    Count rule = 0;
    if (!LookupLabel(c, e.label, &rule) || rule < 0) {
      Error(c, e.line, "Invalid NAMES label: %s", e.label.c_str());
    }
    uint16_t type = c.RuleType[rule];
    TypeInfo info = TypeInfoIn(type, kFormatVersion1);
    if (type == TYPE_RECORD || info.number == NUM_NONE ||
        info.number == NUM_LENGTH) {
      Error(c, e.line, "NAMES label names no number: %s", e.label.c_str());
    }
    NameLine line{static_cast<uint16_t>(rule), false, 0,
                  static_cast<uint16_t>(e.text)};
    // A code as CASE takes one, else a number as a field's count is.
    bool code = false;
    bool constant = ParseConstant(e.value, &line.bNegative, &line.uValue, &code);
    if (code ? !constant : !ParseExactValue(e.value, &line.bNegative, &line.uValue)) {
      Error(c, e.line, "Invalid NAMES value: %s", e.value.c_str());
    }
    for (const NameLine& other : c.NameLines) {
      if (other.rule == line.rule && other.uValue == line.uValue &&
          other.bNegative == line.bNegative) {
        Error(c, e.line, "Value named twice: %s", e.value.c_str());
      }
    }
    c.NameLines.push_back(line);
  }
}

}  // namespace vexlor::compiler
