#include "compiler/error.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace vexlor::compiler {

void Error(const Compilation& c, Count line, const char* fmt, ...) {
  std::fprintf(stderr, "ERROR: (%s) Line %lld, ", c.Name.c_str(), line);
  va_list args;
  va_start(args, fmt);
  std::vfprintf(stderr, fmt, args);
  va_end(args);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  std::exit(kErrorStatus);
}

}  // namespace vexlor::compiler
