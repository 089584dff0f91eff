// The newer commands of the rule language, from rule source to listing:
// each row is a rule source, the bytes of data.bin, the parameters, and the
// exact listing, standard error and exit code. The sources are compiled and
// listed in memory; a few behaviours that need a pipe run the programs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "interpreter/listing.h"
#include "interpreter/tests/e2e_support.h"
#include "interpreter/tests/json_compare.h"
#include "tests/language/language_cases.h"
#include "tests/support/run_program.h"

namespace vexlor::test {
namespace {

// Takes ints so that the tables can write 0xFF without a cast, and appends one byte at a time, so
// zero bytes are kept.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

// The counts are passed as text because a limit can be as large as 4294967295; done is the number
// of whole instances listed.
std::string Note(const std::string& done, const std::string& count,
                 const std::string& label) {
  return "Note: the file ends after " + done + " of " + count +
         " instances of " + label + "\n";
}

// A HEX line: the label column, the offset of its first byte, the bytes
// (padded to 16) and their text.
std::string Hex(int level, const std::string& label, uint32_t offset,
                const std::string& bytes) {
  char text[16];
  snprintf(text, sizeof text, "0x%08X", offset);
  std::string value = text;
  // All sixteen columns are written, three spaces for each missing byte, so that the text column
  // starts at the same place on a short line. A byte past the sixteenth would reach only the text,
  // so callers pass at most one line's worth.
  for (size_t i = 0; i < 16; ++i) {
    if (i < bytes.size()) {
      snprintf(text, sizeof text, " %02X",
               static_cast<unsigned char>(bytes[i]));
      value += text;
    } else {
      value += "   ";
    }
  }
  value += "  ";
  // c is unsigned so that bytes from 0x80 up compare as 128 to 255 and become dots: "\x7F\x80 ~"
  // is shown as ".. ~".
  for (unsigned char c : bytes) value += c >= 32 && c <= 126 ? char(c) : '.';
  return Line(level, label, value);
}

// The first row splits its 13 bytes as 1, 2, 4, 2 and 4: the values of all one bits stay positive,
// and the two sevens show the zero filling, four digits for USHORT and six for ULONG. Wider values
// are listed whole.
std::vector<Case> NumberCases() {
  // The two rows with 0x82 differ only in the type of N. As UTINY it is 130, so B takes the 130
  // zeros and T reads the Z at offset 131; as TINY it is -126, which sets no limit, so B takes the
  // Z too, as instance 130. A count from a QUAD must fit in 32 bits: 4294967296 and -1 both stop
  // with exit code 3 at offset 8, just after N. In the last row LEN is 0x8000, so R covers offsets
  // 2 to 0x8001 and T starts at 0x8002.
  return {
      {"unsigned types list the bytes unsigned, zero-filled",
       Src({"UTINY A", "USHORT B", "ULONG C", "USHORT D", "ULONG E"}),
       Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 7, 0, 7, 0, 0, 0}), {},
       X + Line(0, "A", "255") + "\n" + Line(0, "B", "65535") + "\n" +
           Line(0, "C", "4294967295") + "\n" + Line(0, "D", "0007") + "\n" +
           Line(0, "E", "000007") + "\n\n",
       "", 0},
      {"8-byte types in both byte orders",
       Src({"(ORDER) MSB", "QUAD A", "UQUAD B", "XQUAD C", "QUAD D"}),
       Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFB,  //
              0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  //
              0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0,  //
              0x80, 0, 0, 0, 0, 0, 0, 0}),
       {},
       Head("MSB") + Off(0) + Line(0, "A", "-000005") + "\n" +
           Line(0, "B", "18446744073709551615") + "\n" +
           Line(0, "C", "0x123456789ABCDEF0") + "\n" +
           Line(0, "D", "-9223372036854775808") + "\n\n",
       "", 0},
      {"an unsigned count of 0x82 is 130 instances",
       Src({"UTINY N", "XTINY B N", "(OMIT0) B", "ASCII T"}),
       Bytes({0x82}) + std::string(130, '\0') + "Z", {},
       X + Line(0, "N", "130") + "\n\n" + Off(131) + Line(0, "T", "\"Z\"") +
           "\n\n",
       "", 0},
      {"a signed count of 0x82 is no limit, as before",
       Src({"TINY N", "XTINY B N", "(OMIT0) B", "ASCII T"}),
       Bytes({0x82}) + std::string(130, '\0') + "Z", {},
       X + Line(0, "N", "-126") + "\n" + Off(131, 0, false) +
           Line(0, "B(130)", "0x5A") + "\n",
       "", 0},
      {"a count of 0xFFFFFFFF is a count, cut short by the file's end",
       Src({"ULONG N", "TINY A N"}), Bytes({0xFF, 0xFF, 0xFF, 0xFF, 1, 2}), {},
       X + Line(0, "N", "4294967295") + "\n" + Line(0, "A(00)", "1") +
           Line(0, "A(01)", "2") + "\n",
       Note("2", "4294967295", "A"), 0},
      {"a QUAD count beyond 32 bits",
       Src({"QUAD N", "TINY A N"}), Bytes({0, 0, 0, 0, 1, 0, 0, 0, 1}), {},
       X + Line(0, "N", "4294967296") + "\n\n",
       Error("8", "Value of N does not fit in 32 bits"), 3},
      {"a negative QUAD count",
       Src({"QUAD N", "TINY A N"}), std::string(8, '\xFF') + "\1", {},
       X + Line(0, "N", "-000001") + "\n\n",
       Error("8", "Value of N does not fit in 32 bits"), 3},
      {"an unsigned RECORD size from 0x8000",
       Src({"USHORT LEN", "RECORD R", "XTINY A -1", "END LEN", "(OMIT0) R.A",
            "ASCII T", "EXIT"}),
       Bytes({0x00, 0x80}) + std::string(0x8000, '\0') + "Z", {},
       X + Line(0, "LEN", "32768") + "\n" + Line(0, "R", "") + "\n\n" +
           Off(0x8002) + Line(0, "T", "\"Z\"") + "\n\n",
       "", 0},
  };
}

