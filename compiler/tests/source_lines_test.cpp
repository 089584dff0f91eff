// Line splitting, numbers and labels: the rules every handler relies on.
#include "compiler/source_lines.h"

#include <gtest/gtest.h>

#include "compiler/writer.h"

namespace vexlor::compiler {
namespace {

// 18446744073709551617 is 2^64 + 1 and would come out as 1 from a sum that wraps at 64 bits.
// Leading zeros do not make a number too long, so 42 behind a row of them is still valid.
TEST(ParseNumber, SignedThirtyTwoBitRange) {
  struct {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {
      {"7", true, 7},
      {"+007", true, 7},
      {"-0012", true, -12},
      {"0", true, 0},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, INT32_MIN},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"00000000000000000000000042", true, 42},
      {"18446744073709551617", false, 0},
      {"", false, 0},
      {"+", false, 0},
      {"-", false, 0},
      {"1x", false, 0},
      {"1.5", false, 0},
      {" 1", false, 0},
      {"--1", false, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    int32_t value = 0;
    EXPECT_EQ(ParseNumber(k.text, &value), k.ok);
    if (k.ok) {
      EXPECT_EQ(value, k.value);
    }
  }
}

TEST(IsLabelForm, LettersDigitsUnderscore) {
  for (const char* good : {"A", "_", "_A1", "abc_DEF_09"}) {
    EXPECT_TRUE(IsLabelForm(good)) << good;
  }
  // ^@ is how ReadFields shows a NUL byte, so a control character cannot end up in a label. The
  // last entry is a letter outside ASCII.
  for (const char* bad : {"", "1A", "A-B", "A.B", ".OFFSET", "A^@", "\xc3\x84"}) {
    EXPECT_FALSE(IsLabelForm(bad)) << bad;
  }
}

TEST(ReadFields, SplitsAtBlanksAndTabsAndCountsEveryField) {
  SourceLine line;
  ReadFields(" \tWHILE  a\t<=\t b c d e \r", line);
  EXPECT_EQ(line.text, " \tWHILE  a\t<=\t b c d e ");
  ASSERT_EQ(line.count, 7);
  EXPECT_EQ(line.field[0], "WHILE");
  EXPECT_EQ(line.field[1], "a");
  EXPECT_EQ(line.field[2], "<=");
  EXPECT_EQ(line.field[3], "b");

  // Uses the same SourceLine again, so ReadFields has to reset the count left by the line before.
  ReadFields(" \t \r", line);
  EXPECT_EQ(line.count, 0);
}

TEST(ReadFields, ShowsControlCharactersInCaretForm) {
  SourceLine line;
  // The length is given because the text holds a NUL. Only the final \r is dropped; the one inside
  // shows as ^M, and the tab still splits fields.
  ReadFields(std::string_view("A\0B\x1b\r\x7f\tC\r", 9), line);
  EXPECT_EQ(line.text, "A^@B^[^M^?\tC");
  ASSERT_EQ(line.count, 2);
  EXPECT_EQ(line.field[0], "A^@B^[^M^?");
}

TEST(HeaderName, KeepsTheReaderToOneShortToken) {
  EXPECT_EQ(HeaderName("SAMPLE.RUL"), "SAMPLE.RUL");
  EXPECT_EQ(HeaderName("-"), "-");
  EXPECT_EQ(HeaderName("my rules\t.rul"), "my_rules_.rul");
  EXPECT_EQ(HeaderName(std::string("a\nb\x7f", 4)), "a_b_");
  // The name has 156 characters and the last 143 are kept, so the first 13 go.
  std::string long_name = std::string(150, 'd') + "/x.rul";
  EXPECT_EQ(HeaderName(long_name), long_name.substr(long_name.size() - 143));
}

}  // namespace
}  // namespace vexlor::compiler
