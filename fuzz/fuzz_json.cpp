// The JSON listing is valid JSON Lines whatever the rules and bytes: every
// line, read with a full JSON reader (which also refuses text that is not
// UTF-8), is one object, and the last one says how the listing ended. The
// input is split as for fuzz_vexlfi, its rules read as rules_input.h says.
#include <string>

#include "fuzz/listing_input.h"
#include "fuzz/rules_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vexlor;
  fuzz::ListingInput in = fuzz::SplitInput(data, size);
  if (!fuzz::CompileRulesInput(in.rules)) return 0;
  MemoryListing a = ListInMemory(in.rules, in.bytes, in.words, SINK_JSON);
  const std::string& lines = a.listing;
  nlohmann::json line;
  for (size_t p = 0; p < lines.size();) {
    size_t eol = lines.find('\n', p);
    fuzz::Check(eol != std::string::npos);
    line = nlohmann::json::parse(lines.begin() + static_cast<long>(p),
                                 lines.begin() + static_cast<long>(eol), nullptr, false);
    fuzz::Check(line.is_object());
    p = eol + 1;
  }
  fuzz::Check(lines.empty() == (a.end.kind == END_NOTHING));
  if (!lines.empty()) fuzz::Check(line.contains("end") && line["end"] == fuzz::kEnds[a.end.kind]);
  return 0;
}