std::vector<Case> ComparisonCases() {
  // Each source lists T only when its criterion holds on the value V.
  auto when = [](const char* type, const char* criterion) {
    // WHILE guards the field after it: when the criterion fails, T is left out and EXIT ends the
    // run, so the listing holds V alone.
    return std::string(type) + " V\nWHILE " + criterion + "\nASCII T\nEXIT\n";
  };
  // Pairs of rows read the same bytes as signed and as unsigned. The bytes 0, 0, 0, 0x80 are
  // 2147483648 as ULONG, above 0x7FFFFFFF, but -2147483648 as LONG, below it. The byte 0xFF equals
  // -1 as TINY and not as UTINY, where it is 255. The UQUAD row needs -1 to stay negative in the
  // comparison: turned into an unsigned number, it would equal V and the criterion would fail.
  struct {
    const char* type;
    const char* criterion;
    std::string bytes;
    const char* listed;  // V as listed
    bool holds;
  } rows[] = {
      {"ULONG", "V > 0x7FFFFFFF", Bytes({0, 0, 0, 0x80}), "2147483648", true},
      {"LONG", "V > 0x7FFFFFFF", Bytes({0, 0, 0, 0x80}), "-2147483648", false},
      {"XLONG", "V <=> 0x80000000", Bytes({0, 0, 0, 0x80}), "0x80000000", true},
      {"UTINY", "V <=> -1", Bytes({0xFF}), "255", false},
      {"TINY", "V <=> -1", Bytes({0xFF}), "-1", true},
      {"UQUAD", "V > -1", std::string(8, '\xFF'), "18446744073709551615", true},
      {"QUAD", "V < 0", std::string(8, '\xFF'), "-000001", true},
      {"LONG", "V <=> 0x04034b50", Bytes({0x50, 0x4B, 3, 4}), "67324752", true},
      {"ULONG", "V >= 0xFFFFFFFF", std::string(4, '\xFF'), "4294967295", true},
  };
  std::vector<Case> cases;
  for (const auto& r : rows) {
    std::string out = X + Line(0, "V", r.listed) + "\n";
    // The data always ends in the letter T, which is listed only if the criterion let the field T
    // run.
    if (r.holds) out += Line(0, "T", "\"T\"") + "\n";
    cases.push_back({std::string(r.type) + " " + r.criterion,
                     when(r.type, r.criterion), r.bytes + "T", {}, out + "\n",
                     "", 0});
  }
  // Cut to 32 bits, Q would be 0 and the criterion would fail; T is listed only if 4294967296 is
  // compared whole with 4294967295.
  cases.push_back({"a QUAD compared with a ULONG, both in full",
                   Src({"QUAD Q", "ULONG U", "WHILE Q > U", "ASCII T", "EXIT"}),
                   Bytes({0, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}) + "T",
                   {},
                   X + Line(0, "Q", "4294967296") + "\n" +
                       Line(0, "U", "4294967295") + "\n" +
                       Line(0, "T", "\"T\"") + "\n\n",
                   "", 0});
  return cases;
}

