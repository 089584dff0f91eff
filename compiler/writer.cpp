#include "compiler/writer.h"

#include "format/rule_lines.h"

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
  int n = static_cast<int>(c.Rule);
  std::string name = HeaderName(c.Name);
  WriteHeaderLine(out, {name.c_str(), static_cast<unsigned>(n), c.ByteForward});
  for (int x = 0; x < n; ++x) {
    WriteRuleLine(out, {c.RuleType[x], c.RuleLabel[x],
                        static_cast<uint16_t>(c.RuleFlag[x] + c.RecFlag[x]),
                        c.RuleLen[x], c.RecSize[x], c.RuleNext[x]});
  }
  for (int x = 0; x < n; ++x) {
    WriteWhileLine(out, {c.IfType[x], c.IfFlag1[x], c.IfFlag2[x], c.IfOp1[x],
                         c.IfOp2[x]});
  }
  return out;
}

}  // namespace vexlor::compiler
