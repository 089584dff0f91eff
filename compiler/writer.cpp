/*
 * Turns a finished Compilation into the text of a compiled file. WriteRules appends everything to
 * one string in the order the format needs: header, rule lines, WHILE lines and, for version 1
 * only, the sections that WriteSections adds. The Compilation is only read, and HeaderName first
 * makes the source name fit the header.
 */
#include "compiler/writer.h"

#include <cstring>

#include "format/rule_lines.h"

namespace vexlor::compiler {

std::string HeaderName(std::string_view name) {
  constexpr size_t kLongest = kNameField - 1;
  // Cuts from the front, so the file name at the end of a long path survives.
  if (name.size() > kLongest) name.remove_prefix(name.size() - kLongest);
  std::string token(name);
  for (char& ch : token) {
    unsigned char u = static_cast<unsigned char>(ch);
    // A blank or line break would split the name into several header fields.
    if (u <= ' ' || u == 0x7F) ch = '_';
  }
  return token.empty() ? "-" : token;
}

namespace {

// The three sections of a version-1 file: expressions, texts, names.
void WriteSections(const Compilation& c, std::string& out) {
  size_t n = c.ExprFirst.size();
  WriteSectionHead(out, 'X', static_cast<unsigned>(n));
  for (size_t i = 0; i < n; ++i) {
    // Programs lie end to end in Code, so each ends where the next starts and the last at
    // Code.size(): starts 0 and 3 in 5 instructions give lengths 3 and 2.
    size_t end = i + 1 < n ? c.ExprFirst[i + 1] : c.Code.size();
    WriteExprLine(out, c.Code.data() + c.ExprFirst[i],
                  static_cast<unsigned>(end - c.ExprFirst[i]));
  }
  WriteSectionHead(out, 'T', static_cast<unsigned>(c.Texts.size()));
  for (const std::string& text : c.Texts)
    WriteTextLine(out, text.data(), text.size());
  WriteSectionHead(out, 'N', static_cast<unsigned>(c.NameLines.size()));
  for (const NameLine& name : c.NameLines) WriteNameLine(out, name);
}

}  // namespace

std::string WriteRules(const Compilation& c) {
  std::string out;
  int n = static_cast<int>(c.Rule);
  HeaderLine header{};
  std::string name = HeaderName(c.Name);
  // copy adds no terminator; the zeroed header and the one byte held back provide it.
  name.copy(header.name, sizeof header.name - 1);
  header.count = static_cast<unsigned>(n);
  header.order = c.ByteForward;
  header.version = c.Version;
  WriteHeaderLine(out, header);
  for (int x = 0; x < n; ++x) {
    RuleLine line{};
    line.type = c.RuleType[x];
    std::memcpy(line.label, c.RuleLabel[x].data(), c.RuleLabel[x].size());
    line.flags = static_cast<uint16_t>(c.RuleFlag[x] | c.RecFlag[x] |
                                       c.ExprFlag[x]);
    line.len = c.RuleLen[x];
    line.size = c.RecSize[x];
    line.next = static_cast<uint16_t>(c.RuleNext[x]);
    WriteRuleLine(out, line);
  }
  for (int x = 0; x < n; ++x) {
    WriteWhileLine(out, {c.IfType[x], c.IfFlag1[x], c.IfFlag2[x], c.IfOp1[x],
                         c.IfOp2[x]});
  }
  if (c.Version == kFormatVersion1) WriteSections(c, out);
  return out;
}

}  // namespace vexlor::compiler