std::vector<Case> HexCases() {
  std::string b20;
  // The bytes run from '@' to 'S', all different and printable, so a line that starts at the wrong
  // offset shows in both the hexadecimal and the text column.
  for (int i = 0; i < 20; ++i) b20 += static_cast<char>('@' + i);
  // Lines are counted from the first byte listed, not from multiples of 16: with S3 they start at
  // 3 and 19. The (OMIT0) row has 36 bytes; its middle line, 16 to 31, is all zeros and drops out,
  // so a new offset line announces 32. END 6 caps each record at six bytes, and D ends there
  // without a note. The end of the file does give a note, 5 of 20, while the end of the range
  // under L5 gives none, though both list the same five bytes.
  return {
      {"sixteen bytes a line, the last padded", "HEX D 20\nEXIT\n", b20, {},
       X + Hex(0, "D(00)", 0, b20.substr(0, 16)) +
           Hex(0, "D(16)", 16, b20.substr(16)) + "\n\n",
       "", 0},
      {"a line of zeros under (OMIT0)",
       Src({"HEX D 40", "(OMIT0) D", "EXIT"}),
       std::string("\1\2") + std::string(30, '\0') + "\x7F\x80 ~", {},
       X + Hex(0, "D(00)", 0, std::string("\1\2") + std::string(14, '\0')) +
           Off(32, 0, false) + Hex(0, "D(32)", 32, "\x7F\x80 ~") + "\n",
       Note("36", "40", "D"), 0},
      {"the block's end ends the line",
       Src({"RECORD R 2", "HEX D 20", "END 6", "EXIT"}), b20.substr(0, 12), {},
       X + Line(0, "R(00)", "") + "\n" + Hex(1, "D(00)", 0, b20.substr(0, 6)) +
           "\n" + Line(0, "R(01)", "") + "\n" +
           Hex(1, "D(00)", 6, b20.substr(6, 6)) + "\n\n",
       "", 0},
      {"the file's end ends the line", "HEX D 20\n", b20.substr(0, 5), {},
       X + Hex(0, "D(00)", 0, b20.substr(0, 5)) + "\n",
       Note("5", "20", "D"), 0},
      {"lines start at the first listed byte", "HEX D 20\nEXIT\n", b20,
       {"S3"},
       Head() + Off(3) + Hex(0, "D(03)", 3, b20.substr(3, 16)) +
           Hex(0, "D(19)", 19, b20.substr(19)) + "\n\n",
       "", 0},
      {"the range's end ends the line", "HEX D 20\n", b20, {"L5"},
       X + Hex(0, "D(00)", 0, b20.substr(0, 5)) + "\n", "", 0},
      {"HEX counted by a reference, one instance",
       Src({"UTINY N", "HEX D N", "EXIT"}), "\1A", {},
       X + Line(0, "N", "1") + "\n" + Hex(0, "D", 1, "A") + "\n\n", "", 0},
  };
}

