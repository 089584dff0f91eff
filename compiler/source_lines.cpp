/*
 * Splits a raw source line into fields and turns single words into codes and numbers. ReadFields
 * first makes the printable copy of the line, then cuts it with FieldEnd; the command handlers
 * check the count with RequireFields and pass fields to the keyword lookups and number parsers.
 * The parsers report failure by returning false and leave the caller's value untouched, so the
 * caller words the error.
 */
#include "compiler/source_lines.h"

#include "compiler/error.h"
#include "format/rule_format.h"

namespace vexlor::compiler {
namespace {

struct Keyword {
  const char* word;
  int code;
};

constexpr Keyword kRuleXlat[] = {
#define VEXLOR_KEYWORD(code, name, ...) {#name, code},
    VEXLOR_RULE_TYPES(VEXLOR_KEYWORD)
#undef VEXLOR_KEYWORD
};

// Neither code may be 0, which BlockXlat returns for any other word.
constexpr Keyword kBlockXlat[] = {{"BEGIN", 1}, {"REPEAT", LEN_UNLIMITED}};

constexpr Keyword kIfXlat[] = {
#define VEXLOR_OPERATOR(code, name, text) {text, code},
    VEXLOR_WHILE_OPS(VEXLOR_OPERATOR)
#undef VEXLOR_OPERATOR
};

constexpr Keyword kOrder[] = {{"LSB", ORDER_LSB}, {"MSB", ORDER_MSB}};

template <size_t N>
int Find(const Keyword (&table)[N], std::string_view word, int missing) {
  for (const Keyword& k : table) {
    if (word == k.word) return k.code;
  }
  return missing;
}

bool IsBlank(char ch) { return ch == ' ' || ch == '\t'; }
bool IsLetter(char ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '_';
}
bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// The value of a hexadecimal digit of either case, or -1.
int HexDigit(char ch) {
  if (IsDigit(ch)) return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

// "0x" or "0X" and hexadecimal digits whose value fits in 32 unsigned bits.
bool ParseHex(std::string_view text, int64_t* value) {
  if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
    return false;
  int64_t v = 0;
  for (char ch : text.substr(2)) {
    int d = HexDigit(ch);
    if (d < 0) return false;
    v = v * 16 + d;
    // Testing after each digit keeps v far below the int64_t limit however long the text is.
    // "0xFFFFFFFF" passes; the ninth digit of "0x100000000" makes 4294967296 and is refused.
    if (v > 0xFFFFFFFFLL) return false;
  }
  *value = v;
  return true;
}

// Copies the raw line into `text`, control characters in caret form.
void ShowLine(std::string_view raw, std::string& text) {
  text.clear();
  for (char ch : raw) {
    unsigned char u = static_cast<unsigned char>(ch);
    // Tabs stay because they still separate fields later. Bytes from 0x80 up pass unchanged, which
    // needs the unsigned value: a signed char would be negative here.
    if (u == '\t' || (u >= 0x20 && u != 0x7F)) {
      text += ch;
    } else {
      text += '^';
      text += static_cast<char>(u ^ 0x40);  // NUL -> @, ESC -> [, DEL -> ?
    }
  }
}

}  // namespace

namespace {

// The end of the field that starts at `start`: the first blank outside
// parentheses and quotes. Text from "(" to its matching ")", and from '"'
// to the next '"' not escaped by a backslash, belongs to the field whatever
// it holds. `balanced` is cleared when the line ends inside either.
size_t FieldEnd(std::string_view text, size_t start, bool* balanced) {
  int depth = 0;
  size_t i = start;
  for (; i < text.size(); ++i) {
    char ch = text[i];
    if (ch == '"') {
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        // Steps over the escaped character, so \" does not close the text. The bound keeps i from
        // passing the end, which the test after the loop relies on.
        if (text[i] == '\\' && i + 1 < text.size()) ++i;
      }
      if (i == text.size()) {
        *balanced = false;
        return i;
      }
    } else if (ch == '(') {
      ++depth;
    } else if (ch == ')' && depth > 0) {
      --depth;
    } else if (IsBlank(ch) && depth == 0) {
      // In "(A 1) B" the blank at 2 is inside the parentheses, so the field ends at 5.
      break;
    }
  }
  if (depth > 0) *balanced = false;
  return i;
}

}  // namespace

// The fields are views into line.text, valid only until it changes, and `raw` must not point into
// it, as ShowLine clears it first. `count` goes on past kKeptFields; later fields are only in
// `all`.
void ReadFields(std::string_view raw, SourceLine& line) {
  if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
  ShowLine(raw, line.text);
  line.count = 0;
  line.all.clear();
  line.balanced = true;
  std::string_view rest = line.text;
  while (true) {
    size_t start = 0;
    while (start < rest.size() && IsBlank(rest[start])) ++start;
    if (start == rest.size()) break;
    size_t end = FieldEnd(rest, start, &line.balanced);
    std::string_view field = rest.substr(start, end - start);
    if (line.count < kKeptFields) line.field[line.count] = field;
    line.all.push_back(field);
    ++line.count;
    rest.remove_prefix(end);
  }
}

int RuleXlat(std::string_view word) { return Find(kRuleXlat, word, -1); }
int BlockXlat(std::string_view word) { return Find(kBlockXlat, word, 0); }
uint16_t IfXlat(std::string_view word) {
  return static_cast<uint16_t>(Find(kIfXlat, word, OP_NONE));
}
int Order(std::string_view word) { return Find(kOrder, word, -2); }

// A dot is refused, which keeps the dots of an absolute label unambiguous as separators.
bool IsLabelForm(std::string_view label) {
  if (label.empty() || !IsLetter(label[0])) return false;
  for (char ch : label) {
    if (!IsLetter(ch) && !IsDigit(ch)) return false;
  }
  return true;
}

bool ParseNumber(std::string_view text, int32_t* value) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  // The negative side reaches one further: "-2147483648" is accepted, "2147483648" is not.
  const int64_t limit = negative ? 2147483648LL : 2147483647LL;
  int64_t v = 0;
  for (char ch : text) {
    if (!IsDigit(ch)) return false;
    v = v * 10 + (ch - '0');
    if (v > limit) return false;
  }
  *value = static_cast<int32_t>(negative ? -v : v);
  return true;
}

