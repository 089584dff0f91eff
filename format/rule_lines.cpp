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

bool IsWhite(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' ||
         c == '\f';
}

// Reads one token of at most `max` characters into `out` (zero-terminated).
bool ReadToken(RuleSource& in, char* out, size_t max) {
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
  if (*p == '\0') return false;
  long long v = 0;
  for (; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
    v = v * 10 + (*p - '0');
    if (v > hi - lo) return false;  // far out of range: stop before overflow
  }
  if (negative) v = -v;
  if (v < lo || v > hi) return false;
  *value = v;
  return true;
}

// A 16-bit field, "%u" or "%d": either reading of its bits is accepted.
bool ReadWord(RuleSource& in, uint16_t* out) {
  long long v;
  if (!ReadNumber(in, -32768, 65535, &v)) return false;
  *out = static_cast<uint16_t>(v);
  return true;
}

// A 32-bit field, signed or unsigned, kept as written.
bool ReadLong(RuleSource& in, int64_t* out) {
  long long v;
  if (!ReadNumber(in, INT32_MIN, UINT32_MAX, &v)) return false;
  *out = v;
  return true;
}

}  // namespace

void WriteHeaderLine(std::string& out, const HeaderLine& line) {
  char buf[kLineMax];
  std::snprintf(buf, sizeof buf, "-1 %s %u %u %d\r\n", line.name,
                kFormatVersion, line.count, line.order);
  out += buf;
}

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
  }
  return "";
}

RuleReadError ReadHeaderLine(RuleSource& in, HeaderLine& line) {
  char marker[kNumberMax + 1];
  uint16_t wVersion, wCount, wOrder;
  if (!ReadToken(in, marker, 2) || strcmp(marker, "-1") != 0 ||
      !ReadToken(in, line.name, kNameField - 1) || !ReadWord(in, &wVersion) ||
      !ReadWord(in, &wCount) || !ReadWord(in, &wOrder))
    return READ_BAD_HEADER;
  // A wrong version is reported before a rule count too large.
  if (wVersion != kFormatVersion) return READ_VERSION;
  line.count = wCount;
  line.order = static_cast<int16_t>(wOrder);
  if (wCount > kMaxRules) return READ_TOO_MANY;
  // An order the listing cannot name is no rule file of ours.
  if (line.order != ORDER_LSB && line.order != ORDER_MSB &&
      line.order != ORDER_HOST)
    return READ_BAD_HEADER;
  // A file of no rules would restart an empty walk for ever.
  if (wCount == 0) return READ_BAD_HEADER;
  return READ_OK;
}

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

}  // namespace vexlor