std::vector<Case> AsciizCases() {
  // 5000 characters are more than two pieces of 2048, so the last row expects lines of 2048, 2048
  // and 904 characters, each with the label S.
  std::string text(5000, 'a');
  // Strings with a zero byte are built with an explicit length, since the constructor from a
  // literal would stop at the first zero. Used as a count, S is the number of bytes read: "ab" and
  // its terminator make 3, so REST takes the three bytes from offset 3. When the maximum is
  // reached first, no terminator is skipped and T starts right at "def". A file that ends before
  // either is an error at the text's own offset, and nothing of the text is listed.
  return {
      {"text up to its terminator, then the next field",
       Src({"ASCIIZ S 10", "TINY N", "EXIT"}), std::string("ab\0\7", 4), {},
       X + Line(0, "S", "\"ab\"") + "\n" + Line(0, "N", "7") + "\n\n", "", 0},
      {"escapes", "ASCIIZ S 10\nEXIT\n",
       std::string("a\"b\\\x01\xE9\0", 7), {},
       X + Line(0, "S", "\"a\\\"b\\\\\\x01\\xE9\"") + "\n\n", "", 0},
      {"no terminator within the maximum is no error",
       Src({"ASCIIZ S 3", "ASCII T 3", "EXIT"}), "abcdef", {},
       X + Line(0, "S", "\"abc\"") + "\n" + Line(0, "T(00)", "\"def\"") +
           "\n\n",
       "", 0},
      {"its value is the bytes read, terminator included",
       Src({"ASCIIZ S 10", "HEX REST S", "EXIT"}), std::string("ab\0xyz", 6), {},
       X + Line(0, "S", "\"ab\"") + "\n" + Hex(0, "REST(00)", 3, "xyz") +
           "\n\n",
       "", 0},
      {"the file ends inside the text", "ASCIIZ S 10\n", "abc", {},
       "\n", Error("0", "Unexpected EOF on read"), 3},
      {"the empty text under (OMIT0)",
       Src({"ASCIIZ S 10", "(OMIT0) S", "TINY N", "EXIT"}),
       std::string("\0\5", 2), {},
       // As for any first field left out by (OMIT0), its line break comes
       // before the header.
       "\n" + Head() + Off(1) + Line(0, "N", "5") + "\n\n", "", 0},
      {"a long text in pieces", "ASCIIZ S -1\nEXIT\n", text + '\0', {},
       X + Line(0, "S", "\"" + text.substr(0, 2048) + "\"") +
           Line(0, "S", "\"" + text.substr(2048, 2048) + "\"") +
           Line(0, "S", "\"" + text.substr(4096) + "\"") + "\n\n",
       "", 0},
  };
}

// .PEEK gives the next byte without consuming it. In the first row it is tested before each
// instance of F: 'a' and 'c' let one start, 0x0D stops the record, and TERM can still read that
// 0x0D. As a count, the peeked 2 is also the first value listed. At the end of the file the
// listing simply ends, with exit code 0.
std::vector<Case> PeekCases() {
  return {
      {"descriptors up to a terminator byte",
       Src({"WHILE .PEEK <> 0x0D", "RECORD F -1", "ASCII NAME 2", "END",
            "XTINY TERM", "EXIT"}),
       "abcd\r", {},
       X + Line(0, "F(00)", "") + "\n" + Line(1, "NAME(00)", "\"ab\"") +
           "\n" + Line(0, "F(01)", "") + "\n" + Line(1, "NAME(00)", "\"cd\"") +
           "\n" + Line(0, "TERM", "0x0D") + "\n\n",
       "", 0},
      {"at the end of the file .PEEK has no value",
       Src({"WHILE .PEEK <> 13", "TINY A -1"}), "\1\2", {},
       X + Line(0, "A(00)", "1") + Line(0, "A(01)", "2") + "\n", "", 0},
      {".PEEK as a count", Src({"TINY A .PEEK", "EXIT"}), "\2\7", {},
       X + Line(0, "A(00)", "2") + Line(0, "A(01)", "7") + "\n", "", 0},
  };
}

