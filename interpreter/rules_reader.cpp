#include "interpreter/rules_reader.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "interpreter/run.h"

namespace vexlor {

namespace {

// The file is read as white-space separated tokens; where lines break does
// not matter. A token longer than any field can hold is refused, so that a
// stream of garbage never grows a buffer.
constexpr size_t kTokenMax = kNameField;

// The rule file being read, and the run to report a read error to.
struct Reader {
  Input& in;
  RunState& run;
};

// Next byte of the rule file, or -1 at its end or on a read error.
int NextByte(Reader& r) {
  if (r.in.nPos == r.in.nLen) {
    long got = InputFill(r.in);
    if (got < 0) r.run.iSysError = errno;
    if (got <= 0) return -1;
  }
  return r.in.p[r.in.nPos++];
}

bool IsWhite(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' ||
         c == '\f';
}

// Reads one token of at most `max` characters into `out` (zero-terminated).
bool ReadToken(Reader& r, char* out, size_t max) {
  int c;
  do c = NextByte(r);
  while (IsWhite(c));
  size_t len = 0;
  while (c >= 0 && !IsWhite(c)) {
    if (len == max) return false;
    out[len++] = static_cast<char>(c);
    c = NextByte(r);
  }
  out[len] = '\0';
  return len > 0;
}

// A decimal token, optionally signed, whose value lies in [lo, hi].
bool ReadNumber(Reader& r, long long lo, long long hi, long long* value) {
  char token[kTokenMax + 1];
  if (!ReadToken(r, token, 24)) return false;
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
bool ReadWord(Reader& r, uint16_t* out) {
  long long v;
  if (!ReadNumber(r, -32768, 65535, &v)) return false;
  *out = static_cast<uint16_t>(v);
  return true;
}

// A 32-bit field, "%ld": likewise.
bool ReadLong(Reader& r, int32_t* out) {
  long long v;
  if (!ReadNumber(r, INT32_MIN, UINT32_MAX, &v)) return false;
  *out = static_cast<int32_t>(static_cast<uint32_t>(v));
  return true;
}

bool ReadHeader(Reader& r) {
  RunState& run = r.run;
  char marker[kTokenMax + 1];
  char sName[kNameField];  // stored and not used
  uint16_t wVersion, wCount, wOrder;
  if (!ReadToken(r, marker, 2) || strcmp(marker, "-1") != 0 ||
      !ReadToken(r, sName, kNameField - 1) || !ReadWord(r, &wVersion) ||
      !ReadWord(r, &wCount) || !ReadWord(r, &wOrder))
    return Fail(run, "Error reading rule information");
  if (wVersion != kFormatVersion) return Fail(run, "Version mismatch");
  int order = static_cast<int16_t>(wOrder);
  run.rules.wRuleCount = wCount;
  run.rules.wFileOrder = order == ORDER_HOST ? run.params.wHostOrder : order;
  if (wCount > kMaxRules) return Fail(run, "Too many rules");
  // An order the listing cannot name is no rule file of ours.
  if (order != ORDER_LSB && order != ORDER_MSB && order != ORDER_HOST)
    return Fail(run, "Error reading rule information");
  // A file of no rules would restart an empty walk for ever.
  if (wCount == 0) return Fail(run, "Error reading rule information");
  return true;
}

bool ReadRuleLine(Reader& r, Rule& rule) {
  uint16_t wType, wFlags, wNext;
  int32_t lSize;
  if (!ReadWord(r, &wType) || !ReadToken(r, rule.sLabel, kLabelField - 1) ||
      !ReadWord(r, &wFlags) || !ReadLong(r, &rule.lLen) ||
      !ReadLong(r, &lSize) || !ReadWord(r, &wNext))
    return Fail(r.run, "Error reading rule(s)");
  rule.wType = wType;
  rule.wFlags = wFlags;
  memcpy(rule.uValue, &lSize, sizeof lSize);
  rule.wNext = wNext;
  return true;
}

bool ReadWhileLine(Reader& r, While& w) {
  uint16_t wOp, wRef1, wRef2;
  if (!ReadWord(r, &wOp) || !ReadWord(r, &wRef1) || !ReadWord(r, &wRef2) ||
      !ReadLong(r, &w.lOp1) || !ReadLong(r, &w.lOp2))
    return Fail(r.run, "Error reading WHILE(s)");
  w.wOp = wOp;
  w.wRef1 = wRef1;
  w.wRef2 = wRef2;
  return true;
}

}  // namespace

bool ReadRules(RunState& run, Input& in) {
  Reader r{in, run};
  if (!ReadHeader(r)) return false;
  RuleTable& t = run.rules;
  for (uint16_t i = 0; i < t.wRuleCount; ++i)
    if (!ReadRuleLine(r, t.raRule[i])) return false;
  for (uint16_t i = 0; i < t.wRuleCount; ++i)
    if (!ReadWhileLine(r, t.raWhile[i])) return false;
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
