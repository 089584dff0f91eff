#include "format/rule_lines.h"

#include <cstdio>

namespace vexlor {
namespace {

// Room for the longest line: a header with a full name token, or a rule
// line with a full label and every number at its widest.
constexpr size_t kLineMax = kNameField + 64;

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
                static_cast<long long>(line.size), line.next);
  out += buf;
}

void WriteWhileLine(std::string& out, const WhileLine& line) {
  char buf[kLineMax];
  std::snprintf(buf, sizeof buf, "%u %u %u %lld %lld\r\n", line.op, line.ref1,
                line.ref2, static_cast<long long>(line.op1),
                static_cast<long long>(line.op2));
  out += buf;
}

}  // namespace vexlor
