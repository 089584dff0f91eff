// The core from text to text, without files or processes.
#include <gtest/gtest.h>

#include "compiler/compiler.h"

namespace vexlor::compiler {
namespace {

TEST(Compile, EachRunStartsFromEmptyTables) {
  const std::string source = "(ORDER) MSB\nRECORD R\nTINY A\nEND 2\n(OMIT) R\n";
  const std::string expected =
      "-1 x.rul 0 2 1\r\n0 R 4 1 2 0\r\n2 A 4 1 0 -1\r\n0 0 0 0 0\r\n"
      "0 0 0 0 0\r\n";
  EXPECT_EQ(Compile("x.rul", source), expected);
  // A second run in the same process must not see the first run's labels,
  // byte order or omit list.
  EXPECT_EQ(Compile("x.rul", source), expected);
}

TEST(Compile, SourcesContinueOneAnother) {
  std::unique_ptr<Compilation> c = BeginRun();
  SetSourceName(*c, "a.rul");
  TakeText(*c, "RECORD R\nTINY A");
  SetSourceName(*c, "b.rul");
  TakeText(*c, "TINY B R.A\nEND\n");
  EXPECT_EQ(FinishRun(*c),
            "-1 b.rul 0 3 -1\r\n0 R 0 1 -1 0\r\n2 A 0 1 0 2\r\n"
            "2 B 1 1 0 -1\r\n0 0 0 0 0\r\n0 0 0 0 0\r\n0 0 0 0 0\r\n");
}

TEST(CompileDeathTest, ErrorEndsTheRunWithStatusTwo) {
  EXPECT_EXIT(Compile("x.rul", "TINY A\nTINY B bad\n"),
              testing::ExitedWithCode(2),
              "^ERROR: \\(x\\.rul\\) Line 2, Invalid instance count: bad\n$");
}

}  // namespace
}  // namespace vexlor::compiler
