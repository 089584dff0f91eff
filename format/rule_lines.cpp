/*
 * Turns the lines of a compiled rule file into text and back, and checks that expression programs
 * keep their stack within bounds. Writers append to a string; readers pull characters one at a
 * time from a RuleSource and so must be called in the order in which the lines were written.
 * Readers split on white space alone, so line ends carry no meaning to them. They check form and
 * number ranges, while links between rules, flags and text indexes pass through unchecked.
 * CheckProgram works on instructions already in memory and needs the rule count.
 */
#include "format/rule_lines.h"

#include <cstdio>
#include <cstring>

namespace vexlor {
namespace {

// Room for the longest line: a header with a full name token, or a rule
// line with a full label and every number at its widest.
constexpr size_t kLineMax = kNameField + 64;

// The longest number token: a sign and the digits of any 64-bit value.
constexpr size_t kNumberMax = 24;

// A negative end-of-input value is not white, so ReadToken's skipping loop stops at the end of the
// file.
bool IsWhite(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' ||
         c == '\f';
}

// Reads one token of at most `max` characters into `out` (zero-terminated).
bool ReadToken(RuleSource& in, char* out, size_t max) {
  // `out` needs max + 1 bytes. The one white character after a token is consumed with it, and a
  // token one character too long fails with the rest of it still unread.
  int c;
  do c = in.next(in.context);
  while (IsWhite(c));
  size_t len = 0;
  while (c >= 0 && !IsWhite(c)) {
    if (len == max) return false;
    out[len++] = static_cast<char>(c);
    c = in.next(in.context);
  }
  out[len] = '\0';
  return len > 0;
}

// A decimal token, optionally signed, whose value lies in [lo, hi].
bool ReadNumber(RuleSource& in, long long lo, long long hi, long long* value) {
  char token[kNumberMax + 1];
  if (!ReadToken(in, token, kNumberMax)) return false;
  const char* p = token;
  bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  // A sign alone is no number.
  if (*p == '\0') return false;
  long long v = 0;
  for (; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
    v = v * 10 + (*p - '0');
    if (v > hi - lo) return false;  // far out of range: stop before overflow
  }
  if (negative) v = -v;
  // The sign is known only now, so this is the exact check: for a 16-bit field 70000 and -40000
  // both get through the digit loop and are refused here.
  if (v < lo || v > hi) return false;
  *value = v;
  return true;
}

// A 16-bit field, "%u" or "%d": either reading of its bits is accepted.
bool ReadWord(RuleSource& in, uint16_t* out) {
  // "-1" and "65535" both store 65535, which is why references and `next` can be written in either
  // spelling.
  long long v;
  if (!ReadNumber(in, -32768, 65535, &v)) return false;
  *out = static_cast<uint16_t>(v);
  return true;
}

// A 32-bit field, signed or unsigned, kept as written.
bool ReadLong(RuleSource& in, int64_t* out) {
  // -1 and 4294967295 stay different in the 64-bit result, though their low 32 bits are equal; a
  // user of the value must choose the reading.
  long long v;
  if (!ReadNumber(in, INT32_MIN, UINT32_MAX, &v)) return false;
  *out = v;
  return true;
}

}  // namespace

void WriteHeaderLine(std::string& out, const HeaderLine& line) {
  char buf[kLineMax];
  std::snprintf(buf, sizeof buf, "-1 %s %u %u %d\r\n", line.name,
                line.version, line.count, line.order);
  out += buf;
}

// `next` is held unsigned but printed signed, so a stored 65535 appears as -1, the NEXT_END
// spelling.
void WriteRuleLine(std::string& out, const RuleLine& line) {
  char buf[kLineMax];
  std::snprintf(buf, sizeof buf, "%u %s %u %lld %lld %d\r\n", line.type,
                line.label, line.flags, static_cast<long long>(line.len),
                static_cast<long long>(line.size),
                static_cast<int16_t>(line.next));
  out += buf;
}

void WriteWhileLine(std::string& out, const WhileLine& line) {
  char buf[kLineMax];
  std::snprintf(buf, sizeof buf, "%u %u %u %lld %lld\r\n", line.op, line.ref1,
                line.ref2, static_cast<long long>(line.op1),
                static_cast<long long>(line.op2));
  out += buf;
}

const char* RuleReadMessage(RuleReadError error) {
  switch (error) {
    case READ_OK: return "";
    case READ_BAD_HEADER: return "Error reading rule information";
    case READ_VERSION: return "Version mismatch";
    case READ_TOO_MANY: return "Too many rules";
    case READ_BAD_RULE: return "Error reading rule(s)";
    case READ_BAD_WHILE: return "Error reading WHILE(s)";
    case READ_BAD_EXPR: return "Error reading expression(s)";
    case READ_BAD_TEXT: return "Error reading text(s)";
    case READ_BAD_NAME: return "Error reading name(s)";
  }
  return "";
}

// The checks run in a fixed order: form, version, rule count, byte order, then the empty file. On
// a version mismatch line.version stays 0, and count and order are not set.
RuleReadError ReadHeaderLine(RuleSource& in, HeaderLine& line) {
  char marker[kNumberMax + 1];
  uint16_t wVersion, wCount, wOrder;
  line.version = kFormatVersion;
  if (!ReadToken(in, marker, 2) || strcmp(marker, "-1") != 0 ||
      !ReadToken(in, line.name, kNameField - 1) || !ReadWord(in, &wVersion) ||
      !ReadWord(in, &wCount) || !ReadWord(in, &wOrder))
    return READ_BAD_HEADER;
  // A wrong version is reported before a rule count too large.
  if (wVersion != kFormatVersion && wVersion != kFormatVersion1)
    return READ_VERSION;
  line.version = wVersion;
  line.count = wCount;
  // Both "-1" and "65535" arrive as 65535 and become -1 here, which is ORDER_HOST.
  line.order = static_cast<int16_t>(wOrder);
  if (wCount > static_cast<unsigned>(MaxRulesIn(wVersion))) return READ_TOO_MANY;
  // An order the listing cannot name is no rule file of ours.
  if (line.order != ORDER_LSB && line.order != ORDER_MSB &&
      line.order != ORDER_HOST)
    return READ_BAD_HEADER;
  // A file of no rules would restart an empty walk for ever.
  if (wCount == 0) return READ_BAD_HEADER;
  return READ_OK;
}

// A label may have 17 characters here, one more than the compiler writes. Type and flags may be
// any 16-bit value, and a failure can leave the line partly filled.
RuleReadError ReadRuleLine(RuleSource& in, RuleLine& line) {
  if (!ReadWord(in, &line.type) || !ReadToken(in, line.label, kLabelField - 1) ||
      !ReadWord(in, &line.flags) || !ReadLong(in, &line.len) ||
      !ReadLong(in, &line.size) || !ReadWord(in, &line.next))
    return READ_BAD_RULE;
  return READ_OK;
}

RuleReadError ReadWhileLine(RuleSource& in, WhileLine& line) {
  if (!ReadWord(in, &line.op) || !ReadWord(in, &line.ref1) ||
      !ReadWord(in, &line.ref2) || !ReadLong(in, &line.op1) ||
      !ReadLong(in, &line.op2))
    return READ_BAD_WHILE;
  return READ_OK;
}

namespace {

// An exact number token: an optional minus and decimal digits, -2^63 to
// 2^64-1.
bool ReadExact(RuleSource& in, bool* bNegative, uint64_t* value) {
  char token[kNumberMax + 1];
  if (!ReadToken(in, token, kNumberMax)) return false;
  const char* p = token;
  bool negative = *p == '-';
  if (negative) ++p;
  if (*p == '\0') return false;
  uint64_t v = 0;
  for (; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
    unsigned d = static_cast<unsigned>(*p - '0');
    // Tests whether v * 10 + d would pass 2^64-1 before computing it. With v = 1844674407370955161
    // a last digit of 5 still fits, and a 6 is refused.
    if (v > (UINT64_MAX - d) / 10) return false;
    v = v * 10 + d;
  }
  if (negative) {
    // The magnitude may reach 2^63 and is then negated in two's complement: "-1" gives 2^64-1 with
    // bNegative set. "-0" becomes plain zero, so zero has one form.
    if (v > (uint64_t{1} << 63)) return false;
    *bNegative = v != 0;
    *value = 0 - v;
  } else {
    *bNegative = false;
    *value = v;
  }
  return true;
}

// Reverses ReadExact: all 64 bits set print as "-1" with bNegative and as 18446744073709551615
// without it.
void WriteExact(std::string& out, bool bNegative, uint64_t value) {
  char buf[kNumberMax + 2];
  if (bNegative)
    std::snprintf(buf, sizeof buf, "-%llu",
                  static_cast<unsigned long long>(0 - value));
  else
    std::snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(value));
  out += buf;
}

// Takes capitals only, as WriteTextLine's %02X produces them; a lower-case digit makes the text
// line invalid.
int HexValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void WriteSectionHead(std::string& out, char marker, unsigned count) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%c %u\r\n", marker, count);
  out += buf;
}

