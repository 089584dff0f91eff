#include "interpreter/rules_reader.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "interpreter/fatal.h"
#include "interpreter/program.h"
#include "interpreter/rules.h"

namespace vexlor {

Rule raRule[kMaxRules];
While raWhile[kMaxRules];
uint16_t waDefined[kMaxRules];
uint16_t wRuleCount = 0;
int wFileOrder = ORDER_LSB;

int32_t RuleRecSize(uint16_t wIndex) {
  int32_t size;
  memcpy(&size, raRule[wIndex].uValue, sizeof size);
  return size;
}

namespace {

// The file is read as white-space separated tokens; where lines break does
// not matter. A token longer than any field can hold is refused, so that a
// stream of garbage never grows a buffer.
constexpr size_t kTokenMax = kNameField;

int fdRules = 0;
char saIn[4096];
size_t nInPos = 0, nInLen = 0;

// Next byte of the rule file, or -1 at its end or on a read error.
int NextByte() {
  if (nInPos == nInLen) {
    ssize_t r;
    do r = read(fdRules, saIn, sizeof saIn);
    while (r < 0 && errno == EINTR);
    if (r < 0) SetSysError(errno);
    if (r <= 0) return -1;
    nInLen = static_cast<size_t>(r);
    nInPos = 0;
  }
  return static_cast<unsigned char>(saIn[nInPos++]);
}

bool IsWhite(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' ||
         c == '\f';
}

// Reads one token of at most `max` characters into `out` (zero-terminated).
bool ReadToken(char* out, size_t max) {
  int c;
  do c = NextByte();
  while (IsWhite(c));
  size_t len = 0;
  while (c >= 0 && !IsWhite(c)) {
    if (len == max) return false;
    out[len++] = static_cast<char>(c);
    c = NextByte();
  }
  out[len] = '\0';
  return len > 0;
}

// A decimal token, optionally signed, whose value lies in [lo, hi].
bool ReadNumber(long long lo, long long hi, long long* value) {
  char token[kTokenMax + 1];
  if (!ReadToken(token, 24)) return false;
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
bool ReadWord(uint16_t* out) {
  long long v;
  if (!ReadNumber(-32768, 65535, &v)) return false;
  *out = static_cast<uint16_t>(v);
  return true;
}

// A 32-bit field, "%ld": likewise.
bool ReadLong(int32_t* out) {
  long long v;
  if (!ReadNumber(INT32_MIN, UINT32_MAX, &v)) return false;
  *out = static_cast<int32_t>(static_cast<uint32_t>(v));
  return true;
}

void ReadHeader() {
  char marker[kTokenMax + 1];
  char sName[kNameField];  // stored and not used
  uint16_t wVersion, wCount, wOrder;
  if (!ReadToken(marker, 2) || strcmp(marker, "-1") != 0 ||
      !ReadToken(sName, kNameField - 1) || !ReadWord(&wVersion) ||
      !ReadWord(&wCount) || !ReadWord(&wOrder))
    Fatal("Error reading rule information");
  if (wVersion != kFormatVersion) Fatal("Version mismatch");
  int order = static_cast<int16_t>(wOrder);
  wRuleCount = wCount;
  wFileOrder = order == ORDER_HOST ? wHostOrder : order;
  if (wRuleCount > kMaxRules) Fatal("Too many rules");
  // An order the listing cannot name is no rule file of ours.
  if (order != ORDER_LSB && order != ORDER_MSB && order != ORDER_HOST)
    Fatal("Error reading rule information");
  // A file of no rules would restart an empty walk for ever.
  if (wRuleCount == 0) Fatal("Error reading rule information");
}

void ReadRuleLine(Rule& rule) {
  uint16_t wType, wFlags, wNext;
  int32_t lSize;
  if (!ReadWord(&wType) || !ReadToken(rule.sLabel, kLabelField - 1) ||
      !ReadWord(&wFlags) || !ReadLong(&rule.lLen) || !ReadLong(&lSize) ||
      !ReadWord(&wNext))
    Fatal("Error reading rule(s)");
  rule.wType = wType;
  rule.wFlags = wFlags;
  memcpy(rule.uValue, &lSize, sizeof lSize);
  rule.wNext = wNext;
}

void ReadWhileLine(While& w) {
  uint16_t wOp, wRef1, wRef2;
  if (!ReadWord(&wOp) || !ReadWord(&wRef1) || !ReadWord(&wRef2) ||
      !ReadLong(&w.lOp1) || !ReadLong(&w.lOp2))
    Fatal("Error reading WHILE(s)");
  w.wOp = wOp;
  w.wRef1 = wRef1;
  w.wRef2 = wRef2;
}

}  // namespace

void ReadRules(int fd) {
  fdRules = fd;
  nInPos = nInLen = 0;
  ReadHeader();
  for (uint16_t i = 0; i < wRuleCount; ++i) ReadRuleLine(raRule[i]);
  for (uint16_t i = 0; i < wRuleCount; ++i) ReadWhileLine(raWhile[i]);
}

}  // namespace vexlor
