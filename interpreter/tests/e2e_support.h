// Helpers shared by vexlfi's end-to-end tables: compiled rule files built
// from their lines, and the lines of the expected listing.
#ifndef VEXLOR_INTERPRETER_TESTS_E2E_SUPPORT_H_
#define VEXLOR_INTERPRETER_TESTS_E2E_SUPPORT_H_

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>

namespace vexlor::test {

/// A compiled rule file: its lines, each ended with CR LF.
inline std::string Rules(std::initializer_list<const char*> lines) {
  std::string text;
  for (const char* line : lines) text += std::string(line) + "\r\n";
  return text;
}

/// The listing header for the binary file "data.bin".
inline std::string Head(const std::string& order = "LSB") {
  return ".FILE:    data.bin\n.ORDER:   " + order + "\n";
}

/// An .OFFSET line; `blank` adds the empty line that follows it before a
/// label (not after an (OMIT0) gap).
inline std::string Off(uint32_t offset, int indent = 0, bool blank = true) {
  char text[32];
  snprintf(text, sizeof text, ".OFFSET:  0x%08X", offset);
  return "\n" + std::string(3 * indent, ' ') + text + (blank ? "\n" : "");
}

/// A value line: line break, indentation, label column of 30, blanks up to
/// column 42, value.
inline std::string Line(int indent, const std::string& label,
                        const std::string& value) {
  std::string column = label + ": ";
  if (column.size() < 30) column.resize(30, ' ');
  int end = 3 * indent + 30;
  return "\n" + std::string(3 * indent, ' ') + column +
         std::string(end < 42 ? 42 - end : 0, ' ') + value;
}

/// Standard error without the banner (or title) line, the notice line and
/// the empty line after them.
inline std::string AfterPreamble(const std::string& err) {
  size_t at = 0;
  for (int i = 0; i < 3 && at != std::string::npos; ++i) {
    at = err.find('\n', at);
    if (at != std::string::npos) ++at;
  }
  return at == std::string::npos ? "" : err.substr(at);
}

}  // namespace vexlor::test

#endif  // VEXLOR_INTERPRETER_TESTS_E2E_SUPPORT_H_
