// Reading fields and turning references into numbers, where the outside
// cannot reach: the top of the 32-bit offset range, and float conversions.
#include "interpreter/values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "interpreter/binary_file.h"
#include "interpreter/program.h"
#include "interpreter/rules.h"
#include "interpreter/walk.h"
#include "interpreter/output.h"
#include "tests/support/run_program.h"

namespace vexlor {
namespace {

void OneRule(uint16_t wType) {
  wRuleCount = 1;
  memset(&raRule[0], 0, sizeof raRule[0]);
  raRule[0].wType = wType;
  wFileOrder = wHostOrder;
}

TEST(ValuesDeathTest, FieldPastOffset0xFFFFFFFFIsAnError) {
  std::string path = test::MakeTempDir() + "/data.bin";
  test::WriteFile(path, std::string(8, '\1'));
  EXPECT_EXIT(
      {
        OneRule(TYPE_LONG);
        OpenBinary(path.c_str());
        lOffset = 0xFFFFFFFEu;
        bool zero;
        ReadField(0, &zero);
      },
      ::testing::ExitedWithCode(3),
      "ERROR\\(offset 0xFFFFFFFE\\): Offsets beyond 0xFFFFFFFF");
  test::RemoveTree(path.substr(0, path.rfind('/')));
}

TEST(Values, FieldEndingAtOffset0xFFFFFFFFIsRead) {
  std::string path = test::MakeTempDir() + "/data.bin";
  test::WriteFile(path, "\x01\x02");
  OneRule(TYPE_SHORT);
  wFileOrder = ORDER_MSB;
  wHostOrder = ORDER_LSB;
  ASSERT_TRUE(OpenBinary(path.c_str()));
  lOffset = 0xFFFFFFFDu;
  bool zero = true;
  EXPECT_EQ(ReadField(0, &zero), 2u);
  EXPECT_FALSE(zero);
  int32_t value = 0;
  EXPECT_EQ(RuleValue(0, &value), VALUE_DEFINED);
  EXPECT_EQ(value, 0x0102);
  lOffset = 0;
  test::RemoveTree(path.substr(0, path.rfind('/')));
}

TEST(Values, SwapReversesWholeUnits) {
  unsigned char b[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  Swap8(b);
  EXPECT_EQ(memcmp(b, "\x08\x07\x06\x05\x04\x03\x02\x01", 8), 0);
  Swap4(b);
  EXPECT_EQ(memcmp(b, "\x05\x06\x07\x08", 4), 0);
  Swap2(b);
  EXPECT_EQ(memcmp(b, "\x06\x05", 2), 0);
}

void SetDouble(double v, uint16_t state) {
  OneRule(TYPE_DFLOAT);
  memcpy(raRule[0].uValue, &v, 8);
  waDefined[0] = state;
}

TEST(Values, FloatsTruncateTowardZero) {
  struct {
    double v;
    int32_t expected;
  } rows[] = {{3.99, 3}, {-3.99, -3}, {2147483647.5, 2147483647},
              {-2147483648.9, INT32_MIN}};
  for (auto& row : rows) {
    SCOPED_TRACE(row.v);
    SetDouble(row.v, VALUE_DEFINED);
    int32_t value = 0;
    EXPECT_EQ(RuleValue(0, &value), VALUE_DEFINED);
    EXPECT_EQ(value, row.expected);
  }
}

TEST(ValuesDeathTest, FloatsOutOfRangeOrListedNotFinite) {
  struct {
    double v;
    uint16_t state;
    const char* message;
  } rows[] = {{2147483648.0, VALUE_DEFINED, "failed for 2.14748e\\+09"},
              {-3e10, VALUE_DEFINED, "failed for -3e\\+10"},
              {std::nan(""), VALUE_DEFINED, "failed for nan"},
              {1.0, VALUE_NOT_FINITE, "failed for 1"}};
  for (auto& row : rows) {
    SCOPED_TRACE(row.message);
    EXPECT_EXIT(
        {
          SetDouble(row.v, row.state);
          int32_t value;
          RuleValue(0, &value);
        },
        ::testing::ExitedWithCode(3), row.message);
  }
}

// A block of size 0x7FFFFFFF starting near the top of the offsets: its end
// lies past 0xFFFFFFFF and must not wrap to an offset behind its start, or
// its member could never run ("No rule(s) match", exit 3).
[[noreturn]] void WalkBlockNearTop(const std::string& path) {
  SetOutputFd(-1);
  wRuleCount = 2;
  Rule block = {TYPE_BLOCK, "..", 0, -1, {0xFF, 0xFF, 0xFF, 0x7F}, 0};
  Rule tiny = {TYPE_TINY, "T", 0, 1, {0}, 0xFFFF};
  raRule[0] = block;
  raRule[1] = tiny;
  memset(raWhile, 0, sizeof raWhile);
  wFileOrder = wHostOrder;
  OpenBinary(path.c_str());
  lOffset = 0xF0000000u;
  for (;;) WalkRules(0, 0, 0xFFFFFFFFu);
}

TEST(ValuesDeathTest, BlockSizeReachingPastTheLastOffset) {
  std::string dir = test::MakeTempDir();
  test::WriteFile(dir + "/data.bin", "\1\2\3");
  EXPECT_EXIT(WalkBlockNearTop(dir + "/data.bin"), ::testing::ExitedWithCode(0),
              "");
  test::RemoveTree(dir);
}

}  // namespace
}  // namespace vexlor