// The caller passes the error to return, so one reader serves different sections. A count of 0 is
// valid.
RuleReadError ReadSectionHead(RuleSource& in, char marker, unsigned max,
                              RuleReadError error, unsigned* count) {
  char token[2];
  long long n;
  if (!ReadToken(in, token, 1) || token[0] != marker ||
      !ReadNumber(in, 0, max, &n))
    return error;
  *count = static_cast<unsigned>(n);
  return READ_OK;
}

// Writes the instruction count, then op, ref and value for each instruction, including operands
// the op does not use: a lone CONST of 5 gives "1 0 0 5".
void WriteExprLine(std::string& out, const ExprOp* code, unsigned n) {
  out += std::to_string(n);
  for (unsigned i = 0; i < n; ++i) {
    out += ' ';
    out += std::to_string(code[i].op);
    out += ' ';
    out += std::to_string(code[i].ref);
    out += ' ';
    WriteExact(out, code[i].bNegative, code[i].uValue);
  }
  out += "\r\n";
}

// An empty program is refused. References and jump targets are only read as 16-bit numbers;
// CheckProgram tests them. On failure `code` may be partly overwritten, but `n` is not set.
RuleReadError ReadExprLine(RuleSource& in, ExprOp* code, unsigned room,
                           unsigned* n) {
  long long k, op;
  uint16_t ref;
  if (!ReadNumber(in, 1, room, &k)) return READ_BAD_EXPR;
  for (long long i = 0; i < k; ++i) {
    ExprOp& x = code[i];
    if (!ReadNumber(in, 0, kExprOpCodes - 1, &op) || !ReadWord(in, &ref) ||
        !ReadExact(in, &x.bNegative, &x.uValue))
      return READ_BAD_EXPR;
    x.op = static_cast<uint8_t>(op);
    x.ref = ref;
  }
  *n = static_cast<unsigned>(k);
  return READ_OK;
}

