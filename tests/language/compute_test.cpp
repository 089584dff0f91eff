// The rule language computes: expressions, LET, WHILE (expression), IF and
// SWITCH, CHECK, LABEL[i], COUNT, SIZEOF, .INDEX and .FILESIZE, from rule
// source to listing. Each row is a rule source, the bytes of data.bin, the
// parameters, the exact text listing (empty: not compared), standard error
// and exit code; every row is also listed as JSON and as the HTML view,
// whose model must decode to that JSON listing, with the same exit code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "interpreter/listing.h"
#include "interpreter/tests/e2e_support.h"
#include "tests/language/language_cases.h"
#include "tests/support/run_program.h"

namespace vexlor::test {
namespace {

// LET lines: a value of no bytes, no instance number, in decimal.
std::string Let(const std::string& label, const std::string& value, int indent = 0) {
  return Line(indent, label, value);
}

std::vector<Case> ValueCases() {
  return {
      {"precedence, associativity, truncation, shifts",
       Src({"LET A 1 + 2 * 3 - 4 / 2", "LET B (1 + 2) * 3 << 1", "LET C -7 / 2",
            "LET D -7 % 2", "LET E -8 >> 1", "LET F 10 - 4 - 3",
            "LET G 1 | 6 & 3 ^ 1", "LET H !0 + !5 + ~0", "LET I 2 < 3 == 1",
            "EXIT"}),
       B("x"), {},
       X + Let("A", "5") + Let("B", "18") + Let("C", "-3") + Let("D", "-1") +
           Let("E", "-4") + Let("F", "3") + Let("G", "3") + Let("H", "0") +
           Let("I", "1") + "\n",
       "", 0},
      {"operands keep their values: X and U unsigned, 64-bit in full",
       Src({"XTINY XT", "TINY T", "XSHORT XS", "UQUAD UQ", "QUAD Q", "SFLOAT F",
            "LET A XT + T", "LET B XS", "LET C UQ", "LET D Q", "LET E F",
            "LET G (XT == 0xFF) + (T == -1) * 2", "LET H \"AB\"", "EXIT"}),
       B("\xFF\xFF\x00\x80") + std::string(8, '\xFF') + B("\0\0\0\0\0\0\0\x80") +
           B("\x00\x00\x70\xC0"),
       {}, "", "", 0},
      {"a LET is set again and read before it is set",
       Src({"LET S 0", "RECORD R 3", "   UTINY V", "END", "LET S S + R.V",
            "LET S S * 10", "EXIT"}),
       B("\x01\x02\x03"), {},
       X + Let("S", "0") + Line(0, "R(00)", "") + "\n" + Line(1, "V", "1") +
           "\n" + Line(0, "R(01)", "") + "\n" + Line(1, "V", "2") + "\n" +
           Line(0, "R(02)", "") + "\n" + Line(1, "V", "3") + "\n" + Let("S", "3") +
           Let("S", "30") + "\n",
       "", 0},
      {"LET hidden by (OMIT) and (OMIT0), and before S",
       Src({"TINY A", "LET Z A - A", "LET O A", "LET P A", "TINY B", "LET Q B", "EXIT",
            "(OMIT0) Z", "(OMIT) O"}),
       B("\x05\x06"), {"S1"},
       // The A before S leaves its line end, as any field before S does.
       "\n" + Head() + Off(1) + Let("P", "5") + Line(0, "B", "6") + "\n" +
           Let("Q", "6") + "\n",
       "", 0},
      {"(OMIT) hides a LET also where it is set again",
       Src({"UTINY K", "LET S K", "LET S S + 1", "LET T S", "EXIT", "(OMIT) S"}),
       B("\x02"), {}, X + Line(0, "K", "2") + "\n" + Let("T", "3") + "\n", "", 0},
      {"a LET after hidden bytes gets the .OFFSET line a value gets",
       Src({"TINY A", "LET L 7", "EXIT", "(OMIT) A"}), B("\x05"), {},
       Head() + Off(1) + Let("L", "7") + "\n", "", 0},
      {"a LET named bare as a count and a SEEK target gives its value",
       Src({"LET N 1", "LET N N + 1", "ASCII T N", "LET P 5", "SEEK P", "TINY A",
            "EXIT"}),
       B("abcdefgh"), {},
       X + Let("N", "1") + Let("N", "2") + Line(0, "T(00)", "\"ab\"") + "\n" +
           Let("P", "5") + Off(5) + Line(0, "A", "102") + "\n\n",
       "", 0},
      {"a pass that starts at the end of the file runs no LET",
       Src({"LET N .INDEX", "TINY A"}), B("\x01\x02"), {},
       X + Let("N", "0") + Line(0, "A", "1") + "\n" + Let("N", "1") +
           Line(0, "A", "2") + "\n\n",
       "", 0},
  };
}

std::vector<Case> ErrorCases() {
  return {
      {"division by zero names the count and the rule",
       Src({"UTINY N", "XTINY PALETTE (3 / N)"}), B("\x00\x01"), {},
       X + Line(0, "N", "0") + "\n\n",
       Error("1", "Division by zero in the count of PALETTE"), 3},
      {"a remainder by zero in a LET", Src({"LET M 5 % 0"}), B("x"), {}, "\n",
       Error("0", "Division by zero in the value of M"), 3},
      {"a shift of 64", Src({"UTINY N", "LET M 1 << N"}), B("\x40"), {}, "",
       Error("1", "Shift by 64 or more in the value of M"), 3},
      {"beyond 64 bits", Src({"UQUAD U", "LET M U + 1"}), std::string(8, '\xFF'), {},
       "", Error("8", "Value of M does not fit in 64 bits"), 3},
      {"below -2^63", Src({"QUAD Q", "LET M Q - 1"}), B("\0\0\0\0\0\0\0\x80"), {},
       "", Error("8", "Value of M does not fit in 64 bits"), 3},
      {"a negative count", Src({"TINY N", "ASCII S (N)"}), B("\xFF"), {}, "",
       Error("1", "Value of S does not fit in 32 bits"), 3},
      {"a reference without a value",
       Src({"RECORD R", "   TINY A", "END", "UNDEFINE R.A", "ASCII S (R.A + 1)"}),
       B("\x01xx"), {}, "", Error("1", "No value for A in the expression of S"), 3},
      {"a float that is no whole number", Src({"DFLOAT F", "LET M F"}),
       B("\0\0\0\0\0\0\xF0\x7F"), {}, "",
       Error("8", "Floating point conversion failed for inf"), 3},
      {".FILESIZE, and an END size of an expression",
       Src({"LET S .FILESIZE", "RECORD R 2", "   TINY A -1", "END (S / 2)", "EXIT"}),
       B("\x01\x02\x03\x04"), {},
       X + Let("S", "4") + Line(0, "R(00)", "") + "\n" + Line(1, "A(00)", "1") +
           Line(1, "A(01)", "2") + "\n" + Line(0, "R(01)", "") + "\n" +
           Line(1, "A(00)", "3") + Line(1, "A(01)", "4") + "\n\n",
       "", 0},
  };
}

std::vector<Case> ConditionCases() {
  return {
      {"WHILE (expression) with && and ||, and without a value it holds",
       Src({"WHILE (CH != 0 && (.OFFSET < 4 || .PEEK == 0x41))", "ASCII CH -1",
            "XTINY REST -1"}),
       B("abcdAB\0\x07"), {}, "", "", 0},
      {"IF and ELSE in a REPEAT: BREAK in the IF ends the REPEAT",
       Src({"REPEAT", "   UTINY K", "   IF (K == 0)", "      BREAK", "   ELSE",
            "      IF (K & 1)", "         NEXT", "      END", "      LET E K", "   END",
            "   LET AFTER K", "END", "TINY LAST", "EXIT"}),
       B("\x02\x03\x04\x00\x09"), {},
       X + Line(0, "K", "2") + "\n" + Let("E", "2") + Let("AFTER", "2") +
           Line(0, "K", "3") + "\n" + Line(0, "K", "4") + "\n" + Let("E", "4") +
           Let("AFTER", "4") + Line(0, "K", "0") + "\n" + Line(0, "LAST", "9") + "\n\n",
       "", 0},
      {"SWITCH in a RECORD: codes, several values, an empty CASE, DEFAULT, RESCIND",
       Src({"REPEAT", "   RECORD R", "      CODE ID 2", "      SWITCH (R.ID)",
            "      CASE \"ab\"", "      CASE 1 2", "         TINY ONE",
            "      CASE 0xFF", "         RESCIND", "      DEFAULT", "         TINY OTHER",
            "      END", "   END", "END", "TINY AFTER", "EXIT"}),
       B("ab\000\001\007zz\010\000\377\011"), {}, "", "", 0},
      {"CHECK passes, then fails in the listing's middle",
       Src({"XLONG SIG", "CHECK (SIG == 0x04034B50) \"Not a ZIP file\"", "TINY A",
            "CHECK (A > 3) \"A is too small\"", "TINY B"}),
       B("\x50\x4B\x03\x04\x02\x09"), {},
       X + Line(0, "SIG", "0x04034B50") + "\n" + Line(0, "A", "2") + "\n\n",
       Error("5", "A is too small"), 3},
      {"CHECK on a file of another kind",
       Src({"XQUAD SIG", "CHECK (SIG == 0x89504E470D0A1A0A) \"Not a PNG file\""}),
       B("GIF89a\0\0"), {}, "", Error("8", "Not a PNG file"), 3},
  };
}

std::vector<Case> IndexCases() {
  return {
      {"FIELD[i] of a repeated field, COUNT and SIZEOF",
       Src({"UTINY V 4", "LET A V[0] + V[3]", "LET C COUNT(V)", "LET Z SIZEOF(V)",
            "EXIT"}),
       B("\x01\x02\x03\x04"), {},
       X + Line(0, "V(00)", "1") + Line(0, "V(01)", "2") + Line(0, "V(02)", "3") +
           Line(0, "V(03)", "4") + "\n" + Let("A", "5") + Let("C", "4") + Let("Z", "1") + "\n",
       "", 0},
      {"members of a repeated RECORD cut later bytes: columns",
       Src({"UTINY N", "RECORD F N", "   UTINY LEN", "END",
            "RECORD COL (COUNT(F))", "   ASCII VALUE (F[.INDEX].LEN)", "END",
            "LET SIZE SIZEOF(COL)", "EXIT"}),
       B("\x02\x03\x01" "abcd"), {}, "", "", 0},
      {"beyond the last instance is a reference without a value",
       Src({"UTINY V 2", "LET A V[2]"}), B("\x01\x02"), {}, "",
       Error("2", "No value for V[...] in the expression of A"), 3},
      {"A[1].B[2].C: each level indexed",
       Src({"RECORD A 2", "   RECORD B 3", "      UTINY C", "   END", "END",
            "LET X A[1].B[2].C * 10 + A[0].B[1].C", "EXIT"}),
       B("\x01\x02\x03\x04\x05\x06"), {}, "", "", 0},
  };
}

std::vector<Case> AllCases() {
  std::vector<Case> all;
  for (auto group : {ValueCases, ErrorCases, ConditionCases, IndexCases})
    for (auto& c : group()) all.push_back(c);
  return all;
}

class Compute : public ::testing::TestWithParam<Case> {};

TEST_P(Compute, TextListing) { ExpectTextListing(GetParam()); }

TEST_P(Compute, JsonAndTheViewsModel) { ExpectJsonAndView(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Table, Compute, ::testing::ValuesIn(AllCases()), RowTestName<Case>);

// A LET in JSON: its type, no bytes, an exact value.
TEST(ComputeJson, LetIsAValueOfNoBytes) {
  compiler::Outcome compiled =
      compiler::Compile("SAMPLE.RUL", Src({"TINY A", "LET N A - 10", "LET U 0xFFFFFFFFFFFFFFFF", "EXIT"}));
  ASSERT_EQ(compiled.status, 0) << compiled.error;
  MemoryListing js = ListInMemory(compiled.rules, B("\x03"), {}, SINK_JSON);
  EXPECT_NE(js.listing.find(
                R"({"offset":1,"size":0,"path":"N","type":"LET","value":-7,"shown":"-7"})"),
            std::string::npos)
      << js.listing;
  EXPECT_NE(js.listing.find(
                R"("path":"U","type":"LET","value":18446744073709551615,"shown":"18446744073709551615"})"),
            std::string::npos)
      << js.listing;
}

// LABEL[i] reads the instance it names at every level, and cuts bytes by
// the values of another RECORD's instances.
TEST(ComputeIndex, EachLevelAndColumns) {
  compiler::Outcome compiled = compiler::Compile(
      "SAMPLE.RUL",
      Src({"UTINY N", "RECORD F N", "   UTINY LEN", "END", "RECORD COL (COUNT(F))",
           "   ASCII VALUE (F[.INDEX].LEN)", "END", "LET SIZE SIZEOF(COL)",
           "RECORD A 2", "   RECORD B 3", "      UTINY C", "   END", "END",
           "LET X A[1].B[2].C * 10 + A[0].B[1].C", "EXIT"}));
  ASSERT_EQ(compiled.status, 0) << compiled.error;
  MemoryListing r = ListInMemory(
      compiled.rules, B("" "abcd"), {});
  EXPECT_EQ(r.exit_code, 0) << r.error;
  for (const std::string& line :
       {Line(1, "VALUE(00)", "\"abc\""), Line(1, "VALUE", "\"d\""),
        Let("SIZE", "1"), Let("X", "62")})
    EXPECT_NE(r.listing.find(line), std::string::npos) << line << "\n" << r.listing;
}

// A member of an IF's ELSE, or of a SWITCH's CASE, is indexed as any
// other member of its RECORD.
TEST(ComputeIndex, MembersOfAnElseAndOfACase) {
  compiler::Outcome compiled = compiler::Compile(
      "SAMPLE.RUL",
      Src({"RECORD C 3", "   UTINY K", "   IF (C.K == 1)", "      UTINY A", "   ELSE",
           "      SWITCH (C.K)", "      CASE 2", "         UTINY B", "      DEFAULT",
           "         UTINY D", "      END", "   END", "END",
           "LET X C[1].A * 100 + C[2].B * 10 + C[0].D", "EXIT"}));
  ASSERT_EQ(compiled.status, 0) << compiled.error;
  MemoryListing r = ListInMemory(compiled.rules, B("\x00\x05\x01\x07\x02\x09"), {});
  EXPECT_EQ(r.exit_code, 0) << r.error;
  EXPECT_NE(r.listing.find(Let("X", "795")), std::string::npos) << r.listing;
}

// A rule with FLAG_KEEP keeps at most 65,536 instances of one visit.
TEST(ComputeLimits, AnIndexedFieldKeepsAtMost65536Instances) {
  for (size_t n : {size_t{65536}, size_t{65537}}) {
    compiler::Outcome compiled = compiler::Compile(
        "SAMPLE.RUL", Src({"UTINY V -1", "LET A V[0]", "EXIT"}));
    ASSERT_EQ(compiled.status, 0) << compiled.error;
    MemoryListing r = ListInMemory(compiled.rules, std::string(n, '\x01'), {}, SINK_JSON);
    if (n == 65536) {
      EXPECT_EQ(r.exit_code, 0) << r.error;
    } else {
      // The one too many has been read.
      EXPECT_EQ(r.error, Error("10001", "V keeps at most 65536 instances for V[...]"));
    }
  }
}

}  // namespace
}  // namespace vexlor::test
