// What goes into the page's slots: a model that cannot end its script
// block, base64 that does not depend on how the bytes arrive, and a title
// that cannot open markup.
#include "interpreter/html/page.h"

#include <gtest/gtest.h>

#include <string>

#include "interpreter/output.h"

namespace vexlor {
namespace {

class PageWriters : public ::testing::Test {
 protected:
  void SetUp() override { InitOutput(out, -1, &captured); }
  // Everything written since the last call.
  std::string Written() {
    FlushOutput(out);
    std::string all;
    all.swap(captured);
    return all;
  }
  Output out;
  std::string captured;
  PageBase64 b64{};
};

TEST_F(PageWriters, ScriptDataModeKeepsMarkupOutOfTheModel) {
  // Text that would end the model's script block or open a comment in it,
  // split by the buffer's edge, and the same text once the mode is off.
  std::string hostile = "{\"path\":\"</script><b>x<!--\"}";
  std::string filler(kOutputBufferSize - 10, 'a');
  out.bScriptData = true;
  OutBytes(out, filler.data(), filler.size());
  OutText(out, hostile.c_str());
  std::string written = Written();
  EXPECT_EQ(written.substr(filler.size()),
            "{\"path\":\"\\u003C/script>\\u003Cb>x\\u003C!--\"}");
  out.bScriptData = false;
  OutText(out, "<b>");
  EXPECT_EQ(Written(), "<b>");
}

// The bytes block alone: what PageModelDone and PageEnd put around it.
std::string BytesBlock(const std::string& page) {
  size_t from = page.find(kPageParts[2]) + kPageParts[2].size();
  return page.substr(from, page.size() - kPageParts[3].size() - from);
}

TEST_F(PageWriters, Base64IsTheSameHoweverTheBytesArrive) {
  struct Case {
    std::string in, out;
  } cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
               {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"foobar", "Zm9vYmFy"},
               {std::string("\x00\xFF\xFE", 3), "AP/+"}};
  for (const Case& c : cases) {
    for (size_t split = 0; split <= c.in.size(); ++split) {
      SCOPED_TRACE(c.in + " split at " + std::to_string(split));
      PageBegin(out, "x");
      PageModelDone(out, b64);
      const auto* p = reinterpret_cast<const unsigned char*>(c.in.data());
      PageBytes(out, b64, p, split);
      for (size_t i = split; i < c.in.size(); ++i) PageBytes(out, b64, p + i, 1);
      PageEnd(out, b64);
      EXPECT_EQ(BytesBlock(Written()), c.out);
    }
  }
  // Lines of 76 characters: 57 bytes make one full line.
  std::string bytes(58, 'a');
  PageBegin(out, "x");
  PageModelDone(out, b64);
  PageBytes(out, b64, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  PageEnd(out, b64);
  std::string block = BytesBlock(Written());
  ASSERT_EQ(block.size(), 76u + 1 + 4);
  EXPECT_EQ(block[76], '\n');
  EXPECT_EQ(block.substr(77), "YQ==");
}

TEST_F(PageWriters, TitleIsTextWhateverTheFileName) {
  PageBegin(out, "a</title><b>&\"'\x01\xE9.bin");
  std::string head = Written();
  size_t from = head.find("<title>") + 7, to = head.find("</title>");
  EXPECT_EQ(head.substr(from, to - from),
            "a&lt;/title&gt;&lt;b&gt;&amp;&quot;&#39;?\xC3\xA9.bin");
  EXPECT_EQ(head.find("</title>", to + 1), std::string::npos);
}

}  // namespace
}  // namespace vexlor
