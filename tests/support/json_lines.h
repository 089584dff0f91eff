// What the tests read back out of the programs' machine-readable outputs:
// the JSON value of each line of a JSON Lines text, and a block of an HTML
// page. Header only: the tests that read JSON link the JSON library.
#ifndef VEXLOR_TESTS_SUPPORT_JSON_LINES_H_
#define VEXLOR_TESTS_SUPPORT_JSON_LINES_H_

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace vexlor::test {

/// The JSON value of each line of `text`; every line ends in a line feed.
inline std::vector<nlohmann::json> JsonLines(const std::string& text) {
  std::vector<nlohmann::json> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    EXPECT_NE(end, std::string::npos) << "a line without its line end";
    if (end == std::string::npos) break;
    lines.push_back(nlohmann::json::parse(text.substr(start, end - start)));
    start = end + 1;
  }
  return lines;
}

/// The text of the page's block `id` (a script element's text), empty
/// when the page has none.
inline std::string PageBlock(const std::string& page, const std::string& id) {
  std::string open = "<script type=\"text/plain\" id=\"" + id + "\">";
  size_t from = page.find(open);
  if (from == std::string::npos) return "";
  from += open.size();
  return page.substr(from, page.find("</script>", from) - from);
}

}  // namespace vexlor::test

#endif  // VEXLOR_TESTS_SUPPORT_JSON_LINES_H_
