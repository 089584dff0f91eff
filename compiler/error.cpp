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
  throw SourceError{ErrorLine(c, line, message)};
}

}  // namespace vexlor::compiler
