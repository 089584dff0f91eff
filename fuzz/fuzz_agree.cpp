// The three outputs of one input agree: the text listing, the JSON listing
// and the HTML view end alike (the same end, exit code and messages), and
// every value's shown text in the JSON listing appears, in order, in the
// text listing. Whether the page's model, decoded as the page does it, is
// the JSON listing needs the page's own script: with VEXLOR_FUZZ_PAGES set
// to a folder, each input run writes its page and JSON listing there
// (<n>.html, <n>.json) for fuzz/agree_pages to decode and compare. The
// input is split as for fuzz_vexlfi (its output word is not used), its
// rules read as rules_input.h says.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/listing_input.h"
#include "fuzz/rules_input.h"

namespace {

using namespace vexlor;

bool SameEnd(const MemoryListing& a, const MemoryListing& b) {
  return a.error == b.error && a.exit_code == b.exit_code && a.end.kind == b.end.kind;
}

// Each "shown" of the JSON listing found in the text listing after the one
// before it.
void CheckShownInOrder(const std::string& json, const std::string& text) {
  size_t from = 0;
  for (size_t p = 0; p < json.size();) {
    size_t eol = json.find('\n', p);
    nlohmann::json line = nlohmann::json::parse(json.begin() + static_cast<long>(p),
                                                json.begin() + static_cast<long>(eol),
                                                nullptr, false);
    p = eol + 1;
    if (!line.contains("shown")) continue;
    std::string shown = line["shown"].get<std::string>();
    size_t at = text.find(shown, from);
    fuzz::Check(at != std::string::npos);
    from = at + shown.size();
  }
}

void WritePages(const MemoryListing& json, const MemoryListing& page) {
  static const char* folder = getenv("VEXLOR_FUZZ_PAGES");
  static int count = 0;
  if (folder == nullptr) return;
  std::string name = std::string(folder) + "/" + std::to_string(count++);
  for (const auto& [ext, text] : {std::pair{".json", &json.listing}, {".html", &page.listing}}) {
    FILE* f = fopen((name + ext).c_str(), "wb");
    fuzz::Check(f != nullptr && fwrite(text->data(), 1, text->size(), f) == text->size());
    fclose(f);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ListingInput in = fuzz::SplitInput(data, size);
  if (!fuzz::CompileRulesInput(in.rules)) return 0;
  MemoryListing text = ListInMemory(in.rules, in.bytes, in.words, SINK_TEXT);
  MemoryListing json = ListInMemory(in.rules, in.bytes, in.words, SINK_JSON);
  fuzz::Check(SameEnd(text, json));
  CheckShownInOrder(json.listing, text.listing);
  MemoryListing page = ListInMemory(in.rules, in.bytes, in.words, SINK_HTML);
  // The page's own range (1 MiB, L up to 16 MiB) may refuse an L the
  // other outputs take.
  if (!SameEnd(text, page)) {
    fuzz::Check(page.error.find("Invalid length parameter") != std::string::npos);
    return 0;
  }
  // Where the listing did not start (nothing to list, an error before the
  // file was measured) the page is still a whole page with its header, the
  // JSON listing empty or only its end line.
  if (json.listing.starts_with("{\"file\":")) WritePages(json, page);
  return 0;
}
