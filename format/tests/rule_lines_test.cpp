// The compiled rule file's lines: what the writer spells, the reader takes
// back unchanged, wherever the lines break.
#include "format/rule_lines.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vexlor {
namespace {

// A rule file held in memory, with NextByte as its reading end. `pos` only moves forward, so the
// read calls made on one RuleSource carry on from each other, and a second pass needs a new Text.
struct Text {
  std::string bytes;
  size_t pos = 0;
};

int NextByte(void* context) {
  Text& t = *static_cast<Text*>(context);
  // The cast keeps a byte such as 0xFF at 255; as a signed char it would come out as -1 and look
  // like the end of the file. At the end `pos` stays put, so further calls give -1 again.
  return t.pos < t.bytes.size() ? static_cast<unsigned char>(t.bytes[t.pos++])
                                : -1;
}

TEST(RuleLines, ReadBackWhatWasWritten) {
  std::string out;
  HeaderLine header{"rules.rul", 1, ORDER_HOST};
  // `len` and `size` hold the same 32 bits here but are spelled differently, -1 and 4294967295,
  // and each must keep its spelling. `next` is a 16-bit field, and its 65535 is written as -1.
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
  // Only the spaces are replaced, so the CR LF pairs stay and the reader meets both kinds of break
  // between fields.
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
  // 2147483648 is 0x80000000, which is INT32_MIN as a signed number; 4294967295 is 0xFFFFFFFF,
  // which is -1.
  EXPECT_EQ(Fold32(w.op2), INT32_MIN);
  EXPECT_EQ(Fold32(r.size), -1);
}

TEST(RuleLines, ReportsEachFault) {
  // Each text holds up to three lines, read in turn until one fails. The limit on rules depends on
  // the version: 4096 pass with version 1, while 301 are too many with version 0. The version is
  // checked first, so version 2 with 301 rules gives READ_VERSION. The numbers 4294967296 and
  // -2147483649 lie just outside a 32-bit field's range.
  struct {
    const char* text;
    RuleReadError header, rule, when;  // READ_OK: not reached or read
  } cases[] = {
      {"", READ_BAD_HEADER, READ_OK, READ_OK},
      {"-2 n 0 1 0", READ_BAD_HEADER, READ_OK, READ_OK},
      {"-1 n 2 301 0", READ_VERSION, READ_OK, READ_OK},
      {"-1 n 1 4097 0", READ_TOO_MANY, READ_OK, READ_OK},
      {"-1 n 1 4096 0 2 a 0 1 0 0", READ_OK, READ_OK, READ_BAD_WHILE},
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
    // After a failure the source stands somewhere inside the bad line, so the later columns, which
    // say READ_OK for a line not reached, must not be compared.
    if (got != READ_OK) continue;
    got = ReadRuleLine(in, r);
    EXPECT_EQ(got, k.rule);
    if (got != READ_OK) continue;
    EXPECT_EQ(ReadWhileLine(in, w), k.when);
  }
}

TEST(RuleLines, VersionOneSectionsReadBack) {
  std::string out;
  HeaderLine header{"v1.rul", 1, ORDER_MSB, kFormatVersion1};
  WriteHeaderLine(out, header);
  // The first two constants both have the top bit set, and `bNegative` alone decides the spelling:
  // without it the bits are written as 18446744073709551615, with it as -9223372036854775808. The
  // mask 0b10 is written as plain 2.
  const ExprOp program[] = {
      {EX_CONST, false, 0, UINT64_MAX},
      {EX_CONST, true, 0, static_cast<uint64_t>(INT64_MIN)},
      {EX_ITEM, false, 3, 0b10},
      {EX_ADD, false, 0, 0},
  };
  WriteSectionHead(out, 'X', 1);
  WriteExprLine(out, program, 3);
  const char text[] = "Not a \"PNG\"\\ \xFF";
  WriteSectionHead(out, 'T', 1);
  // `sizeof text` counts the terminating zero, which is not part of the text.
  WriteTextLine(out, text, sizeof text - 1);
  WriteSectionHead(out, 'N', 1);
  // The value is kept as its 64-bit pattern, so without the flag -5 would stand for
  // 18446744073709551611.
  WriteNameLine(out, {7, true, static_cast<uint64_t>(-5), 0});
  EXPECT_EQ(out,
            "-1 v1.rul 1 1 1\r\n"
            "X 1\r\n"
            "3 0 0 18446744073709551615 0 0 -9223372036854775808 2 3 2\r\n"
            "T 1\r\n"
            "\"Not\\x20a\\x20\\x22PNG\\x22\\x5C\\x20\\xFF\"\r\n"
            "N 1\r\n"
            "7 -5 0\r\n");

  Text in_text{out};
  RuleSource in{NextByte, &in_text};
  HeaderLine h;
  ASSERT_EQ(ReadHeaderLine(in, h), READ_OK);
  EXPECT_EQ(h.version, kFormatVersion1);
  unsigned count = 0, n = 0;
  // The sections have to be read in the order they were written, X, T, N, since the source cannot
  // go back.
  ASSERT_EQ(ReadSectionHead(in, 'X', kMaxExpressions, READ_BAD_EXPR, &count),
            READ_OK);
  ExprOp code[4];
  ASSERT_EQ(ReadExprLine(in, code, 4, &n), READ_OK);
  ASSERT_EQ(n, 3u);
  EXPECT_EQ(code[0].uValue, UINT64_MAX);
  EXPECT_FALSE(code[0].bNegative);
  EXPECT_TRUE(code[1].bNegative);
  EXPECT_EQ(code[1].uValue, static_cast<uint64_t>(INT64_MIN));
  EXPECT_EQ(code[2].op, EX_ITEM);
  EXPECT_EQ(code[2].ref, 3);
  ASSERT_EQ(ReadSectionHead(in, 'T', kMaxTexts, READ_BAD_TEXT, &count), READ_OK);
  char back[kMaxTextBytes + 1];
  size_t len = 0;
  ASSERT_EQ(ReadTextLine(in, back, &len), READ_OK);
  // Compared by length, so that a wrong `len` shows as well as a wrong byte.
  EXPECT_EQ(std::string(back, len), std::string(text, sizeof text - 1));
  ASSERT_EQ(ReadSectionHead(in, 'N', kMaxNames, READ_BAD_NAME, &count), READ_OK);
  NameLine name;
  ASSERT_EQ(ReadNameLine(in, name), READ_OK);
  EXPECT_EQ(name.rule, 7);
  EXPECT_TRUE(name.bNegative);
  EXPECT_EQ(static_cast<int64_t>(name.uValue), -5);
}

TEST(RuleLines, RefusesBadSections) {
  struct {
    const char* text;
    RuleReadError error;
  } cases[] = {
      {"Y 1", READ_BAD_EXPR},                   // another section's marker
      {"X 16385", READ_BAD_EXPR},               // more programs than fit
      {"X 1 0", READ_BAD_EXPR},                 // a program of nothing
      {"X 1 5 0 0 0", READ_BAD_EXPR},           // longer than the room
      {"X 1 1 29 0 0", READ_BAD_EXPR},          // no such instruction
      {"X 1 1 0 0 18446744073709551616", READ_BAD_EXPR},
      {"X 1 1 0 0 -9223372036854775809", READ_BAD_EXPR},
      {"T 1 abc", READ_BAD_TEXT},               // not quoted
      {"T 1 \"a\"b\"", READ_BAD_TEXT},          // a bare quote inside
      {"T 1 \"\\x4\"", READ_BAD_TEXT},          // a cut escape
      {"T 1 \"\\x4g\"", READ_BAD_TEXT},
      {"N 1 1 2", READ_BAD_NAME},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    Text text{k.text};
    RuleSource in{NextByte, &text};
    // The text with 'Y' is read as if an X section were due, so its head must fail on the marker.
    char marker = k.text[0] == 'Y' ? 'X' : k.text[0];
    RuleReadError error = k.error;
    unsigned count = 0, n = 0;
    // The head and the line after it report the same error for a section, so one expected value
    // covers a fault in either.
    RuleReadError got = ReadSectionHead(
        in, marker, marker == 'X' ? kMaxExpressions : 10, error, &count);
    if (got == READ_OK) {
      ExprOp code[4];
      char back[kMaxTextBytes + 1];
      size_t len;
      NameLine name;
      got = marker == 'X'   ? ReadExprLine(in, code, 4, &n)
            : marker == 'T' ? ReadTextLine(in, back, &len)
                            : ReadNameLine(in, name);
    }
    EXPECT_EQ(got, error);
  }
  // A text of the most bytes reads; one more does not.
  for (size_t n : {size_t{kMaxTextBytes}, size_t{kMaxTextBytes} + 1}) {
    std::string out;
    // Each 0x01 byte is written as four characters, so the token is 4n + 2 long with its quotes.
    // The limit therefore has to count the decoded bytes, not the token's length.
    WriteTextLine(out, std::string(n, '\x01').c_str(), n);
    Text text{out};
    RuleSource in{NextByte, &text};
    char back[kMaxTextBytes + 1];
    size_t len;
    EXPECT_EQ(ReadTextLine(in, back, &len),
              n <= kMaxTextBytes ? READ_OK : READ_BAD_TEXT);
  }
}

TEST(RuleLines, ChecksWhatAProgramComputes) {
  using O = ExprOp;
  // `depth` is the deepest stack of an accepted program; the 0 in refused rows is not compared. In
  // "sum" two pushes reach 2 and the addition leaves 1. In "and at another depth" the jump leaves
  // 2 values at instruction 5, while the path through the right operand arrives there with 3.
  struct Case {
    const char* name;
    std::vector<O> code;
    bool ok;
    int depth;
  } cases[] = {
      {"one constant", {{EX_CONST, false, 0, 1}}, true, 1},
      {"sum", {{EX_REF, false, 0, 0}, {EX_CONST, false, 0, 2}, {EX_ADD, false, 0, 0}}, true, 2},
      {"offset and peek", {{EX_REF, false, 65535, 0}, {EX_REF, false, 65534, 0}, {EX_LT, false, 0, 0}}, true, 2},
      {"reference past the rules", {{EX_REF, false, 5, 0}}, false, 0},
      {"count past the rules", {{EX_COUNT, false, 5, 0}}, false, 0},
      {"nothing left", {{EX_CONST, false, 0, 1}, {EX_NEG, false, 0, 0}, {EX_CONST, false, 0, 1}}, false, 0},
      {"too little to pop", {{EX_CONST, false, 0, 1}, {EX_ADD, false, 0, 0}}, false, 0},
      // a && b: a AND(->4) b BOOL
      {"and", {{EX_REF, false, 0, 0}, {EX_AND, false, 4, 0}, {EX_REF, false, 1, 0}, {EX_BOOL, false, 0, 0}}, true, 1},
      {"and into the right operand", {{EX_REF, false, 0, 0}, {EX_AND, false, 2, 0}, {EX_REF, false, 1, 0}, {EX_BOOL, false, 0, 0}}, false, 0},
      {"and backwards", {{EX_REF, false, 0, 0}, {EX_AND, false, 0, 0}, {EX_REF, false, 1, 0}}, false, 0},
      {"and at another depth",
       {{EX_CONST, false, 0, 1}, {EX_REF, false, 0, 0}, {EX_AND, false, 5, 0}, {EX_REF, false, 1, 0},
        {EX_CONST, false, 0, 1}, {EX_ADD, false, 0, 0}, {EX_ADD, false, 0, 0}}, false, 0},
      // A[i].B: two levels indexed pop two indices.
      {"item", {{EX_CONST, false, 0, 1}, {EX_CONST, false, 0, 2}, {EX_ITEM, false, 1, 0b110}}, true, 2},
      {"item short of indices", {{EX_CONST, false, 0, 1}, {EX_ITEM, false, 1, 0b11}}, false, 0},
      {"item without a mask", {{EX_ITEM, false, 1, 0}}, false, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // One entry per instruction is needed; the longest case has seven.
    int16_t scratch[16];
    int depth = 0;
    // With 4 rules, references 0 to 3 are valid and 5 is not; 65535 and 65534 pass as .OFFSET and
    // .PEEK.
    bool ok = CheckProgram(k.code.data(), static_cast<unsigned>(k.code.size()), 4,
                           scratch, &depth);
    EXPECT_EQ(ok, k.ok);
    if (ok) {
      EXPECT_EQ(depth, k.depth);
    }
  }
  // The stack's bound: kExprStack constants and their sums fit, one more
  // does not.
  for (int n : {kExprStack, kExprStack + 1}) {
    std::vector<O> code;
    // The n constants stand on the stack together, and the n - 1 additions bring them down to the
    // one value required, so the bound is the only rule the longer program breaks.
    for (int i = 0; i < n; ++i) code.push_back({EX_CONST, false, 0, 1});
    for (int i = 1; i < n; ++i) code.push_back({EX_ADD, false, 0, 0});
    // Sized from the program, which has 2n - 1 instructions.
    std::vector<int16_t> scratch(code.size());
    EXPECT_EQ(CheckProgram(code.data(), static_cast<unsigned>(code.size()), 4,
                           scratch.data(), nullptr),
              n == kExprStack);
  }
}

}  // namespace
}  // namespace vexlor