// Escaping the space as well as control bytes, quotes, backslashes and bytes from 0x7F up keeps
// the text a single token for ReadToken. The two bytes A and space become "A\x20" within the
// quotes.
void WriteTextLine(std::string& out, const char* text, size_t n) {
  out += '"';
  for (size_t i = 0; i < n; ++i) {
    unsigned char u = static_cast<unsigned char>(text[i]);
    if (u > ' ' && u < 0x7F && u != '"' && u != '\\') {
      out += static_cast<char>(u);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", u);
      out += buf;
    }
  }
  out += "\"\r\n";
}

// `text` needs kMaxTextBytes + 1 bytes for the terminator. An escape may yield a zero byte, so the
// length is `n` and not what strlen finds.
RuleReadError ReadTextLine(RuleSource& in, char* text, size_t* n) {
  // Every byte may be escaped: four characters each, and the quotes.
  char token[4 * kMaxTextBytes + 3];
  if (!ReadToken(in, token, sizeof token - 1)) return READ_BAD_TEXT;
  size_t len = strlen(token);
  // The length test keeps a lone quote from counting as both the opening and the closing one.
  if (len < 2 || token[0] != '"' || token[len - 1] != '"') return READ_BAD_TEXT;
  size_t k = 0;
  for (size_t i = 1; i + 1 < len; ++i) {
    char ch = token[i];
    if (ch == '\\') {
      // An escape fills i to i + 3 and must end before the closing quote at len - 1, hence i + 4 <
      // len.
      int hi = i + 4 < len && token[i + 1] == 'x' ? HexValue(token[i + 2]) : -1;
      int lo = hi >= 0 ? HexValue(token[i + 3]) : -1;
      if (lo < 0) return READ_BAD_TEXT;
      ch = static_cast<char>(hi * 16 + lo);
      i += 3;
    } else if (ch == '"') {
      return READ_BAD_TEXT;
    }
    // Unescaped characters take one place each, so a token that fits the buffer can still hold
    // more than 255 bytes of text.
    if (k == kMaxTextBytes) return READ_BAD_TEXT;
    text[k++] = ch;
  }
  text[k] = '\0';
  *n = k;
  return READ_OK;
}

