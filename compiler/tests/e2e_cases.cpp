/*
 * Builds the tables of end-to-end runs for the rule compiler: a case joins source files, file
 * arguments and standard input with the output, error text and exit status the run must give. The
 * case functions take no arguments and return their tables by value, so they can be called in any
 * order. All but FileCases build their cases through Ok and Bad, which fix a single source named
 * SAMPLE.RUL; FileCases fills in whole cases because file names, several files and standard input
 * are its subject. Compiled rules are expected with CR LF line ends, messages with a line feed
 * alone.
 */
#include "compiler/tests/e2e_cases.h"

namespace vexlor::test {
namespace {

// Compiled output ends in one WHILE line per rule, in rule order, so a rule without a criterion
// still takes a line; leaving out a Z would move later criteria to the wrong rule. The five fields
// are the operator code (0 for none), a flag for each operand that is 1 when it is a label, and
// the two operands. Like the message prefixes below, it is built during static initialization, so
// the case functions have to be called after that.
const std::string Z = "0 0 0 0 0";  // the WHILE line of a rule without one

// Rule source: the given lines, each ending in a line feed.
std::string Src(const std::vector<std::string>& lines) {
  // The last line gets its line feed too. Cases about a missing line end, a CR or a NUL therefore
  // spell out their source as a literal.
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

std::string Repeat(const std::string& text, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += text;
  return s;
}

// `count` top-level TINY fields A0, A1, ... one per line.
std::string Fields(int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += "TINY A" + std::to_string(i) + "\n";
  return s;
}

// What "TINY FIRST" followed by one accepted field line compiles to.
std::string FirstAnd(const std::string& rule) {
  // The rule passed in is number 1 and the last of the top level, so its next field has to be 0,
  // while FIRST links on to 1. Both rules get Z, so this serves only lines without a WHILE.
  return Crlf({"-1 SAMPLE.RUL 0 2 -1", "2 FIRST 0 1 0 1", rule, Z, Z});
}

// What a single top-level rule compiles to.
std::string One(const std::string& rule, const std::string& when = Z) {
  // The rule is number 0 and also the last one, so its next field is 0 as well. The header is
  // fixed to -1, no byte order given; a source with (ORDER) needs its own header line.
  return Crlf({"-1 SAMPLE.RUL 0 1 -1", rule, when});
}

// These two messages show the offending line after ">>>>", so a case appends that line just as it
// was read, with its blanks and tabs. kOverlong stands without a copy of the line.
const std::string kArgs = "Illegal number of arguments:\n       >>>> ";
const std::string kCommand = "Illegal command:\n       >>>> ";
const std::string kOverlong = "Line longer than 65536 characters";

}  // namespace

// The expected error text is empty, so a run that succeeds with a warning, such as one that skips
// a missing file, cannot be described with this; FileCases writes those out.
Case Ok(std::string name, std::string source, std::string out) {
  return {std::move(name), {{"SAMPLE.RUL", std::move(source)}}, {"SAMPLE.RUL"},
          "", std::move(out), "", 0};
}

// `line` is the line the message must name, which need not be the last one read. An error found
// after the last line names the line of the rule, WHILE or block it concerns, or the last line
// read when it belongs to no single rule, as with "No rules specified" (0 for an empty source).
// The expected output is empty even when the earlier lines were good, because a failed run writes
// no rules.
Case Bad(std::string name, std::string source, long long line,
         std::string message) {
  return {std::move(name), {{"SAMPLE.RUL", std::move(source)}}, {"SAMPLE.RUL"},
          "", "", ErrorLine(line, message), 2};
}

std::string Crlf(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

// `file` appears as given, blanks included, unlike the header of compiled rules, where a blank
// becomes an underscore. Bad passes no file and so relies on the default in the declaration.
std::string ErrorLine(long long line, const std::string& message,
                      const std::string& file) {
  return "ERROR: (" + file + ") Line " + std::to_string(line) + ", " + message +
         "\n";
}

// How to read the expected lines: the header ends in the number of rules and the byte order, 0 for
// LSB, 1 for MSB, -1 when not given. A rule line holds type, label, flags, count, size and next.
// Flag 1 means that the count is a rule number, flag 2 the same for the size. A REPEAT has count
// -1, and a RECORD or block without a size has size -1. Next is the following rule on the same
// level; -1 ends the members of a RECORD or block, 0 ends the top level.
std::vector<Case> WorkedExamples() {
  // In the first case "0 ITEM 1 0 -1 0" is type 0 with its count taken from rule 0, COUNT (flag 1,
  // so the 0 after it is no count of zero), without a size and last at the top level. In the MSB
  // case the REPEAT is rule 1 and its member b rule 2, so its next is 3, past the member. Its
  // WHILE line "3 1 0 0 0" is the operator >, a label as operand 1, a number as operand 2, then
  // rule 0 and the number 0.
  return {
      Ok("count and RECORD, LSB",
         Src({"(ORDER) LSB", "TINY COUNT", "RECORD ITEM COUNT", "SHORT VALUE",
              "END"}),
         Crlf({"-1 SAMPLE.RUL 0 3 0", "2 COUNT 0 1 0 1", "0 ITEM 1 0 -1 0",
               "3 VALUE 0 1 0 -1", Z, Z, Z})),
      Ok("RECORD member counted by a sibling",
         Src({"RECORD HDR", "TINY COUNT", "SHORT VALUES HDR.COUNT", "END"}),
         Crlf({"-1 SAMPLE.RUL 0 3 -1", "0 HDR 0 1 -1 0", "2 COUNT 0 1 0 2",
               "3 VALUES 1 1 0 -1", Z, Z, Z})),
      Ok("REPEAT under a WHILE on .OFFSET",
         Src({"TINY N", "WHILE .OFFSET < 100", "REPEAT", "SHORT V", "END"}),
         Crlf({"-1 SAMPLE.RUL 0 3 -1", "2 N 0 1 0 1", "0 .. 0 -1 -1 0",
               "3 V 0 1 0 -1", Z, "5 1 0 -1 100", Z})),
      Ok("MSB, REPEAT and a sized RECORD",
         Src({"(ORDER) MSB", "SHORT n", "WHILE n > 0", "REPEAT", "TINY b", "END",
              "RECORD item n", "XSHORT value", "END 4"}),
         Crlf({"-1 SAMPLE.RUL 0 5 1", "3 n 0 1 0 1", "0 .. 0 -1 -1 3",
               "2 b 0 1 0 -1", "0 item 1 0 4 0", "6 value 0 1 0 -1", Z,
               "3 1 0 0 0", Z, Z, Z})),
      Ok("a single field", "TINY a\n", One("2 a 0 1 0 0")),
      Ok("every field type",
         Src({"ASCII a", "TINY b", "SHORT c", "LONG d", "XTINY e", "XSHORT f",
              "XLONG g", "SFLOAT h", "DFLOAT i"}),
         Crlf({"-1 SAMPLE.RUL 0 9 -1", "1 a 0 1 0 1", "2 b 0 1 0 2",
               "3 c 0 1 0 3", "4 d 0 1 0 4", "5 e 0 1 0 5", "6 f 0 1 0 6",
               "7 g 0 1 0 7", "9 h 0 1 0 8", "10 i 0 1 0 0", Z, Z, Z, Z, Z, Z,
               Z, Z, Z})),
  };
}

// Several cases hold two errors at once to pin the order of the checks on a field line: keyword,
// number of fields, characters of the label, then its length. "FOO 1ABC 5 6" is an illegal
// command, "TINY 1ABC 5 6" a wrong number of arguments, and a label both too long and malformed is
// reported for its characters.
std::vector<Case> LineAndLabelCases() {
  const std::string first = "TINY FIRST\n";
  // "#" starts a comment only as the first character after blanks. Later in a line it is an
  // ordinary field: "TINY COUNT # total" has four fields, one too many, while "TINY A #x" has
  // three and fails only when its count is resolved. The duplicate cases at the end show that a
  // RECORD opens a new label level and a BEGIN or REPEAT does not, so two blocks with a member
  // `len` clash where two RECORDs may each have one.
  return {
      Bad("comment mark inside a line is a field",
          first + "TINY COUNT # total\n", 2, kArgs + "TINY COUNT # total"),
      Bad("lower-case keyword", first + "record A\n", 2, kCommand + "record A"),
      Bad("field without label", first + "TINY\n", 2, kArgs + "TINY"),
      Bad("field with four fields", first + "TINY A 5 6\n", 2,
          kArgs + "TINY A 5 6"),
      Bad("label starting with a digit", first + "TINY 1ABC\n", 2,
          "Illegal character(s) in label: 1ABC"),
      Bad("label with a dash", first + "TINY ABC-D\n", 2,
          "Illegal character(s) in label: ABC-D"),
      Ok("label with underscore and digit", first + "TINY _A1\n",
         FirstAnd("2 _A1 0 1 0 0")),
      Ok("field with a count", first + "TINY A 5\n", FirstAnd("2 A 0 5 0 0")),
      Ok("label of 16 characters", first + "TINY ABCDEFGHIJKLMNOP\n",
         FirstAnd("2 ABCDEFGHIJKLMNOP 0 1 0 0")),
      Bad("label of 17 characters", first + "TINY ABCDEFGHIJKLMNOPQ\n", 2,
          "Label too long: ABCDEFGHIJKLMNOPQ"),
      Bad("too long and a bad character", first + "TINY ABCDEFGHIJKLMNOP-\n", 2,
          "Illegal character(s) in label: ABCDEFGHIJKLMNOP-"),
      Bad("unknown keyword before the argument count", "FOO 1ABC 5 6\n", 1,
          kCommand + "FOO 1ABC 5 6"),
      Bad("argument count before the label", "TINY 1ABC 5 6\n", 1,
          kArgs + "TINY 1ABC 5 6"),
      Bad("mixed-case keyword", "While A > 1\n", 1, kCommand + "While A > 1"),
      Bad("message shows the line as read", first + "  \tFOO  x\t\n", 2,
          kCommand + "  \tFOO  x\t"),
      Ok("tabs and blanks separate fields alike", "\t TINY \t A\t\t5 \n",
         One("2 A 0 5 0 0")),
      Bad("ignored lines still count",
          Src({"TINY A", " \t ", "", "   # a note", "#", "FOO"}), 6,
          kCommand + "FOO"),
      Bad("a # field as count", "TINY A #x\n", 1, "Invalid instance count: #x"),
      Bad("first error only", Src({"TINY A", "TINY B", "FOO x", "BAR y"}), 3,
          kCommand + "FOO x"),
      Bad("same label twice", Src({"TINY A", "TINY A"}), 2,
          "Label already defined: A"),
      Bad("same label twice in a RECORD",
          Src({"RECORD hdr", "TINY count", "TINY count", "END"}), 3,
          "Label already defined: hdr.count"),
      Ok("same label in two RECORDs",
         Src({"RECORD a", "TINY len", "END", "RECORD b", "TINY len", "END"}),
         Crlf({"-1 SAMPLE.RUL 0 4 -1", "0 a 0 1 -1 2", "2 len 0 1 0 -1",
               "0 b 0 1 -1 0", "2 len 0 1 0 -1", Z, Z, Z, Z})),
      Bad("blocks add no label level",
          Src({"REPEAT", "TINY len", "END", "REPEAT", "TINY len", "END"}), 5,
          "Label already defined: len"),
      Bad("field after a RECORD of the same label",
          Src({"RECORD hdr", "TINY A", "END", "TINY hdr"}), 4,
          "Label already defined: hdr"),
      Ok("member labelled like its RECORD",
         Src({"RECORD hdr", "TINY hdr", "END"}),
         Crlf({"-1 SAMPLE.RUL 0 2 -1", "0 hdr 0 1 -1 0", "2 hdr 0 1 0 -1", Z,
               Z})),
  };
}

std::vector<Case> BlockAndControlCases() {
  std::vector<Case> cases;
  // These commands stand alone on their line, so one extra field is enough to be refused. The
  // built line serves both as source and as the tail of the expected message, which keeps the two
  // in step.
  for (const char* word :
       {"BEGIN", "REPEAT", "RETURN", "NEXT", "EXIT", "BREAK", "RESCIND"}) {
    std::string line = std::string(word) + " X";
    cases.push_back(Bad(line + " has an argument", "TINY A\n" + line + "\n", 2,
                        kArgs + line));
  }
  // These take exactly one argument; the lines give none or two, so both bounds are tried.
  for (const char* line : {"UNDEFINE", "UNDEFINE A B", "(ORDER)",
                           "(ORDER) LSB MSB", "(OMIT)", "(OMIT0) A B"}) {
    cases.push_back(Bad(std::string(line) + ": argument count",
                        "TINY A\n" + std::string(line) + "\n", 2,
                        kArgs + line));
  }
  const std::string while_a = "TINY A\nWHILE A > 1\n";
  std::vector<Case> more = {
      Bad("END before any rule", "# c\nEND 5\n", 2, "Illegal END command"),
      Bad("END with two arguments",
          Src({"TINY A", "RECORD R", "TINY B", "END 1 2"}), 4,
          "Illegal END command"),
      Bad("END after a pending WHILE",
          Src({"RECORD R", "TINY A", "WHILE A > 0", "END"}), 4,
          "WHILE criteria specified for END command"),
      Bad("RECORD without member", Src({"TINY A", "RECORD R", "END"}), 3,
          "No Member(s) in RECORD"),
      Bad("block without member", Src({"REPEAT", "END 4"}), 2,
          "No rule(s) in BEGIN/REPEAT block"),
      Bad("END with nothing open", Src({"BEGIN", "TINY A", "END", "END"}), 4,
          "Illegal END command"),
      Bad("END at the top level", Src({"TINY A", "END"}), 2,
          "Illegal END command"),
      Bad("WHILE with one operand", Src({"TINY A", "WHILE A", "TINY B"}), 2,
          "Illegal WHILE operator: "),
      Bad("WHILE alone", "WHILE\n", 1, "Illegal WHILE operator: "),
      Bad("WHILE with =", "WHILE A = 1\n", 1, "Illegal WHILE operator: ="),
      Bad("WHILE with five fields", "WHILE A > 1 2\n", 1,
          kArgs + "WHILE A > 1 2"),
      Bad("WHILE without second operand", "WHILE A >\n", 1,
          kArgs + "WHILE A >"),
      Bad("two WHILEs in a row", while_a + "WHILE A < 2\nTINY B\n", 3,
          "WHILE criteria already specified: WHILE A < 2"),
      Bad("two WHILEs around a comment", while_a + "# c\nWHILE A < 2\n", 4,
          "WHILE criteria already specified: WHILE A < 2"),
      Bad("WHILE before (ORDER)", while_a + "(ORDER) LSB\n", 3,
          "WHILE criteria specified for (ORDER) command"),
      Bad("WHILE before (OMIT)", while_a + "(OMIT) A\n", 3,
          "WHILE criteria specified for (OMIT) command"),
      Bad("WHILE before (OMIT0)", while_a + "(OMIT0) A\n", 3,
          "WHILE criteria specified for (OMIT0) command"),
      Bad("second (ORDER)", Src({"(ORDER) MSB", "TINY A", "(ORDER) MSB"}), 3,
          "Byte ORDERing already specified"),
      Bad("lower-case byte order", "(ORDER) msb\n", 1,
          "Illegal byte ORDERing: msb"),
      Bad("second (ORDER) checked before its word",
          Src({"(ORDER) LSB", "WHILE A > 1", "(ORDER) xyz"}), 3,
          "Byte ORDERing already specified"),
      Bad("byte order word checked before a pending WHILE",
          while_a + "(ORDER) xyz\n", 3, "Illegal byte ORDERing: xyz"),
      Ok("(ORDER) inside a RECORD", Src({"RECORD R", "(ORDER) MSB", "TINY A",
                                         "END"}),
         Crlf({"-1 SAMPLE.RUL 0 2 1", "0 R 0 1 -1 0", "2 A 0 1 0 -1", Z, Z})),
      Ok("WHILE before a block, a control rule and UNDEFINE",
         Src({"TINY A", "WHILE A > 1", "BEGIN", "TINY B", "END", "WHILE A <> 2",
              "RETURN", "WHILE A >= 3", "UNDEFINE B"}),
         Crlf({"-1 SAMPLE.RUL 0 5 -1", "2 A 0 1 0 1", "0 .. 0 1 -1 3",
               "2 B 0 1 0 -1", "16 . 0 1 0 4", "15 . 0 1 2 0", Z, "3 1 0 0 1",
               Z, "2 1 0 0 2", "4 1 0 0 3"})),
      Ok("control rules in a REPEAT",
         Src({"REPEAT", "TINY A", "NEXT", "BREAK", "RESCIND", "EXIT", "END",
              "RETURN"}),
         Crlf({"-1 SAMPLE.RUL 0 7 -1", "0 .. 0 -1 -1 6", "2 A 0 1 0 2",
               "17 . 0 1 0 3", "19 . 0 1 0 4", "20 . 0 1 0 5", "18 . 0 1 0 -1",
               "16 . 0 1 0 0", Z, Z, Z, Z, Z, Z, Z})),
      Ok("RECORD inside a sized BEGIN",
         Src({"BEGIN", "RECORD R", "TINY A", "END", "TINY B", "END 8"}),
         Crlf({"-1 SAMPLE.RUL 0 4 -1", "0 .. 0 1 8 0", "0 R 0 1 -1 3",
               "2 A 0 1 0 -1", "2 B 0 1 0 -1", Z, Z, Z, Z})),
      Ok("block as the last member of a RECORD",
         Src({"RECORD R", "TINY A", "BEGIN", "TINY B", "END", "END", "TINY C"}),
         Crlf({"-1 SAMPLE.RUL 0 5 -1", "0 R 0 1 -1 4", "2 A 0 1 0 2",
               "0 .. 0 1 -1 -1", "2 B 0 1 0 -1", "2 C 0 1 0 0", Z, Z, Z, Z,
               Z})),
      Ok("members of a block are named without it",
         Src({"RECORD R", "BEGIN", "TINY N", "END", "TINY V R.N", "END"}),
         Crlf({"-1 SAMPLE.RUL 0 4 -1", "0 R 0 1 -1 0", "0 .. 0 1 -1 3",
               "2 N 0 1 0 -1", "2 V 1 2 0 -1", Z, Z, Z, Z})),
      Bad("size of a block is checked", Src({"BEGIN", "RECORD R", "TINY A",
                                             "END", "END 0"}),
          1, "Invalid RECORD size: 0"),
  };
  // The generated cases and the fixed ones go into one list, with the generated ones first.
  cases.insert(cases.end(), more.begin(), more.end());
  return cases;
}

// Covers the checks made once the last line is read, and their rank. An error met while reading a
// line wins over these, even on a line past the 300th rule. Among the final checks, "Too many
// rules" comes before a bad count or an open block, a pending WHILE before an open block, and an
// open block before an open RECORD, even when the RECORD is the inner one.
std::vector<Case> FinalCheckCases() {
  // 300 is the most rules a source without additions to the language may have, so this is the
  // largest table such a source can compile to.
  std::string three_hundred =
      "-1 SAMPLE.RUL 0 300 -1\r\n";
  // Rule i links to i + 1, except that rule 299, the last, has next 0, the end of the top level.
  for (int i = 0; i < 300; ++i) {
    three_hundred += "2 A" + std::to_string(i) + " 0 1 0 " +
                     std::to_string(i == 299 ? 0 : i + 1) + "\r\n";
  }
  // The WHILE lines follow after the whole rule table instead of alternating with the rules, so
  // they need a run of their own.
  three_hundred += Repeat(Z + "\r\n", 300);
  std::string forty = "TINY A\nTINY B count3\n";
  for (int i = 3; i <= 40; ++i) forty += "TINY C" + std::to_string(i) + "\n";
  // "Too many rules" names the last line read, comments and blank lines included: 301 fields, a
  // comment and an empty line give 303. An unclosed RECORD or block names the line that opened it,
  // and of several open blocks the innermost is named. A WHILE without a rule names its own line,
  // even when a comment follows.
  return {
      Bad("empty source", "", 0, "No rules specified"),
      Bad("only comments and blank lines", Src({"# only", "", "  \t", "# c"}), 4,
          "No rules specified"),
      Ok("300 rules", Fields(300), three_hundred),
      Bad("301 rules", Fields(301) + "# end\n\n", 303, "Too many rules"),
      Bad("too many rules before a bad count",
          "TINY X bad\n" + Fields(300), 301, "Too many rules"),
      Bad("too many rules before an open block", Fields(301) + "BEGIN\n", 302,
          "Too many rules"),
      Bad("a later line's error past 300 rules", Fields(350) + "FOO\n", 351,
          kCommand + "FOO"),
      Bad("a later duplicate label past 300 rules",
          Fields(350) + "TINY A0\n" + Fields(2), 351,
          "Label already defined: A0"),
      Bad("a later empty block past 300 rules",
          Fields(310) + "BEGIN\nEND\n", 312, "No rule(s) in BEGIN/REPEAT block"),
      Bad("a sized RECORD closed past 300 rules",
          Fields(310) + "RECORD R\nTINY A\nEND 4\nFOO\n", 314,
          kCommand + "FOO"),
      Bad("a later pending WHILE past 300 rules",
          Fields(310) + "WHILE A0 > 1\nWHILE A0 > 2\n", 312,
          "WHILE criteria already specified: WHILE A0 > 2"),
      Bad("WHILE as the last command", Src({"TINY A", "WHILE A > 0", "# end"}),
          2, "No rule specified after WHILE command"),
      Bad("pending WHILE before an open block",
          Src({"BEGIN", "TINY A", "WHILE A > 1"}), 3,
          "No rule specified after WHILE command"),
      Bad("innermost open block",
          Src({"TINY X", "BEGIN", "TINY A", "REPEAT", "TINY B"}), 4,
          "No corresponding END"),
      Bad("innermost open RECORD", Src({"RECORD R", "RECORD S", "TINY A"}), 2,
          "No corresponding END"),
      Bad("open block inside an open RECORD",
          Src({"RECORD R", "TINY A", "BEGIN", "TINY B"}), 3,
          "No corresponding END"),
      Bad("open block reported before an inner RECORD",
          Src({"BEGIN", "TINY A", "RECORD R", "TINY B"}), 1,
          "No corresponding END"),
      Bad("unresolvable reference in the last rule",
          Src({"TINY A", "TINY B", "TINY C nothing"}), 3,
          "Invalid instance count: nothing"),
      Bad("reference error found after line 40", forty, 2,
          "Invalid instance count: count3"),
      Bad("error while reading beats one found later",
          Src({"TINY A bad", "FOO"}), 2, kCommand + "FOO"),
  };
}

std::vector<Case> ReferenceCases() {
  std::vector<Case> cases;
  // A count of zero is refused in each spelling, with a sign or leading zeros. The two ten-digit
  // values lie one past either end of the signed 32-bit range. "+" has no digits, and ".offset"
  // shows that the built-in name is matched by case.
  for (const char* count : {"0", "+0", "000", "-0", "3x", "1.5", "undefined",
                            "+", ".offset", "2147483648", "-2147483649",
                            "99999999999999999999"}) {
    cases.push_back(Bad(std::string("count ") + count,
                        "TINY A " + std::string(count) + "\n", 1,
                        "Invalid instance count: " + std::string(count)));
  }
  // "R" is the only one of these that resolves to something, the RECORD being closed itself, and
  // so it gets a message of its own.
  for (const char* size : {"0", "+0", "x4", "4294967296", "R"}) {
    cases.push_back(Bad(std::string("size ") + size,
                        Src({"TINY X", "RECORD R", "TINY A", "END " +
                                                                 std::string(size)}),
                        2,
                        std::string(size) == "R"
                            ? "Size cannot reference a RECORD"
                            : "Invalid RECORD size: " + std::string(size)));
  }
  const std::string rec_r = "RECORD R\nTINY A\nEND\n";
  // Only the flag tells a reference from a number of the same value: "TINY A -1" gives "0 -1" for
  // flag and count, "TINY A .OFFSET" gives "1 -1", as .OFFSET is rule -1. Likewise "END .OFFSET"
  // gives flag 2 with size -1, while a size left out gives -1 without the flag. A bare name is
  // looked up at the top level only, so N inside R finds rule 0 and not the sibling R.N, which is
  // rule 2. UNDEFINE keeps its target's rule number in the size field: "15 . 0 1 1 1" points to
  // rule 1.
  std::vector<Case> more = {
      Ok("count -1", "TINY A -1\n", One("2 A 0 -1 0 0")),
      Ok("count +7", "TINY A +7\n", One("2 A 0 7 0 0")),
      Ok("count 007", "TINY A 007\n", One("2 A 0 7 0 0")),
      Ok("signed 32-bit bounds", Src({"TINY A 2147483647", "TINY B -2147483648"}),
         Crlf({"-1 SAMPLE.RUL 0 2 -1", "2 A 0 2147483647 0 1",
               "2 B 0 -2147483648 0 0", Z, Z})),
      Ok("count names a later field", Src({"TINY A B", "TINY B"}),
         Crlf({"-1 SAMPLE.RUL 0 2 -1", "2 A 1 1 0 1", "2 B 0 1 0 0", Z, Z})),
      Bad("member named without its RECORD",
          Src({"RECORD R", "TINY N", "SHORT V N", "END"}), 3,
          "Invalid instance count: N"),
      Ok("member named with its RECORD",
         Src({"RECORD R", "TINY N", "SHORT V R.N", "END"}),
         Crlf({"-1 SAMPLE.RUL 0 3 -1", "0 R 0 1 -1 0", "2 N 0 1 0 2",
               "3 V 1 1 0 -1", Z, Z, Z})),
      Ok("bare name finds the top-level label",
         Src({"TINY N", "RECORD R", "TINY N", "SHORT V N", "END"}),
         Crlf({"-1 SAMPLE.RUL 0 4 -1", "2 N 0 1 0 1", "0 R 0 1 -1 0",
               "2 N 0 1 0 3", "3 V 1 0 0 -1", Z, Z, Z, Z})),
      Bad("malformed dotted names", rec_r + "TINY X R..A\n", 4,
          "Invalid instance count: R..A"),
      Bad("trailing dot", rec_r + "TINY X R.A.\n", 4,
          "Invalid instance count: R.A."),
      Ok("count .OFFSET", "TINY A .OFFSET\n", One("2 A 1 -1 0 0")),
      Bad("count names the enclosing RECORD", Src({"RECORD R", "TINY A R", "END"}),
          2, "Instance count cannot reference a RECORD"),
      Ok("size from a label", Src({"TINY S", "RECORD R", "TINY A", "END S"}),
         Crlf({"-1 SAMPLE.RUL 0 3 -1", "2 S 0 1 0 1", "0 R 2 1 0 0",
               "2 A 0 1 0 -1", Z, Z, Z})),
      Ok("count and size from labels",
         Src({"TINY S", "RECORD R S", "TINY A", "END S"}),
         Crlf({"-1 SAMPLE.RUL 0 3 -1", "2 S 0 1 0 1", "0 R 3 0 0 0",
               "2 A 0 1 0 -1", Z, Z, Z})),
      Ok("size .OFFSET and +8", Src({"RECORD R", "TINY A", "END .OFFSET",
                                     "BEGIN", "TINY B", "END +8"}),
         Crlf({"-1 SAMPLE.RUL 0 4 -1", "0 R 2 1 -1 2", "2 A 0 1 0 -1",
               "0 .. 0 1 8 0", "2 B 0 1 0 -1", Z, Z, Z, Z})),
      Bad("size checked before count",
          Src({"RECORD R bad_count", "TINY A", "END bad_size"}), 1,
          "Invalid RECORD size: bad_size"),
      Bad("lowest-numbered rule first", Src({"TINY A bad1", "TINY B bad2"}), 1,
          "Invalid instance count: bad1"),
      Bad("count checked before WHILE", Src({"WHILE X > 1", "TINY A bad"}), 2,
          "Invalid instance count: bad"),
      Bad("WHILE of a rule before a later count",
          Src({"WHILE X > 1", "TINY A", "TINY B bad"}), 1,
          "Invalid WHILE operand 1: X"),
      Bad("operand 1 before operand 2", Src({"WHILE x > y", "TINY A"}), 1,
          "Invalid WHILE operand 1: x"),
      Bad("operand 2 at the WHILE line",
          Src({"TINY A", "WHILE A > y", "# c", "TINY B"}), 2,
          "Invalid WHILE operand 2: y"),
      Bad("operand 2 outside 32 bits", Src({"WHILE 1 > 2147483648", "TINY A"}),
          1, "Invalid WHILE operand 2: 2147483648"),
      Bad("operand 1 names a RECORD", rec_r + "WHILE R > 0\nTINY B\n", 4,
          "WHILE operand 1 cannot reference a RECORD"),
      Bad("operand 2 names a RECORD", rec_r + "WHILE 0 < R\nTINY B\n", 4,
          "WHILE operand 2 cannot reference a RECORD"),
      Ok("operands: zero, .OFFSET, signs",
         Src({"WHILE .OFFSET <= 0", "TINY A", "WHILE -007 <=> +5", "TINY B",
              "WHILE -2147483648 < A", "TINY C"}),
         Crlf({"-1 SAMPLE.RUL 0 3 -1", "2 A 0 1 0 1", "2 B 0 1 0 2",
               "2 C 0 1 0 0", "6 1 0 -1 0", "1 0 0 -7 5",
               "5 0 1 -2147483648 0"})),
      Ok("all six operators",
         Src({"WHILE 1 <=> 2", "TINY A", "WHILE 1 <> 2", "TINY B",
              "WHILE 1 > 2", "TINY C", "WHILE 1 >= 2", "TINY D", "WHILE 1 < 2",
              "TINY E", "WHILE 1 <= 2", "TINY F"}),
         Crlf({"-1 SAMPLE.RUL 0 6 -1", "2 A 0 1 0 1", "2 B 0 1 0 2",
               "2 C 0 1 0 3", "2 D 0 1 0 4", "2 E 0 1 0 5", "2 F 0 1 0 0",
               "1 0 0 1 2", "2 0 0 1 2", "3 0 0 1 2", "4 0 0 1 2", "5 0 0 1 2",
               "6 0 0 1 2"})),
      Ok("UNDEFINE of a later field and of .OFFSET",
         Src({"UNDEFINE B", "TINY B", "UNDEFINE .OFFSET"}),
         Crlf({"-1 SAMPLE.RUL 0 3 -1", "15 . 0 1 1 1", "2 B 0 1 0 2",
               "15 . 0 1 -1 0", Z, Z, Z})),
      Bad("UNDEFINE of nothing", Src({"TINY A", "UNDEFINE Q", "# c"}), 2,
          "Invalid UNDEFINE Label: Q"),
      Bad("UNDEFINE of a member without its RECORD",
          Src({"RECORD R", "TINY A", "UNDEFINE A", "END"}), 3,
          "Invalid UNDEFINE Label: A"),
      Bad("UNDEFINE of a RECORD", rec_r + "UNDEFINE R\n", 4,
          "UNDEFINE label cannot reference a RECORD"),
  };
  cases.insert(cases.end(), more.begin(), more.end());
  return cases;
}

// (OMIT) adds 4 to a rule's flags and (OMIT0) adds 8. Their labels are resolved after the last
// line, so they may stand before the rules they name, and an unknown one is reported at the last
// line read, not at its own. Checks of the rules come first, then the (OMIT) labels, then the
// (OMIT0) labels, whatever their order in the source.
std::vector<Case> OmitCases() {
  // In the second case R.A gets 4 twice, through its RECORD and by its own name, and 8 once. Its
  // count comes from N, rule 0, which adds flag 1. Marks are combined as bits, not summed, so the
  // result is 4 + 8 + 1 = 13.
  return {
      Ok("(OMIT) of a nested RECORD marks it and all inside, nothing after",
         Src({"RECORD OUTER", "TINY A", "RECORD INNER", "TINY B", "BEGIN",
              "TINY C", "END", "END", "END", "TINY D", "(OMIT) OUTER.INNER"}),
         Crlf({"-1 SAMPLE.RUL 0 7 -1", "0 OUTER 0 1 -1 6", "2 A 0 1 0 2",
               "0 INNER 4 1 -1 -1", "2 B 4 1 0 4", "0 .. 4 1 -1 -1",
               "2 C 4 1 0 -1", "2 D 0 1 0 0", Z, Z, Z, Z, Z, Z, Z})),
      Ok("marks added once, before the labels exist",
         Src({"(OMIT) R", "(OMIT) R.A", "(OMIT) R", "(OMIT0) R.A", "(OMIT0) N",
              "TINY N", "RECORD R", "TINY A N", "END"}),
         Crlf({"-1 SAMPLE.RUL 0 3 -1", "2 N 8 1 0 1", "0 R 4 1 -1 0",
               "2 A 13 0 0 -1", Z, Z, Z})),
      Ok("(OMIT) of .OFFSET changes nothing", Src({"TINY A", "(OMIT) .OFFSET"}),
         One("2 A 0 1 0 0")),
      Bad("unknown (OMIT) label, reported at the last line",
          Src({"TINY A", "(OMIT) B", "TINY C", "# end"}), 4,
          "Invalid (OMIT) label: B"),
      Bad("unknown (OMIT0) label", Src({"(OMIT0) B", "TINY A"}), 2,
          "Invalid (OMIT0) label: B"),
      Bad("(OMIT) labels checked before (OMIT0) labels",
          Src({"(OMIT0) P", "(OMIT) Q", "TINY A"}), 3,
          "Invalid (OMIT) label: Q"),
      Bad("rule checks come before (OMIT) labels",
          Src({"(OMIT) Q", "TINY A bad"}), 2, "Invalid instance count: bad"),
  };
}

// Sources of unusual size, control bytes and line ends. Each must give its one stated result: a
// compiled table, or a message in which control characters appear in caret form, such as ^@ for
// NUL.
std::vector<Case> BadInputCases() {
  const std::string long_label(100000, 'A');
  // Each RECORD is a member of the one before it, so the repeated label A never clashes, and the
  // nesting is as deep as the source is long.
  std::string nested = Repeat("RECORD A\n", 100000);
  std::string deep_label = Repeat("A.", 298) + "B";
  // 100,006 characters, so the limit on the length of a line answers before the number of fields
  // is looked at.
  std::string many_fields = "TINY A" + Repeat(" x", 50000);
  // One source and its compiled form, shared by the cases that differ only in line ends: LF, CR
  // LF, none after the last line, or a lone CR at the very end.
  const std::string lf = Src({"TINY A", "WHILE A > 1", "REPEAT", "TINY B",
                              "END 4"});
  const std::string compiled =
      Crlf({"-1 SAMPLE.RUL 0 3 -1", "2 A 0 1 0 1", "0 .. 0 -1 4 0",
            "2 B 0 1 0 -1", Z, "3 1 0 0 1", Z});
  // Sources that contain a NUL are built with an explicit length, because a string made from the
  // bare literal would end at the NUL; change the length together with the text. The cases past
  // 300 rules show two limits. Up to 4096 rules are kept, so a duplicate inside a RECORD is still
  // found at rule 303, whereas past 4096 labels are no longer compared and only "Too many rules"
  // follows. An END without an open RECORD or block, and an empty one, are still noticed past 300.
  return {
      Bad("label of 100,000 characters", "TINY " + long_label + "\n", 1,
          kOverlong),
      Ok("comment of 100,000 characters",
         "#" + std::string(100000, 'x') + "\nTINY A\n", One("2 A 0 1 0 0")),
      Bad("count of 100,001 digits",
          "TINY A " + std::string(100000, '0') + "7\n", 1, kOverlong),
      Bad("line of 50,001 fields", many_fields + "\n", 1, kOverlong),
      Bad("NUL in a label", std::string("TINY A\0B\n", 9), 1,
          "Illegal character(s) in label: A^@B"),
      Bad("escape sequence in a keyword", "\x1b[2JTINY A\n", 1,
          kCommand + "^[[2JTINY A"),
      Bad("NUL alone", std::string("\0\n", 2), 1, kCommand + "^@"),
      Bad("DEL in a count", "TINY A 5\x7f\n", 1, "Invalid instance count: 5^?"),
      Bad("form feed is not a blank", "TINY\fA\n", 1, kCommand + "TINY^LA"),
      Bad("bytes above 127 pass as they are", "TINY \xc3\x84\n", 1,
          "Illegal character(s) in label: \xc3\x84"),
      Ok("control bytes in a comment",
         std::string("# \0\x01\x7f\x1b\nTINY A\n", 14), One("2 A 0 1 0 0")),
      Ok("LF line ends", lf, compiled),
      Ok("CR LF line ends", "TINY A\r\nWHILE A > 1\r\nREPEAT\r\nTINY B\r\nEND 4\r\n",
         compiled),
      Ok("no line end on the last line",
         "TINY A\nWHILE A > 1\nREPEAT\nTINY B\nEND 4", compiled),
      Ok("CR at the very end", "TINY A\nWHILE A > 1\nREPEAT\nTINY B\nEND 4\r",
         compiled),
      Bad("error on a last line without line end", "TINY A\nFOO", 2,
          kCommand + "FOO"),
      Bad("CR LF line in a message", "TINY A\r\nFOO x\r\n", 2,
          kCommand + "FOO x"),
      Bad("CR inside a line", "TINY A\rB\n", 1,
          "Illegal character(s) in label: A^MB"),
      Bad("100,000 nested RECORDs", nested, 100000, "Too many rules"),
      Bad("100,000 nested blocks", Repeat("BEGIN\n", 100000), 100000,
          "Too many rules"),
      Bad("duplicate 298 levels deep", Repeat("RECORD A\n", 298) + "TINY B\nTINY B\n", 300,
          "Label already defined: " + deep_label),
      // Rules past the table are not kept, so memory stays flat; a
      // duplicate among them is not looked for (former fault: 7 million
      // rules took 863 MB before "Too many rules").
      Bad("duplicate 100,000 levels deep", nested + "TINY B\nTINY B\n", 100002,
          "Too many rules"),
      Bad("duplicate of a table label past 4096 rules, in a RECORD",
          Fields(4096) + "RECORD R\nTINY B\nTINY B\nEND\n", 4100, "Too many rules"),
      // Up to 4096 rules are kept, as a version-1 source may hold them:
      // there a duplicate is found as it always was.
      Bad("duplicate in a RECORD past 300 rules",
          Fields(300) + "RECORD R\nTINY B\nTINY B\nEND\n", 303,
          "Label already defined: R.B"),
      Bad("an empty RECORD past 300 rules", Fields(310) + "RECORD R\nEND\n", 312,
          "No Member(s) in RECORD"),
      Bad("an empty block in a RECORD past 300 rules",
          Fields(310) + "RECORD R\nTINY A\nREPEAT\nEND\nEND\n", 314,
          "No rule(s) in BEGIN/REPEAT block"),
      Bad("an END too many past 300 rules", Fields(310) + "BEGIN\nTINY A\nEND\nEND\n", 314,
          "Illegal END command"),
      Bad("a table RECORD closed past 300 rules",
          "RECORD R\nTINY A\n" + Fields(300) + "END\nEND\n", 304, "Illegal END command"),
      Bad("100,000 fields", Fields(100000), 100000, "Too many rules"),
  };
}

// Whole cases, in the order name, files to create, file arguments, standard input, output, error
// text, status. With no file arguments the run reads standard input, whose name is "-".
std::vector<Case> FileCases() {
  // 200 characters. The header keeps the last 143, so 57 of the leading n's are dropped and ".rul"
  // stays.
  const std::string long_name = std::string(196, 'n') + ".rul";
  return {
      {"error in the second file counts lines of both",
       {{"a.rul", "TINY A\nTINY B\n"}, {"b.rul", "TINY C\nTINY D\nFOO\n"}},
       {"a.rul", "b.rul"}, "", "",
       ErrorLine(5, kCommand + "FOO", "b.rul"), 2},
      {"error found after the last line names the last file",
       {{"a.rul", "TINY A bad\n"}, {"b.rul", "TINY B\n"}},
       {"a.rul", "b.rul"}, "", "",
       ErrorLine(1, "Invalid instance count: bad", "b.rul"), 2},
      {"files are separate lines; header names the last",
       {{"a.rul", "TINY A"}, {"b.rul", "TINY B\n"}},
       {"a.rul", "b.rul"}, "",
       Crlf({"-1 b.rul 0 2 -1", "2 A 0 1 0 1", "2 B 0 1 0 0", Z, Z}), "", 0},
      // Former fault: a UTF-8 byte-order mark before the first line was
      // read as part of its keyword, and the error showed it garbled.
      {"a byte-order mark starts each file", {{"a.rul", "\xEF\xBB\xBFTINY A\r\n"},
                                                {"b.rul", "\xEF\xBB\xBF# only a comment\n"
                                                          "TINY B\n"}},
       {"a.rul", "b.rul"}, "",
       Crlf({"-1 b.rul 0 2 -1", "2 A 0 1 0 1", "2 B 0 1 0 0", Z, Z}), "", 0},
      {"a byte-order mark on standard input", {}, {}, "\xEF\xBB\xBFTINY A\n",
       Crlf({"-1 - 0 1 -1", "2 A 0 1 0 0", Z}), "", 0},
      {"a byte-order mark past the start is text", {}, {}, "TINY A\n\xEF\xBB\xBFTINY B\n", "",
       ErrorLine(2, kCommand + "\xEF\xBB\xBFTINY B", "-"), 2},
      {"only a byte-order mark", {}, {}, "\xEF\xBB\xBF", "",
       ErrorLine(1, "No rules specified", "-"), 2},
      {"standard input is named -", {}, {}, "TINY A\n",
       Crlf({"-1 - 0 1 -1", "2 A 0 1 0 0", Z}), "", 0},
      {"error on standard input", {}, {}, "FOO\n", "",
       ErrorLine(1, kCommand + "FOO", "-"), 2},
      {"empty standard input", {}, {}, "", "",
       ErrorLine(0, "No rules specified", "-"), 2},
      {"a missing file is skipped",
       {{"SAMPLE.RUL", "TINY A\n"}}, {"missing.rul", "SAMPLE.RUL"}, "",
       One("2 A 0 1 0 0"),
       "Warning: cannot open rule source file missing.rul: No such file or "
       "directory\n",
       0},
      {"a directory is skipped",
       {{"adir/", ""}, {"SAMPLE.RUL", "TINY A\n"}}, {"SAMPLE.RUL", "adir"}, "",
       One("2 A 0 1 0 0"),
       "Warning: cannot open rule source file adir: Is a directory\n", 0},
      {"nothing could be read",
       {}, {"missing.rul"}, "", "",
       "Warning: cannot open rule source file missing.rul: No such file or "
       "directory\n" +
           ErrorLine(0, "No rules specified", "missing.rul"),
       2},
      {"file name with a blank",
       {{"my rules.rul", "TINY A\n"}}, {"my rules.rul"}, "",
       Crlf({"-1 my_rules.rul 0 1 -1", "2 A 0 1 0 0", Z}), "", 0},
      {"error names a file with a blank as given",
       {{"my rules.rul", "FOO\n"}}, {"my rules.rul"}, "", "",
       ErrorLine(1, kCommand + "FOO", "my rules.rul"), 2},
      {"long file name keeps its last 143 characters",
       {{long_name, "TINY A\n"}}, {long_name}, "",
       Crlf({"-1 " + long_name.substr(long_name.size() - 143) + " 0 1 -1",
             "2 A 0 1 0 0", Z}),
       "", 0},
  };
}

// Lines are read in pieces: the limit holds at its bound whatever the line
// end, and a blank or comment line of any length is skipped, also when its
// first 65,538 characters are blanks and only a later one decides.
std::vector<Case> LongLineCases() {
  // "TINY A " has 7 characters and the final digit is one more, so 65,528 zeros fill the line to
  // exactly 65,536. Leading zeros leave the count at 7, the value expected in `two`. A change to
  // the label or the digit must keep this sum.
  const std::string limit = "TINY A " + std::string(65536 - 8, '0') + "7";
  const std::string blanks(200000, ' ');
  const std::string after = "TINY B\n";
  const std::string two = Crlf({"-1 SAMPLE.RUL 0 2 -1", "2 A 0 7 0 1", "2 B 0 1 0 0", Z, Z});
  // The long blank or comment line leaves no trace in the output: TINY B is rule 0, as if the line
  // were not there.
  const std::string b_only = One("2 B 0 1 0 0");
  // A "0" put before the limit line makes it one too long and also spoils its keyword; the length
  // is what must be reported. In "\r\r\n" only the CR next to the line feed belongs to the line
  // end, so the other one is character 65,537. A CR followed by a blank is no line end either,
  // which gives the line of blanks some content and gets it refused.
  return {
      Ok("65,536 characters", limit + "\n" + after, two),
      Ok("65,536 characters and CR LF", limit + "\r\n" + after, two),
      Ok("65,536 characters, no line end", after + limit,
         Crlf({"-1 SAMPLE.RUL 0 2 -1", "2 B 0 1 0 1", "2 A 0 7 0 0", Z, Z})),
      Bad("65,537 characters", "TINY B\n0" + limit + "\n", 2, kOverlong),
      Bad("65,537 characters and CR LF", "TINY B\n0" + limit + "\r\n", 2, kOverlong),
      Bad("65,537 characters, the last a CR", "TINY B\n" + limit + "\r\r\n", 2,
          kOverlong),
      Ok("long comment, CR LF", "#" + blanks + "\r\n" + after, b_only),
      Ok("blanks, then a comment", blanks + "\t# x\n" + after, b_only),
      Ok("blank line", blanks + "\n" + after, b_only),
      Ok("blank line, CR LF", blanks + "\r\n" + after, b_only),
      Ok("blank line at the end", after + blanks, b_only),
      Bad("blanks, then a command", after + blanks + "TINY C\nTINY D\n", 2, kOverlong),
      Bad("blanks, then a CR inside the line", after + blanks + "\r \n", 2, kOverlong),
  };
}

}  // namespace vexlor::test
