// Rule source text through the compiler's core. Whatever the text, a run
// ends with either a compiled rule file and no error, or an error line and
// no rules; a compiled file has its header and 2N + 1 lines.
#include <cstdlib>
#include <string>
#include <string_view>

#include "compiler/compiler.h"

namespace {

void Check(bool ok) {
  if (!ok) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  vexlor::compiler::Outcome out = vexlor::compiler::Compile("FUZZ.RUL", text);
  if (out.status != 0) {
    Check(out.rules.empty() && out.error.rfind("ERROR: (FUZZ.RUL) Line", 0) == 0 &&
          out.error.back() == '\n');
    return 0;
  }
  // Version 0, or version 1 where the source uses an addition of the
  // language (its layout has sections of its own: only its header and line
  // ends are checked here).
  Check(out.error.empty() && (out.rules.rfind("-1 FUZZ.RUL 0 ", 0) == 0 ||
                              out.rules.rfind("-1 FUZZ.RUL 1 ", 0) == 0));
  Check(out.rules.size() >= 2 && out.rules.compare(out.rules.size() - 2, 2, "\r\n") == 0);
  if (out.rules[12] == '1') return 0;
  unsigned rules = 0;
  size_t lines = 0;
  Check(std::sscanf(out.rules.c_str(), "-1 FUZZ.RUL 0 %u", &rules) == 1);
  for (size_t p = 0; (p = out.rules.find("\r\n", p)) != std::string::npos; p += 2) ++lines;
  Check(rules >= 1 && rules <= 300 && lines == 2 * rules + 1);
  return 0;
}