void WriteNameLine(std::string& out, const NameLine& line) {
  out += std::to_string(line.rule);
  out += ' ';
  WriteExact(out, line.bNegative, line.uValue);
  out += ' ';
  out += std::to_string(line.text);
  out += "\r\n";
}

// The rule and text indexes are not compared with the tables they point into.
RuleReadError ReadNameLine(RuleSource& in, NameLine& line) {
  uint16_t text;
  if (!ReadWord(in, &line.rule) ||
      !ReadExact(in, &line.bNegative, &line.uValue) || !ReadWord(in, &text))
    return READ_BAD_NAME;
  line.text = text;
  return READ_OK;
}

// Follows the stack depth in one pass without computing values. That is enough because jumps go
// only forward and every instruction can also be reached from the one before it. `scratch` needs n
// entries: each holds the depth a jump brings to that instruction, or -1. For CONST, AND to 4,
// CONST, BOOL the depth runs 1, 0, 1, 1, and the jump arrives at the end with 1 too.
bool CheckProgram(const ExprOp* code, unsigned n, unsigned rules,
                  int16_t* scratch, int* depth) {
  for (unsigned i = 0; i < n; ++i) scratch[i] = -1;
  int d = 0, deepest = 0;
  for (unsigned i = 0; i < n; ++i) {
    const ExprOp& x = code[i];
    // Must come before kExprEffect is indexed by the code.
    if (x.op >= kExprOpCodes) return false;
    // A jump's target must be met at the depth the jump leaves.
    if (scratch[i] >= 0 && scratch[i] != d) return false;
    int pops = kExprEffect[x.op].pops;
    switch (static_cast<ExprOpCode>(x.op)) {
      case EX_REF:
        if (x.ref >= rules && x.ref != static_cast<uint16_t>(REF_OFFSET) &&
            x.ref != static_cast<uint16_t>(REF_PEEK))
          return false;
        break;
      case EX_ITEM:
        if (x.ref >= rules || x.uValue == 0 || x.bNegative) return false;
        // A mask of 5 has two bits set, so the instruction takes two indexes and leaves one value.
        pops += __builtin_popcountll(x.uValue);
        break;
      case EX_COUNT: case EX_SIZEOF:
        // Only the rule index is tested here, not whether that rule carries FLAG_MEASURE.
        if (x.ref >= rules) return false;
        break;
      case EX_AND: case EX_OR:
        // The jump keeps the top: it lands where the other way has left
        // the same depth, past at least the right operand.
        if (d < 1 || x.ref <= i + 1 || x.ref > n) return false;
        // A target of n is the end of the program and has no scratch entry, so the depth is
        // compared at once with the single result required there.
        if (x.ref < n) {
          if (scratch[x.ref] >= 0 && scratch[x.ref] != d) return false;
          scratch[x.ref] = static_cast<int16_t>(d);
        } else if (d != 1) {
          return false;
        }
        break;
      case EX_CONST: case EX_INDEX: case EX_FILESIZE: case EX_NEG:
      case EX_BNOT: case EX_LNOT: case EX_MUL: case EX_DIV: case EX_MOD:
      case EX_ADD: case EX_SUB: case EX_SHL: case EX_SHR: case EX_LT:
      case EX_LE: case EX_GT: case EX_GE: case EX_EQ: case EX_NE:
      case EX_BAND: case EX_BXOR: case EX_BOR: case EX_BOOL:
        break;
    }
    // Underflow is tested before the pushes are added; otherwise an ADD at depth 1 would end at
    // depth 0 and go unnoticed here.
    if (d < pops) return false;
    d += kExprEffect[x.op].pushes - pops;
    if (d > kExprStack) return false;
    if (d > deepest) deepest = d;
  }
  // Exactly one number must remain as the result, which also refuses a program of no instructions.
  if (d != 1) return false;
  if (depth) *depth = deepest;
  return true;
}

}  // namespace vexlor
