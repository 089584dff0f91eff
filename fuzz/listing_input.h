// How the listing targets split one input: the first line holds the
// parameter words (at most three, as on the command line; an output's word
// in the table of outputs, such as "json" or "html", asks for that output
// instead of the text listing), then comes the rule text up to two zero bytes, and the rest is the
// binary file.
#ifndef VEXLOR_FUZZ_LISTING_INPUT_H_
#define VEXLOR_FUZZ_LISTING_INPUT_H_

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "interpreter/html/page.h"
#include "interpreter/listing.h"
#include "interpreter/outputs.h"

namespace vexlor::fuzz {

inline void Check(bool ok) {
  if (!ok) abort();
}

struct ListingInput {
  std::vector<std::string> words;
  SinkKind kind = SINK_TEXT;
  std::string rules;
  std::string bytes;
};

inline ListingInput SplitInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  ListingInput out;
  size_t eol = in.find('\n');
  std::string_view line = in.substr(0, eol);
  in.remove_prefix(eol == std::string_view::npos ? in.size() : eol + 1);
  while (!line.empty() && out.words.size() < 3) {
    size_t blank = line.find(' ');
    std::string_view word = line.substr(0, blank);
    int row = 0;
    for (int i = 1; i < kOutputCount; ++i)
      if (word == kOutputs[i].sWord) row = i;
    if (row != 0)
      out.kind = static_cast<SinkKind>(row);
    else if (!word.empty())
      out.words.emplace_back(word);
    line.remove_prefix(blank == std::string_view::npos ? line.size() : blank + 1);
  }
  size_t cut = in.find(std::string_view("\0\0", 2));
  out.rules = in.substr(0, cut);
  if (cut != std::string_view::npos) out.bytes = in.substr(cut + 2);
  return out;
}

// A JSON listing is one JSON object a line, the last one saying how the
// listing ended (`ended`, such as "eof").
// The lines before the last are looked at only as far as their braces:
// reading each as JSON would cost more than listing it, and fuzz_json
// checks every line of every JSON listing with a full reader.
inline void CheckJsonLines(const std::string& lines, const char* ended) {
  if (lines.empty()) return;
  Check(lines.back() == '\n');
  size_t last = lines.rfind('\n', lines.size() - 2);
  last = last == std::string::npos ? 0 : last + 1;
  for (size_t p = 0; p < last;) {
    size_t eol = lines.find('\n', p);
    Check(eol > p + 1 && lines[p] == '{' && lines[eol - 1] == '}');
    p = eol + 1;
  }
  nlohmann::json end = nlohmann::json::parse(lines.begin() + static_cast<long>(last),
                                             lines.end() - 1, nullptr, false);
  Check(end.is_object() && end.contains("end") && end["end"] == ended);
}

const char* const kEnds[] = {"", "", "eof", "range", "exit", "error"};

// The HTML view's model, in the page's compact form (interpreter/html/
// model.h): every line one of its kinds; the listing's end line, in full
// or in short ("!kind,offset"), just before the page line (in short,
// "#first,start,stop,covered,uncovered,more[,outside]"). The one routine
// that reads the model, so that a full decoding (the page script's) can
// take its place.
inline void CheckHtmlModel(const std::string& model, const char* ended) {
  size_t last = model.rfind('\n', model.size() - 2);
  Check(last != std::string::npos);
  std::string page = model.substr(last + 1, model.size() - last - 2);
  Check(page.size() > 1 && page[0] == '#' &&
        page.find_first_not_of("0123456789,", 1) == std::string::npos);
  size_t end = model.rfind('\n', last - 1);
  end = end == std::string::npos ? 0 : end + 1;
  for (size_t p = 0; p < end;) {
    size_t eol = model.find('\n', p);
    char c = model[p];
    Check(eol > p && (strchr("{:=^~)*%", c) != nullptr || (c >= '0' && c <= '9')));
    p = eol + 1;
  }
  std::string end_line = model.substr(end, last - end);
  if (end_line[0] == '!') {
    Check(end_line.compare(1, strlen(ended), ended) == 0 && end_line[1 + strlen(ended)] == ',');
    return;
  }
  nlohmann::json line = nlohmann::json::parse(end_line, nullptr, false);
  Check(line.is_object() && line.contains("end") && line["end"] == ended);
}

// An HTML view is one whole page, even when there is nothing to list: the
// page's parts in order, and between them a model free of markup.
inline void CheckHtmlPage(const MemoryListing& a) {
  const std::string& page = a.listing;
  Check(page.starts_with(kPageParts[0]) && page.ends_with(kPageParts[3]));
  size_t from = page.find(kPageParts[1]);
  Check(from != std::string::npos);
  from += kPageParts[1].size();
  size_t to = page.find(kPageParts[2], from);
  Check(to != std::string::npos && to > from && page[to - 1] == '\n');
  std::string model = page.substr(from, to - from);
  Check(model.find('<') == std::string::npos);
  // Nothing to list ends the view's listing as the end of the file does.
  CheckHtmlModel(model, a.end.kind == END_NOTHING ? "eof" : kEnds[a.end.kind]);
}

// What holds for every listing: an end status that matches the exit code
// and the error text, a listing that ends with its line break, and the same
// result when the same input is listed again (no state left from one run
// to the next). The second listing is made for one input in four, chosen
// by its size so that a finding reproduces: it would double the cost of
// every input, and state left behind shows on any of them.
inline MemoryListing CheckListing(const ListingInput& in) {
  MemoryListing a = ListInMemory(in.rules, in.bytes, in.words, in.kind);
  Check(a.end.kind != END_NONE);
  if (a.end.kind == END_ERROR) {
    Check(a.exit_code == 3 && a.error.rfind("\nERROR(offset 0x", 0) == 0 &&
          a.error.back() == '\n');
  } else {
    // Notes only: each a whole line that starts "Note: " (the file ended
    // inside a count or a block, a block read past its size).
    Check(a.exit_code == 0);
    for (size_t p = 0; p < a.error.size();) {
      size_t eol = a.error.find('\n', p);
      Check(eol != std::string::npos && a.error.compare(p, 6, "Note: ") == 0);
      p = eol + 1;
    }
  }
  // ORDER OUTPUT: what holds for each output's listing.
  switch (in.kind) {
    case SINK_HTML:
      CheckHtmlPage(a);
      break;
    case SINK_TEXT:
    case SINK_JSON:
      if (a.end.kind == END_NOTHING) Check(a.listing.empty());
      if (!a.listing.empty()) Check(a.listing.back() == '\n');
      if (in.kind == SINK_JSON) CheckJsonLines(a.listing, kEnds[a.end.kind]);
      break;
    case kOutputCount:
      break;
  }
  if ((in.rules.size() + in.bytes.size()) % 4 == 0) {
    MemoryListing b = ListInMemory(in.rules, in.bytes, in.words, in.kind);
    Check(a.listing == b.listing && a.error == b.error && a.exit_code == b.exit_code);
  }
  return a;
}

}  // namespace vexlor::fuzz

#endif  // VEXLOR_FUZZ_LISTING_INPUT_H_
