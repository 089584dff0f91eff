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
  EXPECT_EQ(Compile("x.rul", source).rules, expected);
  // A second run in the same process must not see the first run's labels,
  // byte order or omit list.
  EXPECT_EQ(Compile("x.rul", source).rules, expected);
}

TEST(Compile, SourcesContinueOneAnother) {
  std::unique_ptr<Compilation> c = BeginRun();
  SetSourceName(*c, "a.rul");
  TakeText(*c, "RECORD R\nTINY A");
  SetSourceName(*c, "b.rul");
  TakeText(*c, "TINY B R.A\nEND\n");
  EXPECT_EQ(FinishRun(*c).rules,
            "-1 b.rul 0 3 -1\r\n0 R 0 1 -1 0\r\n2 A 0 1 0 2\r\n"
            "2 B 1 1 0 -1\r\n0 0 0 0 0\r\n0 0 0 0 0\r\n0 0 0 0 0\r\n");
}

// The first error ends the run as a status: the process goes on, later
// lines are not looked at, and nothing is compiled.
TEST(Compile, FirstErrorIsTheOutcome) {
  struct {
    const char* name;
    const char* source;
    const char* error;
  } cases[] = {
      {"while reading", "TINY A\nFOO x\nBAR y\n",
       "ERROR: (x.rul) Line 2, Illegal command:\n       >>>> FOO x\n"},
      {"after the last line", "TINY A\nTINY B bad\n",
       "ERROR: (x.rul) Line 2, Invalid instance count: bad\n"},
      {"a reading error hides a later one", "TINY A bad\nEND\n",
       "ERROR: (x.rul) Line 2, Illegal END command\n"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Outcome outcome = Compile("x.rul", k.source);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.rules, "");
    EXPECT_EQ(outcome.error, k.error);
  }
}

TEST(Compile, NoLineIsTakenAfterAnError) {
  std::unique_ptr<Compilation> c = BeginRun();
  SetSourceName(*c, "a.rul");
  EXPECT_EQ(TakeLine(*c, "TINY A"), 0);
  EXPECT_EQ(TakeLine(*c, "TINY A"), 2);
  // Neither the count nor the error moves on.
  EXPECT_EQ(TakeLine(*c, "FOO"), 2);
  EXPECT_EQ(TakeText(*c, "TINY B\n"), 2);
  EXPECT_EQ(c->LineNo, 2);
  Outcome outcome = FinishRun(*c);
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.error, "ERROR: (a.rul) Line 2, Label already defined: A\n");
}

// Lines up to the limit are taken whole; a longer line is refused unless it
// is blank or a comment, whatever its length.
TEST(Compile, LongLines) {
  const std::string pad(kMaxLineLength - 7, ' ');
  const std::string refused =
      "ERROR: (x.rul) Line 2, Line longer than 65536 characters\n";
  struct {
    const char* name;
    std::string line;
    std::string error;  // "" when the source compiles
  } cases[] = {
      {"field line at the limit", "TINY B" + pad + "7", ""},
      {"at the limit with a CR", "TINY B" + pad + "7\r", ""},
      {"field line one past", "TINY B" + pad + " 7", refused},
      {"blanks, then a field", std::string(kMaxLineLength, '\t') + "TINY B", refused},
      {"blank line", std::string(kMaxLineLength + 5, ' '), ""},
      {"comment", "  #" + std::string(kMaxLineLength * 2, 'x'), ""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Outcome outcome = Compile("x.rul", "TINY A\n" + k.line + "\nTINY C\n");
    EXPECT_EQ(outcome.error, k.error);
    EXPECT_EQ(outcome.status, k.error.empty() ? 0 : 2);
  }
}

}  // namespace
}  // namespace vexlor::compiler
