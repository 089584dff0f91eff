// The compiled rule file's lines: what the writer spells, the reader takes
// back unchanged, wherever the lines break.
#include "format/rule_lines.h"

#include <string>

#include <gtest/gtest.h>

namespace vexlor {
namespace {

struct Text {
  std::string bytes;
  size_t pos = 0;
};

int NextByte(void* context) {
  Text& t = *static_cast<Text*>(context);
  return t.pos < t.bytes.size() ? static_cast<unsigned char>(t.bytes[t.pos++])
                                : -1;
}

TEST(RuleLines, ReadBackWhatWasWritten) {
  std::string out;
  HeaderLine header{"rules.rul", 1, ORDER_HOST};
  RuleLine rule{TYPE_SEEK, ".", FLAG_SIZE_REF, -1, 4294967295LL, 65535};
  WhileLine when{OP_LT, 1, 0, REF_PEEK, 2147483648LL};
  WriteHeaderLine(out, header);
  WriteRuleLine(out, rule);
  WriteWhileLine(out, when);
  EXPECT_EQ(out,
            "-1 rules.rul 0 1 -1\r\n40 . 2 -1 4294967295 -1\r\n"
            "5 1 0 -2 2147483648\r\n");

  // One token a line reads the same: the reader does not look at lines.
  Text text;
  for (char ch : out) text.bytes += ch == ' ' ? '\n' : ch;
  RuleSource in{NextByte, &text};
  HeaderLine h;
  RuleLine r;
  WhileLine w;
  ASSERT_EQ(ReadHeaderLine(in, h), READ_OK);
  ASSERT_EQ(ReadRuleLine(in, r), READ_OK);
  ASSERT_EQ(ReadWhileLine(in, w), READ_OK);
  EXPECT_STREQ(h.name, "rules.rul");
  EXPECT_EQ(h.order, ORDER_HOST);
  EXPECT_EQ(r.type, TYPE_SEEK);
  EXPECT_EQ(r.len, -1);
  EXPECT_EQ(r.size, 4294967295LL);
  EXPECT_EQ(r.next, 65535);
  EXPECT_EQ(w.op1, REF_PEEK);
  EXPECT_EQ(w.op2, 2147483648LL);
  EXPECT_EQ(Fold32(w.op2), INT32_MIN);
  EXPECT_EQ(Fold32(r.size), -1);
}

TEST(RuleLines, ReportsEachFault) {
  struct {
    const char* text;
    RuleReadError header, rule, when;  // READ_OK: not reached or read
  } cases[] = {
      {"", READ_BAD_HEADER, READ_OK, READ_OK},
      {"-2 n 0 1 0", READ_BAD_HEADER, READ_OK, READ_OK},
      {"-1 n 1 301 0", READ_VERSION, READ_OK, READ_OK},
      {"-1 n 0 301 0", READ_TOO_MANY, READ_OK, READ_OK},
      {"-1 n 0 1 2", READ_BAD_HEADER, READ_OK, READ_OK},
      {"-1 n 0 0 0", READ_BAD_HEADER, READ_OK, READ_OK},
      {"-1 n 0 1 0 2 a 0 1 0", READ_OK, READ_BAD_RULE, READ_OK},
      {"-1 n 0 1 0 2 a 0 4294967296 0 0", READ_OK, READ_BAD_RULE, READ_OK},
      {"-1 n 0 1 0 2 a 0 1 0 0 0 0 0 0", READ_OK, READ_OK, READ_BAD_WHILE},
      {"-1 n 0 1 0 2 a 0 1 0 0 0 0 0 0 -2147483649", READ_OK, READ_OK,
       READ_BAD_WHILE},
      {"-1 n 0 1 0 2 a 0 1 0 0 0 0 0 0 0 trailing text", READ_OK, READ_OK,
       READ_OK},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    Text text{k.text};
    RuleSource in{NextByte, &text};
    HeaderLine h;
    RuleLine r;
    WhileLine w;
    RuleReadError got = ReadHeaderLine(in, h);
    EXPECT_EQ(got, k.header);
    if (got != READ_OK) continue;
    got = ReadRuleLine(in, r);
    EXPECT_EQ(got, k.rule);
    if (got != READ_OK) continue;
    EXPECT_EQ(ReadWhileLine(in, w), k.when);
  }
}

}  // namespace
}  // namespace vexlor
