// A pattern and a text from one input: compile, search, match. Whatever the
// bytes, a match lies inside the text, the three entry points agree, and
// the field split of the text yields pieces of it.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <span>
#include <string>

#include "matcher/matcher.h"

namespace {

void Check(bool ok) {
  if (!ok) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  std::string pattern = in.ConsumeRandomLengthString(256);
  std::string text = in.ConsumeRemainingBytesAsString();

  char form[vexlor::kPatternSize];
  const char* compiled = vexlor::compile_pattern(pattern, std::span<char, vexlor::kPatternSize>(form));
  std::optional<size_t> at = vexlor::match_pattern(text, pattern);
  if (compiled == nullptr) {
    Check(!at.has_value());
    return 0;
  }
  bool limited = vexlor::match_limit_reached();
  size_t start = vexlor::match_start(), length = vexlor::match_length();
  if (at) {
    Check(*at == start && start < text.size() && length <= text.size() - start);
  } else {
    Check(start == 0 && length == 0);
  }

  // The compiled form searches as the pattern does.
  std::optional<size_t> again = vexlor::search_pattern(text, compiled);
  Check(vexlor::match_limit_reached() == limited);
  Check(again == at && vexlor::match_start() == start && vexlor::match_length() == length);

  // The attempt that found the match, made on its own, ends where it did.
  if (at && !limited) {
    std::optional<size_t> end = vexlor::match_term(text, *at, *at, compiled);
    Check(vexlor::match_limit_reached() || (end && *end == start + length));
  }

  // The pattern as a field separator: every field is a piece of the text.
  vexlor::FieldTable table;
  int n = vexlor::split_fields(text, table, compiled);
  Check(n >= 0 && n <= vexlor::kMaxFields && table[0] == text);
  for (int i = 1; i <= n; ++i)
    Check(text.find(table[static_cast<size_t>(i)]) != std::string::npos);
  return 0;
}
