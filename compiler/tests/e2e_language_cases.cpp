// The commands and numbers added to the rule language: what each compiles
// to, and the errors and warnings around them.
#include "compiler/tests/e2e_cases.h"

namespace vexlor::test {
namespace {

// A WHILE line of five zeros, for a rule with no condition. The compiled file lists the rules
// first and then one such line per rule in the same order, so a table with eight rules ends in
// eight of them. These strings are built at start-up, so call the case functions from running
// tests, not from another file's static initialisers.
const std::string Z = "0 0 0 0 0";
// The message spans two lines. Each case appends the rejected source line as written, without its
// line end.
const std::string kArgs = "Illegal number of arguments:\n       >>>> ";
const std::string kCommand = "Illegal command:\n       >>>> ";

// Every element becomes one line ending in LF, the last included, so the line number expected by a
// case is the element's position counted from 1. Compiled output needs Crlf instead.
std::string Src(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

// What a single top-level rule compiles to.
std::string One(const std::string& rule, const std::string& when = Z) {
  // The header's 1 is the rule count. As the only rule, `rule` has to end in 0, the mark for no
  // next rule at the top level.
  return Crlf({"-1 SAMPLE.RUL 0 1 -1", rule, when});
}

// A source that compiles to `out` with `warning` on standard error.
Case Warns(std::string name, std::string source, std::string out,
           const std::string& warning) {
  // Only standard error differs from a plain success: a warning leaves the compiled rules and the
  // exit status alone.
  Case k = Ok(std::move(name), std::move(source), std::move(out));
  k.err = "Warning: (SAMPLE.RUL) " + warning + "\n";
  return k;
}

}  // namespace

// A rule reads: type, label, flags, count, size, next rule. Flag 1 makes the count a rule index
// and flag 2 does so for the size; indexes start at 0. Thus "HEX dump n" gives "38 dump 1 0 0 2",
// counted by rule 0, and "ASCIIZ name n" gives "39 name 2 1 0 0", with its maximum in the size
// column. A maximum of -1 means no limit, but 0 is an error.
std::vector<Case> NewTypeCases() {
  return {
      Ok("every new field type",
         Src({"UTINY a", "USHORT b 2", "ULONG c", "QUAD d", "UQUAD e",
              "XQUAD f 3", "HEX g 16", "ASCIIZ h 64"}),
         Crlf({"-1 SAMPLE.RUL 0 8 -1", "32 a 0 1 0 1", "33 b 0 2 0 2",
               "34 c 0 1 0 3", "35 d 0 1 0 4", "36 e 0 1 0 5", "37 f 0 3 0 6",
               "38 g 0 16 0 7", "39 h 0 1 64 0", Z, Z, Z, Z, Z, Z, Z, Z})),
      Ok("HEX counted by a field, ASCIIZ bounded by one",
         Src({"USHORT n", "HEX dump n", "ASCIIZ name n"}),
         Crlf({"-1 SAMPLE.RUL 0 3 -1", "33 n 0 1 0 1", "38 dump 1 0 0 2",
               "39 name 2 1 0 0", Z, Z, Z})),
      Ok("ASCIIZ without limit", "ASCIIZ s -1\n", One("39 s 0 1 -1 0")),
      Bad("HEX without count", "HEX g\n", 1, kArgs + "HEX g"),
      Bad("ASCIIZ without maximum", "ASCIIZ h\n", 1, kArgs + "ASCIIZ h"),
      Bad("ASCIIZ with four fields", "ASCIIZ h 4 5\n", 1, kArgs + "ASCIIZ h 4 5"),
      Bad("HEX count of zero", "HEX g 0x0\n", 1, "Invalid instance count: 0x0"),
      Bad("ASCIIZ maximum of zero", "ASCIIZ h 0\n", 1,
          "Invalid ASCIIZ maximum: 0"),
      Bad("ASCIIZ maximum that names nothing", "ASCIIZ h max\n", 1,
          "Invalid ASCIIZ maximum: max"),
      Bad("ASCIIZ maximum naming a RECORD",
          Src({"RECORD R", "TINY A", "END", "ASCIIZ h R"}), 4,
          "ASCIIZ maximum cannot reference a RECORD"),
      Bad("new keywords are upper case too", "Utiny a\n", 1,
          kCommand + "Utiny a"),
      Bad("new field label rules", "QUAD 1a\n", 1,
          "Illegal character(s) in label: 1a"),
  };
}

// The target goes in the size column, under the same flag 2. "SEEK .OFFSET" gives -1 with flag 2,
// while 0xFFFFFFFF stays 4294967295 with flag 0, so the flag tells a reference from a number. A
// SEEK that closes a RECORD has next rule -1, the end of a nested level.
std::vector<Case> SeekCases() {
  return {
      Ok("SEEK to a field's value, a number and .OFFSET",
         Src({"ULONG start", "SEEK start", "SEEK 0x100", "SEEK .OFFSET",
              "SEEK 0"}),
         Crlf({"-1 SAMPLE.RUL 0 5 -1", "34 start 0 1 0 1", "40 . 2 1 0 2",
               "40 . 0 1 256 3", "40 . 2 1 -1 4", "40 . 0 1 0 0", Z, Z, Z, Z,
               Z})),
      Ok("a WHILE belongs to the SEEK after it",
         Src({"TINY t", "WHILE t <> 0", "SEEK 0xFFFFFFFF"}),
         Crlf({"-1 SAMPLE.RUL 0 2 -1", "2 t 0 1 0 1", "40 . 0 1 4294967295 0",
               Z, "2 1 0 0 0"})),
      Ok("SEEK ends a level as a control rule does",
         Src({"RECORD R", "TINY A", "SEEK R.A", "END"}),
         Crlf({"-1 SAMPLE.RUL 0 3 -1", "0 R 0 1 -1 0", "2 A 0 1 0 2",
               "40 . 2 1 1 -1", Z, Z, Z})),
      Bad("SEEK without offset", "SEEK\n", 1, kArgs + "SEEK"),
      Bad("SEEK with two offsets", "SEEK 1 2\n", 1, kArgs + "SEEK 1 2"),
      Bad("SEEK to a negative offset", "SEEK -1\n", 1, "Invalid SEEK offset: -1"),
      Bad("SEEK beyond 32 bits", "SEEK 0x100000000\n", 1,
          "Invalid SEEK offset: 0x100000000"),
      Bad("SEEK to nothing", "SEEK end\n", 1, "Invalid SEEK offset: end"),
      Bad("SEEK to a RECORD", Src({"RECORD R", "TINY A", "END", "SEEK R"}), 4,
          "SEEK offset cannot reference a RECORD"),
  };
}

// Hexadecimal counts reach 32 bits but decimal ones stop at 2147483647: 0x80000000 is accepted,
// while the same value written 2147483648 is refused. Leading zeros do not count towards the
// width, and signs are refused before 0x.
std::vector<Case> HexNumberCases() {
  // Each count as written, and the count written to the compiled file; an
  // empty result is an invalid count.
  struct {
    const char* text;
    const char* written;
  } counts[] = {
      {"0x10", "16"},          {"0XfF", "255"},
      {"0x7FFFFFFF", "2147483647"}, {"0x80000000", "2147483648"},
      {"0xFFFFFFFF", "4294967295"}, {"0x00000000000000000001", "1"},
      {"0x100000000", ""},     {"0x", ""},
      {"-0x1", ""},            {"+0x1", ""},
      {"0x1G", ""},            {"x10", ""},
      {"0o10", ""},            {"2147483648", ""},
  };
  std::vector<Case> cases;
  for (const auto& k : counts) {
    std::string source = std::string("TINY A ") + k.text + "\n";
    // Tests the first character, so an empty `written` selects the error case, whose message
    // repeats the count as typed.
    if (*k.written) {
      cases.push_back(Ok(std::string("count ") + k.text, source,
                         One(std::string("2 A 0 ") + k.written + " 0 0")));
    } else {
      cases.push_back(Bad(std::string("count ") + k.text, source, 1,
                          std::string("Invalid instance count: ") + k.text));
    }
  }
  // A WHILE line reads: operator, a reference flag for each operand, then the two operands. "SIG
  // <=> 0x04034b50" becomes "1 1 0 0 67324752": operand 1 is rule 0, operand 2 a plain number.
  cases.push_back(Ok("size and WHILE operands in hexadecimal",
                     Src({"XLONG SIG", "WHILE SIG <=> 0x04034b50", "RECORD R",
                          "TINY A", "END 0x20", "WHILE 0x0 < 0xFFFFFFFF",
                          "TINY B"}),
                     Crlf({"-1 SAMPLE.RUL 0 4 -1", "7 SIG 0 1 0 1",
                           "0 R 0 1 32 3", "2 A 0 1 0 -1", "2 B 0 1 0 0", Z,
                           "1 1 0 0 67324752", Z, "5 0 0 0 4294967295"})));
  cases.push_back(Bad("a hexadecimal size beyond 32 bits",
                      Src({"RECORD R", "TINY A", "END 0x1FFFFFFFF"}), 1,
                      "Invalid RECORD size: 0x1FFFFFFFF"));
  cases.push_back(Bad("a hexadecimal WHILE operand beyond 32 bits",
                      Src({"WHILE .OFFSET < 0x123456789", "TINY A"}), 1,
                      "Invalid WHILE operand 2: 0x123456789"));
  return cases;
}

// As a reference, .PEEK is written as -2 beside the reference flag, in the way .OFFSET is -1; both
// lie below any rule index. In the second case the three lines after TINY A yield a single rule,
// which holds -2 with flag 0.
std::vector<Case> PeekCases() {
  return {
      Ok(".PEEK as WHILE operand, count and size",
         Src({"WHILE .PEEK <> 0x0D", "REPEAT", "TINY A .PEEK", "END .PEEK"}),
         Crlf({"-1 SAMPLE.RUL 0 2 -1", "0 .. 2 -1 -2 0", "2 A 1 -2 0 -1",
               "2 1 0 -2 13", Z})),
      Ok("UNDEFINE and (OMIT) of .PEEK name no rule",
         Src({"TINY A", "UNDEFINE .PEEK", "(OMIT) .PEEK", "(OMIT0) .PEEK"}),
         Crlf({"-1 SAMPLE.RUL 0 2 -1", "2 A 0 1 0 1", "15 . 0 1 -2 0", Z, Z})),
      Bad(".PEEK is spelled in upper case", "TINY A .peek\n", 1,
          "Invalid instance count: .peek"),
      Bad("a label cannot be .PEEK", "TINY .PEEK\n", 1,
          "Illegal character(s) in label: .PEEK"),
  };
}

// The warning is due when a block's count or size refers to a rule inside that block. RECORD R as
// rule 1 with size reference 2 points at its own SIZE; "RECORD R H.N" points at rule 1, which
// belongs to H, and stays silent. The line named is the one that opens the block, even when the
// reference stands on END. A failing run prints its error alone.
std::vector<Case> SelfReferenceCases() {
  const std::string warning =
      ": its first instance has no such limit";
  return {
      Warns("RECORD sized by its own member",
            Src({"TINY X", "RECORD R", "SHORT SIZE", "TINY B", "END R.SIZE"}),
            Crlf({"-1 SAMPLE.RUL 0 4 -1", "2 X 0 1 0 1", "0 R 2 1 2 0",
                  "3 SIZE 0 1 0 3", "2 B 0 1 0 -1", Z, Z, Z, Z}),
            "Line 2, RECORD R takes its size from its own member R.SIZE" +
                warning),
      Warns("RECORD counted by a member of a nested RECORD",
            Src({"RECORD R R.S.N", "RECORD S", "TINY N", "END", "END"}),
            Crlf({"-1 SAMPLE.RUL 0 3 -1", "0 R 1 2 -1 0", "0 S 0 1 -1 -1",
                  "2 N 0 1 0 -1", Z, Z, Z}),
            "Line 1, RECORD R takes its instance count from its own member "
            "R.S.N" + warning),
      Warns("block sized by its own member",
            Src({"REPEAT", "USHORT LEN", "END LEN"}),
            Crlf({"-1 SAMPLE.RUL 0 2 -1", "0 .. 2 -1 1 0", "33 LEN 0 1 0 -1",
                  Z, Z}),
            "Line 1, a BEGIN/REPEAT block takes its size from its own member "
            "LEN" + warning),
      Ok("a member of another RECORD is no warning",
         Src({"RECORD H", "TINY N", "END", "RECORD R H.N", "TINY A", "END H.N"}),
         Crlf({"-1 SAMPLE.RUL 0 4 -1", "0 H 0 1 -1 2", "2 N 0 1 0 -1",
               "0 R 3 1 1 0", "2 A 0 1 0 -1", Z, Z, Z, Z})),
      Bad("no warning when the run fails",
          Src({"RECORD R", "TINY N", "END R.N", "TINY B bad"}), 4,
          "Invalid instance count: bad"),
  };
}

}  // namespace vexlor::test