// Decimal is tried first, so "010" is 10. A sign before "0x" fits neither form and fails.
bool ParseValue(std::string_view text, int64_t* value) {
  int32_t decimal;
  if (ParseNumber(text, &decimal)) {
    *value = decimal;
    return true;
  }
  return ParseHex(text, value);
}

bool ParseExactValue(std::string_view text, bool* negative, uint64_t* value) {
  *negative = false;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    // 18 characters are "0x" and 16 digits, a full 64 bits; extra leading zeros count too.
    if (text.size() > 18) return false;
    uint64_t v = 0;
    for (char ch : text.substr(2)) {
      int d = HexDigit(ch);
      if (d < 0) return false;
      v = v * 16 + static_cast<unsigned>(d);
    }
    *value = v;
    return true;
  }
  bool minus = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
  if (text.empty()) return false;
  uint64_t v = 0;
  for (char ch : text) {
    if (!IsDigit(ch)) return false;
    unsigned d = static_cast<unsigned>(ch - '0');
    // Tests before multiplying, since unsigned overflow would wrap unnoticed. With v at
    // 1844674407370955161, a 5 still fits and gives UINT64_MAX, but a 6 is refused.
    if (v > (UINT64_MAX - d) / 10) return false;
    v = v * 10 + d;
  }
  // The lowest negative value is -2^63. Negatives are stored in two's complement, "-1" as
  // UINT64_MAX with `negative` set, while "-0" comes out the same as "0".
  if (minus && v > (uint64_t{1} << 63)) return false;
  *negative = minus && v != 0;
  *value = minus ? 0 - v : v;
  return true;
}

void RequireFields(const Compilation& c, int min, int max) {
  if (c.Line.count < min || c.Line.count > max) {
    Error(c, c.LineNo, "Illegal number of arguments:\n       >>>> %s",
          c.Line.text.c_str());
  }
}

}  // namespace vexlor::compiler
