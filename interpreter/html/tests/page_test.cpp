// What the page writers put into the page's slots: JSON text that cannot end
// a script block and keeps every byte, base64 that does not depend on how
// the bytes arrive, and a title that cannot open markup.
#include "interpreter/html/page.h"

#include <stdio.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "interpreter/output.h"

namespace vexlor {
namespace {

class PageWriters : public ::testing::Test {
 protected:
  void SetUp() override {
    file = tmpfile();
    ASSERT_NE(file, nullptr);
    InitOutput(out, fileno(file), nullptr);
  }
  void TearDown() override {
    fclose(file);
  }
  // Everything written since the last call.
  std::string Written() {
    FlushOutput(out);
    std::string all;
    char buf[4096];
    ssize_t r;
    off_t at = 0;
    while ((r = pread(fileno(file), buf, sizeof buf, at)) > 0) {
      all.append(buf, static_cast<size_t>(r));
      at += r;
    }
    EXPECT_EQ(ftruncate(fileno(file), 0), 0);
    lseek(fileno(file), 0, SEEK_SET);
    return all;
  }
  FILE* file = nullptr;
  Output out;
};

TEST_F(PageWriters, JsonTextEscapesForScriptDataAndKeepsEveryByte) {
  struct Case {
    const char* name;
    std::string in;
    bool utf8;
    std::string out;
  } cases[] = {
      {"quote and backslash", "a\"b\\c", false, "a\\\"b\\\\c"},
      {"control bytes and DEL", std::string("\x00\x09\x1F\x7F", 4), false,
       "\\u0000\\u0009\\u001F\\u007F"},
      {"markup cannot end the block", "</script><!--&", false,
       "\\u003C/script\\u003E\\u003C!--\\u0026"},
      {"high byte as U+00E9", "\xE9", false, "\xC3\xA9"},
      {"UTF-8 taken bytewise in a label", "\xC3\xA9", false, "\xC3\x83\xC2\xA9"},
      {"UTF-8 kept in a file name", "\xC3\xA9\xE2\x82\xAC", true, "\xC3\xA9\xE2\x82\xAC"},
      {"broken UTF-8 in a file name", "\xC3(\xE2\x82", true,
       "\xC3\x83(\xC3\xA2\xC2\x82"},
      {"overlong and surrogate forms", "\xC0\x80\xED\xA0\x80", true,
       "\xC3\x80\xC2\x80\xC3\xAD\xC2\xA0\xC2\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageJsonText(out, reinterpret_cast<const unsigned char*>(c.in.data()), c.in.size(), c.utf8);
    EXPECT_EQ(Written(), c.out);
  }
  // Longer than the writer's own buffer, with escapes across its edge.
  std::string many(3000, '<');
  PageJsonText(out, many.c_str(), false);
  std::string expected;
  for (int i = 0; i < 3000; ++i) expected += "\\u003C";
  EXPECT_EQ(Written(), expected);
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
      PageModelDone(out);
      const auto* p = reinterpret_cast<const unsigned char*>(c.in.data());
      PageBytes(out, p, split);
      for (size_t i = split; i < c.in.size(); ++i) PageBytes(out, p + i, 1);
      PageEnd(out);
      EXPECT_EQ(BytesBlock(Written()), c.out);
    }
  }
  // Lines of 76 characters: 57 bytes make one full line.
  std::string bytes(58, 'a');
  PageBegin(out, "x");
  PageModelDone(out);
  PageBytes(out, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  PageEnd(out);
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
