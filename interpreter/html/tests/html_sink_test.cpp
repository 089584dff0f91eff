// The HTML view made in memory: its model keeps the JSON listing's header
// and end line (in short where they say only what a short line holds) and
// adds one line about the page (that the page
// decodes it to exactly the JSON listing is html.listing's test), its bytes
// are the file's from the start's row, and nothing from the file or the
// rules can end the model's block.
#include "interpreter/html_sink.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "interpreter/listing.h"
#include "interpreter/tests/e2e_support.h"

namespace vexlor::test {
namespace {

// The text between `open` and the next "</script>" of the page.
std::string Block(const std::string& page, const std::string& open) {
  size_t from = page.find(open);
  EXPECT_NE(from, std::string::npos) << open;
  if (from == std::string::npos) return "";
  from += open.size();
  return page.substr(from, page.find("</script>", from) - from);
}

std::string Model(const std::string& page) {
  return Block(page, "<script type=\"text/plain\" id=\"model\">");
}

// The lines of `text` that are not about entries: those that start with
// `{` (the JSON listing's own), the header and the end line in short ('%',
// '!') and the page line ('#').
std::string WholeLines(const std::string& text) {
  std::string out;
  for (size_t at = 0; at < text.size();) {
    size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    if (strchr("{%!#", text[at]) != nullptr) out += text.substr(at, nl + 1 - at);
    at = nl + 1;
  }
  return out;
}

std::string Base64Decode(const std::string& text) {
  static const std::string kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  uint32_t bits = 0;
  int n = 0;
  for (char c : text) {
    size_t v = kAlphabet.find(c);
    if (v == std::string::npos) continue;  // line ends and padding
    bits = (bits << 6) | static_cast<uint32_t>(v);
    n += 6;
    if (n >= 8) {
      n -= 8;
      out += static_cast<char>((bits >> n) & 0xFF);
    }
  }
  return out;
}

// The bytes block's pieces: the block and the templates that follow it.
std::vector<std::string> BytesPieces(const std::string& page) {
  std::vector<std::string> pieces;
  const std::string open = "<template id=\"bytes\">", next = "<template class=\"bytes\">";
  size_t from = page.find(open);
  EXPECT_NE(from, std::string::npos);
  if (from == std::string::npos) return pieces;
  from += open.size();
  for (;;) {
    size_t to = page.find("</template>", from);
    pieces.push_back(page.substr(from, to - from));
    if (page.compare(to + 11, next.size(), next) != 0) break;
    from = to + 11 + next.size();
  }
  return pieces;
}

std::string BytesShown(const std::string& page) {
  std::string all;
  for (const std::string& piece : BytesPieces(page)) all += Base64Decode(piece);
  return all;
}

// TINY COUNT, RECORD ITEM COUNT of SHORT VALUE, then ASCII NAME 3.
const std::string kRules = Rules(
    {"-1 SAMPLE.RUL 0 4 0", "2 COUNT 0 1 0 1", "0 ITEM 1 0 -1 3",
     "3 VALUE 0 1 0 -1", "1 NAME 0 3 0 0", "0 0 0 0 0", "0 0 0 0 0",
     "0 0 0 0 0", "0 0 0 0 0"});
const std::string kBytes = std::string("\x02\x34\x12\x78\x56Hi!", 8) +
                           std::string(40, '\x01');

TEST(HtmlView, ModelKeepsTheHeaderAndEndLineAndAddsOnePageLine) {
  // The header in short ("%" the order's letter, the size, a tab, the
  // file); the end line as it is, or in short where it is only its kind
  // and offset; the page line "#first,start,stop,covered,uncovered,more".
  struct Case {
    const char* name;
    std::vector<std::string> words;
    const char* end;   // the end line in short, or null: as it is
    const char* page;  // the last line of the model
  } cases[] = {
      {"whole file", {}, nullptr, "#0,0,48,48,0,0"},
      {"from inside a row", {"S19"}, nullptr, "#16,19,48,29,3,0"},
      {"a range", {"S3", "L4"}, "!range,7", "#0,3,7,4,3,1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryListing json = ListInMemory(kRules, kBytes, c.words, SINK_JSON);
    MemoryListing html = ListInMemory(kRules, kBytes, c.words, SINK_HTML);
    EXPECT_EQ(html.exit_code, json.exit_code);
    EXPECT_EQ(html.error, json.error);
    std::string lines = WholeLines(json.listing);
    EXPECT_EQ(lines.substr(0, lines.find('\n')), R"({"file":"data.bin","order":"LSB","size":48})");
    std::string end = c.end ? std::string(c.end) + "\n" : lines.substr(lines.rfind('{'));
    EXPECT_EQ(WholeLines(Model(html.listing)), "%L48\tdata.bin\n" + end + c.page + "\n");
  }
}

TEST(HtmlView, BytesAreTheFilesFromTheStartsRow) {
  std::string bytes;
  for (int i = 0; i < 3000; ++i) bytes += static_cast<char>(i * 7);
  MemoryListing r = ListInMemory(Rules({"-1 A.RUL 0 1 0", "1 T 0 64 0 0", "0 0 0 0 0"}),
                                 bytes, {"S0x105", "L0x200"}, SINK_HTML);
  EXPECT_EQ(BytesShown(r.listing), bytes.substr(0x100, 0x205));
}

TEST(HtmlView, BytesComeInPiecesOfWholeLines) {
  // Pieces of kPageChunkLines lines of 57 bytes; the last holds the rest,
  // and no empty piece follows where the bytes end at a piece's end.
  const size_t piece = kPageChunkLines * 57;
  for (size_t size : {piece - 1, piece, piece + 1, 2 * piece + 100}) {
    SCOPED_TRACE(size);
    std::string bytes;
    for (size_t i = 0; i < size; ++i) bytes += static_cast<char>(i * 131 + (i >> 9));
    MemoryListing r = ListInMemory(Rules({"-1 A.RUL 0 1 0", "1 T 0 1 0 0", "0 0 0 0 0"}),
                                   bytes, {}, SINK_HTML);
    std::vector<std::string> pieces = BytesPieces(r.listing);
    ASSERT_EQ(pieces.size(), (size + piece - 1) / piece);
    for (size_t k = 0; k + 1 < pieces.size(); ++k) {
      EXPECT_EQ(Base64Decode(pieces[k]).size(), piece);
      EXPECT_EQ(pieces[k].back(), '\n');
    }
    EXPECT_EQ(BytesShown(r.listing), bytes);
  }
}

TEST(HtmlView, MarkupFromRulesAndFileStaysOutOfTheModel) {
  MemoryListing r = ListInMemory(
      Rules({"-1 A.RUL 0 2 0", "1 </script><b> 0 4 0 1", "1 <!--<script> 0 4 0 0",
             "0 0 0 0 0", "0 0 0 0 0"}),
      "</script><!--", {}, SINK_HTML, "</script>.bin");
  std::string model = Model(r.listing);
  EXPECT_EQ(model.find('<'), std::string::npos) << model;
  EXPECT_NE(model.find("\\u003C/script>\\u003Cb>"), std::string::npos) << model;
  // The title is HTML text; the script block after the model is the page's.
  EXPECT_NE(r.listing.find("<title>&lt;/script&gt;.bin</title>"), std::string::npos);
}

TEST(HtmlView, AnErrorBeforeTheListingStillMakesAPage) {
  MemoryListing r = ListInMemory("not a rule file", kBytes, {}, SINK_HTML);
  EXPECT_EQ(r.exit_code, 3);
  std::string model = Model(r.listing);
  EXPECT_EQ(model.substr(0, model.find('\n')), "%Lnull\tdata.bin");
  EXPECT_NE(model.find(R"("end":"error")"), std::string::npos) << model;
  EXPECT_NE(r.listing.find("</html>"), std::string::npos);
}

TEST(HtmlView, NothingToListStillMakesAPage) {
  // As the program makes it: the view says the file ended at once.
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> words;
  } cases[] = {{"an empty file", "", {}}, {"a start past the end", kBytes, {"S100"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryListing r = ListInMemory(kRules, c.bytes, c.words, SINK_HTML);
    EXPECT_EQ(r.end.kind, END_NOTHING);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.error, "");
    std::string model = Model(r.listing);
    EXPECT_NE(model.find("\n!eof,"), std::string::npos) << model;
    EXPECT_NE(model.find("\n#"), std::string::npos) << model;
    EXPECT_NE(r.listing.find("</html>"), std::string::npos);
  }
}

}  // namespace
}  // namespace vexlor::test
