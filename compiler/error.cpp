#include "compiler/error.h"

#include <cstdarg>
#include <cstdio>

namespace vexlor::compiler {

std::string ErrorLine(const Compilation& c, Count line, std::string_view message) {
  std::string text = "ERROR: (" + c.Name + ") Line " + std::to_string(line) + ", ";
  text += message;
  text += '\n';
  return text;
}

namespace {

// The column of the field of the current line that `message` names: the
// text after its last ": " as a whole field, or as the last part of a
// dotted label; the command's column when it names no field.
Count ColumnOf(const SourceLine& line, std::string_view message) {
  auto column = [&](int i) { return static_cast<Count>(line.field[i].data() - line.text.data()) + 1; };
  size_t colon = message.rfind(": ");
  if (colon != std::string_view::npos) {
    std::string_view named = message.substr(colon + 2);
    int kept = line.count < kKeptFields ? line.count : kKeptFields;
    for (int i = kept - 1; i >= 0; --i) {
      if (line.field[i] == named) return column(i);
    }
    if (size_t dot = named.rfind('.'); dot != std::string_view::npos) {
      for (int i = kept - 1; i >= 0; --i) {
        if (line.field[i] == named.substr(dot + 1)) return column(i);
      }
    }
  }
  return column(0);
}

}  // namespace

void ReportDiagnostic(Compilation& c, Count lineNo, const char* severity,
                      std::string_view message) {
  std::string name = c.Name;
  Count local = lineNo;
  for (const SourceStart& start : c.SourceStarts) {
    if (start.firstLine > lineNo) break;
    name = start.name;
    local = lineNo - start.firstLine + 1;
  }
  if (local < 1) local = 1;
  bool inLine = lineNo == c.LineNo && c.Line.count > 0;
  std::string text = name + ":" + std::to_string(local) + ":" +
                     std::to_string(inLine ? ColumnOf(c.Line, message) : 1) + ": " +
                     severity + ": ";
  // A message of two lines ("Illegal command:" and the line) becomes one.
  for (size_t i = 0; i < message.size(); ++i) {
    if (message[i] != '\n') {
      text += message[i];
      continue;
    }
    while (i + 1 < message.size() && message[i + 1] == ' ') ++i;
    text += ' ';
  }
  c.DiagnosticText += text + "\n";
}

void Error(const Compilation& c, Count line, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  va_list again;
  va_copy(again, args);
  int length = std::vsnprintf(nullptr, 0, fmt, args);
  va_end(args);
  std::string message(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  std::vsnprintf(message.data(), message.size() + 1, fmt, again);
  va_end(again);
  throw SourceError{ErrorLine(c, line, message), line, message};
}

}  // namespace vexlor::compiler