std::vector<Case> SeekCases() {
  // The rules are shared so that only the bytes or the parameters change the outcome. The position
  // is 4 when SEEK runs, after the four bytes of OFF.
  const std::string rules = Src({"ULONG OFF", "SEEK OFF", "TINY A", "EXIT"});
  const std::string data = Bytes({8, 0, 0, 0, 1, 2, 3, 4, 9});
  // The target is judged against the position and the size: 2 is behind 4, an error; 10 is past
  // the six bytes, an error; 6 is exactly their end, which is allowed and ends the listing with
  // code 0. A target past the range, 8 under L6, also ends it quietly. SEEK .OFFSET targets the
  // current position, so the pass consumes nothing and is stopped as one where no rule matches.
  return {
      {"on to an offset read from the file", rules, data, {},
       X + Line(0, "OFF", "000008") + "\n" + Off(8) + Line(0, "A", "9") +
           "\n\n",
       "", 0},
      {"backwards", rules, Bytes({2, 0, 0, 0, 1, 2}), {},
       X + Line(0, "OFF", "000002") + "\n\n",
       Error("4", "Cannot seek backwards"), 3},
      {"beyond the end of the file", rules, Bytes({10, 0, 0, 0, 1, 2}), {},
       X + Line(0, "OFF", "000010") + "\n\n",
       Error("4", "SEEK beyond the end of the file"), 3},
      {"to the end of the file", rules, Bytes({6, 0, 0, 0, 1, 2}), {},
       X + Line(0, "OFF", "000006") + "\n\n", "", 0},
      {"beyond the range ends the listing", rules, data, {"L6"},
       X + Line(0, "OFF", "000008") + "\n\n", "", 0},
      {"past the start offset", rules, data, {"S6"},
       "\n" + Head() + Off(8) + Line(0, "A", "9") + "\n\n", "", 0},
      {"a SEEK that does not move makes no progress", "SEEK .OFFSET\n", "ab",
       {}, "\n", Error("0", "No rule(s) match"), 3},
      {"a hexadecimal offset", Src({"SEEK 0x3", "ASCII A", "EXIT"}), "abcd", {},
       Head() + Off(3) + Line(0, "A", "\"d\"") + "\n\n", "", 0},
  };
}

// A note counts complete instances. The rules start again after a full pass, so seven bytes under
// TINY A 5 give one pass of five and one of two: "2 of 5". With nested limits one note is written,
// for the outer rule: five bytes fill two instances of R and half of the third, so it says 2 of 3
// for R and nothing about X.
std::vector<Case> NoteCases() {
  return {
      {"a field's count cut short", "TINY A 5\n", "\1\2\3\4\5\6\7", {},
       X + Line(0, "A(00)", "1") + Line(0, "A(01)", "2") +
           Line(0, "A(02)", "3") + Line(0, "A(03)", "4") +
           Line(0, "A(04)", "5") + "\n" + Line(0, "A(00)", "6") +
           Line(0, "A(01)", "7") + "\n",
       Note("2", "5", "A"), 0},
      {"the outermost rule cut short is named",
       Src({"RECORD R 3", "TINY X 2", "END"}), "\1\2\3\4\5", {},
       X + Line(0, "R(00)", "") + "\n" + Line(1, "X(00)", "1") +
           Line(1, "X(01)", "2") + "\n" + Line(0, "R(01)", "") + "\n" +
           Line(1, "X(00)", "3") + Line(1, "X(01)", "4") + "\n" +
           Line(0, "R(02)", "") + "\n" + Line(1, "X(00)", "5") + "\n",
       Note("2", "3", "R"), 0},
      {"no note without a limit", "TINY A -1\n", "\1\2", {},
       X + Line(0, "A(00)", "1") + Line(0, "A(01)", "2") + "\n", "", 0},
      {"no note when the range ends first", "TINY A 5\n", "\1\2\3", {"L2"},
       X + Line(0, "A(00)", "1") + Line(0, "A(01)", "2") + "\n", "", 0},
  };
}

