#include "compiler/writer.h"

#include <cstdio>

namespace vexlor::compiler {

std::string HeaderName(std::string_view name) {
  constexpr size_t kLongest = kNameField - 1;
  if (name.size() > kLongest) name.remove_prefix(name.size() - kLongest);
  std::string token(name);
  for (char& ch : token) {
    unsigned char u = static_cast<unsigned char>(ch);
    if (u <= ' ' || u == 0x7F) ch = '_';
  }
  return token.empty() ? "-" : token;
}

std::string WriteRules(const Compilation& c) {
  std::string out;
  char buf[kNameField + 64];  // longest line: the header with a full name
  int n = static_cast<int>(c.Rule);
  std::snprintf(buf, sizeof buf, "-1 %s %u %u %d\r\n",
                HeaderName(c.Name).c_str(), kFormatVersion,
                static_cast<unsigned>(n), c.ByteForward);
  out += buf;
  for (int x = 0; x < n; ++x) {
    std::snprintf(buf, sizeof buf, "%u %s %u %d %d %d\r\n", c.RuleType[x],
                  c.RuleLabel[x], unsigned{c.RuleFlag[x]} + c.RecFlag[x],
                  c.RuleLen[x], c.RecSize[x], c.RuleNext[x]);
    out += buf;
  }
  for (int x = 0; x < n; ++x) {
    std::snprintf(buf, sizeof buf, "%u %u %u %d %d\r\n", c.IfType[x],
                  c.IfFlag1[x], c.IfFlag2[x], c.IfOp1[x], c.IfOp2[x]);
    out += buf;
  }
  return out;
}

}  // namespace vexlor::compiler
