// The commands for what modern formats hold: what each compiles to, that
// using one makes the file version 1, and each of their errors.
#include <gtest/gtest.h>

#include <string>

#include "compiler/compiler.h"

namespace vexlor::compiler {
namespace {

// The rule lines of a compiled file (from the second line up to the first
// WHILE line), joined by "|", and its header and sections.
struct Parts {
  std::string header, rules, sections;
};

Parts Split(const std::string& compiled, int rules) {
  Parts p;
  size_t at = 0;
  int line = 0;
  while (at < compiled.size()) {
    size_t end = compiled.find("\r\n", at);
    std::string text = compiled.substr(at, end - at);
    if (line == 0) {
      p.header = text;
    } else if (line <= rules) {
      p.rules += (p.rules.empty() ? "" : "|") + text;
    } else if (line > 2 * rules) {
      p.sections += (p.sections.empty() ? "" : "|") + text;
    }
    ++line;
    at = end + 2;
  }
  return p;
}

// A width lands in the size field (BITS B 64 gives 64) and a repeat count in the length field
// (LEB128 L 3 gives 3). A reference puts a rule number there instead and sets a flag, 1 for length
// and 2 for size: SLEB128 S C has flag 1 and length 3, the rule of C, which is declared only
// afterwards.
TEST(Modern, EachCommandCompilesToVersionOne) {
  struct {
    const char* name;
    const char* source;
    // Counts rules, not source lines: NAMES, (ORDER) and END add none, so the seven lines of the
    // first NAMES case give 3.
    int rules;
    const char* expected_rules;
    // An N line is rule, value, text index: 1 -1 2 gives the value -1 of S the third text, minus.
    // A second NAMES for T adds to the first, as 0 2 4. NAMES may also stand before its field, so
    // its label cannot be resolved on the spot.
    const char* expected_sections;
  } cases[] = {
      {"bits of 1 and 64", "BITS A 1\nBITS B 64\n", 2,
       "50 A 0 1 1 1|50 B 0 1 64 0", "X 0|T 0|N 0"},
      {"code, octal, decimal", "CODE ID 4\nOCTAL SIZE 12\nDECIMAL N 10\n", 3,
       "51 ID 0 1 4 1|52 SIZE 0 1 12 2|53 N 0 1 10 0", "X 0|T 0|N 0"},
      {"variable-length numbers with and without a count",
       "VLQ D\nLEB128 L 3\nSLEB128 S C\nTINY C\n", 4,
       "54 D 0 1 0 1|55 L 0 3 0 2|56 S 1 3 0 3|2 C 0 1 0 0", "X 0|T 0|N 0"},
      {"utf text by number, -1 and reference",
       "UTF8 A 5\nUTF16LE B -1\nTINY N\nUTF16BE C N\n", 4,
       "57 A 0 1 5 1|58 B 0 1 -1 2|2 N 0 1 0 3|59 C 2 1 2 0", "X 0|T 0|N 0"},
      {"order as a rule, beside (ORDER)",
       "(ORDER) LSB\nORDER MSB\nSHORT X\nORDER LSB\n", 3,
       "48 . 0 1 1 1|3 X 0 1 0 2|48 . 0 1 0 0", "X 0|T 0|N 0"},
      {"order under a while", "TINY T\nWHILE T <=> 2\nORDER MSB\n", 2,
       "2 T 0 1 0 1|48 . 0 1 1 0", "X 0|T 0|N 0"},
      {"at a reference, with a count, nested",
       "ULONG P\nAT P 2\n  TINY A\n  AT 0x10\n    TINY B\n  END\nEND\n", 5,
       "34 P 0 1 0 1|49 .. 2 2 0 0|2 A 0 1 0 3|49 .. 0 1 16 -1|2 B 0 1 0 -1",
       "X 0|T 0|N 0"},
      {"names of numbers, codes and negative values, over two lines",
       "XTINY T\nNAMES T 1 ONE 0xFF \"two five five\"\nTINY S\n"
       "NAMES S -1 minus\nCODE C 4\nNAMES C \"IH\\\"R\" quote\n"
       "NAMES T 2 TWO\n", 3,
       "5 T 0 1 0 1|2 S 0 1 0 2|51 C 0 1 4 0",
       "X 0|T 5|\"ONE\"|\"two\\x20five\\x20five\"|\"minus\"|\"quote\"|\"TWO\"|"
       "N 5|0 1 0|0 255 1|1 -1 2|2 1229464146 3|0 2 4"},
      {"names before the field, on a member", "NAMES R.K 7 seven\nRECORD R\n"
       "BITS K 3\nEND\n", 2, "0 R 0 1 -1 0|50 K 0 1 3 -1",
       "X 0|T 1|\"seven\"|N 1|1 7 0"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Outcome outcome = Compile("m.rul", k.source);
    // Ends the whole test at the first source that fails, since Split would have no rules to take
    // apart.
    ASSERT_EQ(outcome.status, 0) << outcome.error;
    Parts p = Split(outcome.rules, k.rules);
    // These ten characters reach up to the version; the rule count and byte order behind it are
    // not compared.
    EXPECT_EQ(p.header.substr(0, 10), "-1 m.rul 1");
    EXPECT_EQ(p.rules, k.expected_rules);
    EXPECT_EQ(p.sections, k.expected_sections);
  }
}

// (ORDER) MSB only sets the last number of the header, unlike the command ORDER, which makes a
// rule and raises the version. The comparison includes the \r\n line endings.
TEST(Modern, ASourceWithoutThemStaysVersionZero) {
  Outcome outcome = Compile("m.rul", "(ORDER) MSB\nTINY A\n");
  EXPECT_EQ(outcome.rules,
            "-1 m.rul 0 1 1\r\n2 A 0 1 0 0\r\n0 0 0 0 0\r\n");
}

TEST(Modern, RuleLimitIs4096WithThem) {
  std::string rules;
  for (int i = 0; i < 4095; ++i) rules += "TINY A" + std::to_string(i) + "\n";
  EXPECT_EQ(Compile("m.rul", rules + "ORDER MSB\n").status, 0);
  // 4,095 fields and ORDER fill the limit exactly, so TINY Z is rule 4,097, on the line of the
  // same number.
  Outcome over = Compile("m.rul", rules + "ORDER MSB\nTINY Z\n");
  EXPECT_EQ(over.error, "ERROR: (m.rul) Line 4097, Too many rules\n");
  // Labels count from 0, so cutting before A300 leaves 300 rules, which still fit version 0, and
  // cutting before A301 leaves 301.
  Outcome old = Compile("m.rul", rules.substr(0, rules.find("TINY A300\n")));
  EXPECT_EQ(old.status, 0);
  Outcome old_over = Compile("m.rul", rules.substr(0, rules.find("TINY A301\n")));
  EXPECT_EQ(old_over.error, "ERROR: (m.rul) Line 301, Too many rules\n");
}

// Values in NAMES clash as numbers, so 1 and 0x1 are the same value, and the message repeats the
// spelling of the second. An AT that lacks its END is reported at the AT itself.
TEST(Modern, Errors) {
  struct {
    const char* source;
    const char* error;
  } cases[] = {
      {"BITS A 0\n", "Line 1, Invalid bit count: 0"},
      {"BITS A 65\n", "Line 1, Invalid bit count: 65"},
      {"BITS A X\n", "Line 1, Invalid bit count: X"},
      {"BITS A\n", "Line 1, Illegal number of arguments:\n       >>>> BITS A"},
      {"CODE A 9\n", "Line 1, Invalid code length: 9"},
      {"OCTAL A 65\n", "Line 1, Invalid text width: 65"},
      {"DECIMAL A -1\n", "Line 1, Invalid text width: -1"},
      {"UTF8 A -2\n", "Line 1, Invalid text size: -2"},
      {"UTF8 A B\n", "Line 1, Invalid text size: B"},
      {"RECORD R\nTINY X\nEND\nUTF16LE A R\n",
       "Line 4, Text size cannot reference a RECORD"},
      {"ORDER PDP\n", "Line 1, Illegal byte ORDERing: PDP"},
      {"AT -1\nTINY A\nEND\n", "Line 1, Invalid AT offset: -1"},
      {"RECORD R\nTINY X\nEND\nAT R\nTINY A\nEND\n",
       "Line 4, AT offset cannot reference a RECORD"},
      {"AT 4\nEND\n", "Line 2, No rule(s) in AT block"},
      {"AT 4\nTINY A\nEND 2\n", "Line 3, Illegal END command"},
      {"AT 4\nTINY A\n", "Line 1, No corresponding END"},
      {"TINY A\nNAMES B 1 one\n", "Line 2, Invalid NAMES label: B"},
      {"TINY A\nNAMES .OFFSET 1 one\n", "Line 2, Invalid NAMES label: .OFFSET"},
      {"RECORD R\nTINY X\nEND\nNAMES R 1 one\n",
       "Line 4, NAMES label names no number: R"},
      {"ASCIIZ Z 4\nNAMES Z 1 one\n", "Line 2, NAMES label names no number: Z"},
      {"UTF8 U 4\nNAMES U 1 one\n", "Line 2, NAMES label names no number: U"},
      {"TINY A\nNAMES A x one\n", "Line 2, Invalid NAMES value: x"},
      {"TINY A\nNAMES A \"123456789\" one\n",
       "Line 2, Invalid NAMES value: \"123456789\""},
      {"TINY A\nNAMES A 1 one 0x1 uno\n", "Line 2, Value named twice: 0x1"},
      {"TINY A\nNAMES A 1\n",
       "Line 2, Illegal number of arguments:\n       >>>> NAMES A 1"},
      {"TINY A\nNAMES A 1 \"\"\n", "Line 2, Invalid name: \"\""},
      {"TINY A\nWHILE A <=> 1\nNAMES A 1 one\n",
       "Line 3, WHILE criteria specified for NAMES command"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.source);
    Outcome outcome = Compile("m.rul", k.source);
    EXPECT_EQ(outcome.error, std::string("ERROR: (m.rul) ") + k.error + "\n");
  }
}

}  // namespace
}  // namespace vexlor::compiler