std::vector<Case> AllCases() {
  std::vector<Case> all;
  // The order of the groups and of their rows sets the index that RowTestName appends, so a row
  // put in the middle renames the tests after it.
  for (auto group : {NumberCases, ComparisonCases, HexCases, AsciizCases,
                     PeekCases, SeekCases, NoteCases})
    for (auto& c : group()) all.push_back(c);
  return all;
}

// The fixture holds no state; each test compiles its row afresh, so rows do not depend on one
// another.
class Language : public ::testing::TestWithParam<Case> {};

TEST_P(Language, CompilesAndListsExactly) {
  const Case& c = GetParam();
  compiler::Outcome compiled = compiler::Compile("SAMPLE.RUL", c.source);
  ASSERT_EQ(compiled.status, 0) << compiled.error;
  MemoryListing r = ListInMemory(compiled.rules, c.data, c.params);
  // Unlike ExpectTextListing, this compares an empty expected listing too, so a row here must give
  // its text in full.
  EXPECT_EQ(r.listing, c.out);
  EXPECT_EQ(r.error, c.err);
  EXPECT_EQ(r.exit_code, c.code);
}

// The JSON listing of the same run shows the same entries.
TEST_P(Language, JsonAgreesWithTheText) {
  const Case& c = GetParam();
  compiler::Outcome compiled = compiler::Compile("SAMPLE.RUL", c.source);
  ASSERT_EQ(compiled.status, 0) << compiled.error;
  MemoryListing js = ListInMemory(compiled.rules, c.data, c.params, SINK_JSON);
  EXPECT_EQ(js.exit_code, c.code);
  // A row that fails before its first entry expects only "\n". It has no entries to compare, so
  // just the exit code is checked.
  if (c.out.size() > 1) {
    EXPECT_EQ(CompareListings(c.out, js.listing), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Language, ::testing::ValuesIn(AllCases()),
                         RowTestName<Case>);

// SEEK on a pipe reads the bytes it passes over; the listing is the one of
// the file itself, and the note and errors reach standard error.
TEST(LanguagePrograms, SeekWorksOnAPipe) {
  // Read least significant byte first, these four bytes are 0x4000, or 16384. The filler makes up
  // the rest of that distance, so "tail" starts exactly at the target and a SEEK that skips one
  // byte too many or too few lists other bytes.
  std::string data("\x00\x40\x00\x00", 4);
  data += std::string(0x4000 - 4, '\x55') + "tail";
  RunResult r = ListFromAPipe("ULONG OFF\nSEEK OFF\nHEX A 4\n", data);
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // The header names the path given to the program, so it shows the descriptor and not data.bin.
  std::string head = ".FILE:    /dev/fd/3\n.ORDER:   LSB\n";
  EXPECT_EQ(r.out, head + Off(0) + Line(0, "OFF", "016384") + "\n" +
                       Off(0x4000) + Hex(0, "A(00)", 0x4000, "tail") + "\n\n");
  // Without -q the program's opening lines are on standard error and are cut off first. Nothing
  // may follow them: A's count of 4 is met exactly at the end of the file, so no note is due.
  EXPECT_EQ(AfterPreamble(r.err), "");
}

}  // namespace
}  // namespace vexlor::test
