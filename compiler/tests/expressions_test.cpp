// Expressions and the computing commands, from source text to compiled
// text: how a line splits into fields, what program an expression makes
// (as a dump of its instructions), what each command writes, and the
// errors and warnings around them.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compiler/compiler.h"
#include "compiler/source_lines.h"

namespace vexlor::compiler {
namespace {

// Turns the shared opcode list into strings. Dump uses the opcode number as index, so the list has
// to stay in numeric order from 0 without gaps.
const char* const kOpNames[kExprOpCodes] = {
#define VEXLOR_EXPR_NAME(code, name, pops, pushes) #name,
    VEXLOR_EXPR_OPS(VEXLOR_EXPR_NAME)
#undef VEXLOR_EXPR_NAME
};

// One program line of a compiled file as a dump: a constant as its value,
// a reference as @rule, ITEM as ITEM@rule/mask, a jump as AND>target.
std::string Dump(const std::string& line) {
  std::istringstream in(line);
  // An empty or unreadable line leaves n at 0, so it dumps as an empty string.
  int n = 0;
  in >> n;
  std::string out;
  for (int i = 0; i < n; ++i) {
    int op = 0;
    std::string ref, value;
    in >> op >> ref >> value;
    if (!out.empty()) out += ' ';
    switch (op) {
      case EX_CONST: out += value; break;
      case EX_REF: out += "@" + ref; break;
      case EX_ITEM: out += "ITEM@" + ref + "/" + value; break;
      case EX_COUNT: case EX_SIZEOF: out += std::string(kOpNames[op]) + "@" + ref; break;
      // For a jump the reference field is no rule but the index of an instruction, counted from 0.
      // It may equal the program length, which is the end.
      case EX_AND: case EX_OR: out += std::string(kOpNames[op]) + ">" + ref; break;
      default: out += kOpNames[op];
    }
  }
  return out;
}

// The lines of a compiled file.
std::vector<std::string> Lines(const std::string& rules) {
  std::vector<std::string> lines;
  std::istringstream in(rules);
  for (std::string line; std::getline(in, line);) {
    // getline splits at \n only, so the \r of a \r\n ending is still there.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The programs of a compiled version-1 file, dumped.
std::vector<std::string> Programs(const std::string& rules) {
  std::vector<std::string> lines = Lines(rules), programs;
  size_t i = 0;
  while (i < lines.size() && lines[i].rfind("X ", 0) != 0) ++i;
  if (i == lines.size()) return programs;
  int n = std::stoi(lines[i].substr(2));
  for (int k = 1; k <= n; ++k) programs.push_back(Dump(lines[i + k]));
  return programs;
}

// Labels the expressions below use: R (0) holding A (1, 4 UTINY) and
// S (2) holding B (3), then C (4), X8 an XTINY (5), Q a QUAD (6).
const std::string kPrelude =
    "RECORD R 3\nUTINY A 4\nRECORD S 2\nSHORT B\nEND\nEND\nTINY C\n"
    "XTINY X8\nQUAD Q\n";

std::string ProgramOf(const std::string& expression) {
  Outcome o = Compile("x.rul", kPrelude + "LET L " + expression + "\n");
  // A failed compile returns its error text, which lets one helper serve both accepted and refused
  // expressions.
  if (o.status != 0) return o.error;
  std::vector<std::string> programs = Programs(o.rules);
  return programs.empty() ? "no program" : programs[0];
}

// A blank splits fields only outside parentheses and quotes. Inside quotes a parenthesis does not
// count and a backslash shields the next character, so a quote after one backslash leaves the
// string open, while a quote after two closes it. Whatever is left open runs to the end of the
// line and makes balanced false.
TEST(Fields, ParenthesesAndQuotesHoldAField) {
  struct {
    const char* line;
    std::vector<std::string> fields;
    bool balanced;
  } cases[] = {
      {"ASCII NAME (H.LEN + 2)", {"ASCII", "NAME", "(H.LEN + 2)"}, true},
      {"RECORD C (COUNT(F) * (2 + 1))", {"RECORD", "C", "(COUNT(F) * (2 + 1))"}, true},
      {"CHECK (S == \"a b\") \"Not a \\\"PNG\\\" file\"",
       {"CHECK", "(S == \"a b\")", "\"Not a \\\"PNG\\\" file\""}, true},
      {"CASE \"fmt \" \"da)a\"", {"CASE", "\"fmt \"", "\"da)a\""}, true},
      {"X (\")\" ) y", {"X", "(\")\" )", "y"}, true},
      {"(ORDER) MSB", {"(ORDER)", "MSB"}, true},
      {"A \"\\\\\" B", {"A", "\"\\\\\"", "B"}, true},
      {"TINY A (1 + 2", {"TINY", "A", "(1 + 2"}, false},
      {"CHECK (1) \"open", {"CHECK", "(1)", "\"open"}, false},
      {"A \"\\\"", {"A", "\"\\\""}, false},
      {"A ((1)", {"A", "((1)"}, false},
      // A ")" alone is an ordinary character, as it always was.
      {"TINY A)", {"TINY", "A)"}, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.line);
    SourceLine line;
    ReadFields(k.line, line);
    EXPECT_EQ(std::vector<std::string>(line.all.begin(), line.all.end()), k.fields);
    EXPECT_EQ(line.balanced, k.balanced);
  }
}

// Programs are postfix: an operator follows its operands, and operators of equal rank group from
// the left, as (10 - 4 - 3) shows. Constants are not folded, so -1 stays 1 NEG. Comparison binds
// tighter than &, as in C, and <=> compiles to the same EQ as ==.
TEST(Expressions, CompileToPrograms) {
  struct {
    // A quoted code is a number made of its bytes, the first byte highest: "IHDR" is 0x49484452,
    // or 1229472850. .OFFSET and .PEEK are references as well, with numbers at the top of the
    // 16-bit range.
    const char* expression;
    // The mask after ITEM tells which names of the path carry an index: bit 0 is the last name,
    // and each name further out takes the next bit. R[1].A sets bit 1, giving 2; R.A[2] sets bit
    // 0, giving 1; R[C].S[1].B[0] sets three bits, giving 7. The indexes are pushed from the
    // outermost name inward.
    const char* program;
  } cases[] = {
      // Precedence and associativity, loosest last.
      {"(1 + 2 * 3)", "1 2 3 MUL ADD"},
      {"((1 + 2) * 3)", "1 2 ADD 3 MUL"},
      {"(10 - 4 - 3)", "10 4 SUB 3 SUB"},
      {"(8 / 4 % 3)", "8 4 DIV 3 MOD"},
      {"(1 << 2 + 3)", "1 2 3 ADD SHL"},
      {"(1 < 2 == 3 > 4)", "1 2 LT 3 4 GT EQ"},
      {"(1 <= 2 <=> 3 >= 4 <> 5)", "1 2 LE 3 4 GE EQ 5 NE"},
      {"(1 | 2 ^ 3 & 4)", "1 2 3 4 BAND BXOR BOR"},
      {"(1 & 2 == 3)", "1 2 3 EQ BAND"},
      {"(-1 - -2)", "1 NEG 2 NEG SUB"},
      {"(~!-R.A)", "@1 NEG LNOT BNOT"},
      {"(!R.A != 0)", "@1 LNOT 0 NE"},
      {"(1<<2>>3)", "1 2 SHL 3 SHR"},
      // Short circuits: the jump lands after the BOOL of the right side.
      {"(R.A && C)", "@1 AND>4 @4 BOOL"},
      {"(R.A || C && Q)", "@1 OR>7 @4 AND>6 @6 BOOL BOOL"},
      {"(R.A && C || Q)", "@1 AND>4 @4 BOOL OR>7 @6 BOOL"},
      // Operands.
      {"(18446744073709551615)", "18446744073709551615"},
      {"(0xFFFFFFFFFFFFFFFF + 0x0)", "18446744073709551615 0 ADD"},
      {"(\"IHDR\")", "1229472850"},
      {"(\"\\\"\\\\\")", "8796"},
      {"(\"12345678\")", "3544952156018063160"},
      {"(.OFFSET + .PEEK)", "@65535 @65534 ADD"},
      {"(.INDEX * .FILESIZE)", "INDEX FILESIZE MUL"},
      {"(R.S.B)", "@3"},
      {"(R[1].A)", "1 ITEM@1/2"},
      {"(R.A[2])", "2 ITEM@1/1"},
      {"(R[C].S[1].B[0])", "@4 1 0 ITEM@3/7"},
      {"(R.S[.INDEX].B)", "INDEX ITEM@3/2"},
      {"(COUNT(R) + SIZEOF ( R.S ))", "COUNT@0 SIZEOF@2 ADD"},
      // LET takes the rest of its line, parentheses optional.
      {"R.A + 1", "@1 1 ADD"},
      {"  (C)  ", "@4"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.expression);
    // For R.A || C && Q the instructions are numbered 0 to 6. The AND at 3 jumps to 6, past its
    // own BOOL and onto the one that closes the right side of the OR; the OR at 1 jumps to 7, the
    // end.
    EXPECT_EQ(ProgramOf(k.expression), k.program);
  }
}

// A grammar error quotes the whole expression, while a bad number, code or label is quoted alone.
// A path is named without its indexes: R[1].S is reported as R.S.
TEST(Expressions, RefuseWhatIsNoExpression) {
  struct {
    const char* expression;
    const char* error;
  } cases[] = {
      {"(1 +)", "Invalid expression: (1 +)"},
      {"(1 2)", "Invalid expression: (1 2)"},
      {"(1 = 2)", "Invalid expression: (1 = 2)"},
      {"(R[1)", "Invalid expression: (R[1)"},
      {"(.SIZE)", "Invalid expression: (.SIZE)"},
      {"(COUNT(.OFFSET))", "Unknown label in expression: .OFFSET"},
      {"(18446744073709551616)", "Invalid number in expression: 18446744073709551616"},
      {"(0x10000000000000000)", "Invalid number in expression: 0x10000000000000000"},
      {"(12ab)", "Invalid number in expression: 12ab"},
      {"(\"123456789\")", "Invalid code: \"123456789\""},
      {"(\"\")", "Invalid code: \"\""},
      {"(NOPE + 1)", "Unknown label in expression: NOPE"},
      {"(R.NOPE)", "Unknown label in expression: R.NOPE"},
      {"(COUNT(NOPE))", "Unknown label in expression: NOPE"},
      {"(R + 1)", "Expression cannot reference a RECORD: R"},
      {"(R[1].S)", "Expression cannot reference a RECORD: R.S"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.expression);
    EXPECT_EQ(ProgramOf(k.expression),
              "ERROR: (x.rul) Line 10, " + std::string(k.error) + "\n");
  }
  // The stack holds 32 numbers: 1+(1+(1+ ... nests one deeper each time.
  for (int n : {32, 33}) {
    // Opens n parentheses, one here and n - 1 in the loop; n = 3 gives (1+(1+(1))). Each left 1
    // waits on the stack while its right side is computed, so n numbers are held at the deepest
    // point: 32 fit, 33 do not.
    std::string text = "(";
    for (int i = 1; i < n; ++i) text += "1+(";
    text += "1" + std::string(n, ')');
    std::string got = ProgramOf(text);
    EXPECT_EQ(got.rfind("ERROR", 0) == 0, n > 32) << n;
    if (n > 32) {
      EXPECT_EQ(got, "ERROR: (x.rul) Line 10, Expression too deep: " + text + "\n");
    }
  }
}

// A whole compiled file, as its lines.
std::vector<std::string> Compiled(const std::string& source) {
  Outcome o = Compile("x.rul", source);
  // A failure becomes a list of one string, so callers compare good and failed results the same
  // way.
  if (o.status != 0) return {o.error};
  return Lines(o.rules);
}

// The lines stand in a fixed order: header, one line per rule, one WHILE line per rule (zeros when
// it has none), then the sections X, T and N. The header ends with version, rule count and byte
// order, -1 when none was given. A rule line holds type, label, flags, length, size and next rule.
TEST(Commands, CompileToVersionOneRules) {
  struct {
    const char* name;
    // Flag 16 makes the length field the index of a program, flag 32 the size field. HEX H (N)
    // gives 38 H 16 0 0 2, program 0 as length; ASCIIZ Z (N) gives 39 Z 32 1 1 3, program 1 as
    // size. A WHILE line of type 7 has its program index in the fourth field.
    const char* source;
    // For IF and CASE, size is the rule where the branch ends: the IF at rule 2 has 5, its ELSE,
    // and as next rule 7, the one after END. For LET, size is the rule of the label's first LET,
    // so both SUM rules hold 1.
    std::vector<std::string> rules;  // header, rule lines, WHILE lines, sections
  } cases[] = {
      {"an expression count",
       "TINY N\nASCII S (N + 2)\n",
       {"-1 x.rul 1 2 -1", "2 N 0 1 0 1", "1 S 16 0 0 0", "0 0 0 0 0", "0 0 0 0 0",
        "X 1", "3 1 0 0 0 0 2 13 0 0", "T 0", "N 0"}},
      {"every place an expression stands",
       "TINY N\nHEX H (N)\nASCIIZ Z (N)\nSEEK (N)\nBEGIN\nTINY T\nEND (N)\n",
       {"-1 x.rul 1 6 -1", "2 N 0 1 0 1", "38 H 16 0 0 2", "39 Z 32 1 1 3",
        "40 . 32 1 2 4", "0 .. 32 1 3 0", "2 T 0 1 0 -1", "0 0 0 0 0", "0 0 0 0 0",
        "0 0 0 0 0", "0 0 0 0 0", "0 0 0 0 0", "0 0 0 0 0", "X 4", "1 1 0 0",
        "1 1 0 0", "1 1 0 0", "1 1 0 0", "T 0", "N 0"}},
      {"LET, set again, and WHILE (expression)",
       "TINY N\nLET SUM 0\nWHILE (N != 0 && SUM < 10)\nLET SUM SUM + N\n",
       {"-1 x.rul 1 3 -1", "2 N 0 1 0 1", "41 SUM 16 0 1 2", "41 SUM 16 2 1 0",
        "0 0 0 0 0", "0 0 0 0 0", "7 0 0 1 0", "X 3", "1 0 0 0",
        "8 1 0 0 0 0 0 22 0 0 26 8 0 1 1 0 0 0 10 17 0 0 28 0 0",
        "3 1 1 0 1 0 0 13 0 0", "T 0", "N 0"}},
      {"IF and ELSE inside a RECORD",
       "RECORD R 2\nTINY K\nIF (R.K)\nTINY A\nBREAK\nELSE\nTINY B\nEND\nTINY C\nEND\n",
       {"-1 x.rul 1 8 -1", "0 R 0 2 -1 0", "2 K 0 1 0 2", "42 . 16 0 5 7",
        "2 A 0 1 0 4", "19 . 0 1 0 -1", "43 . 0 1 0 -1", "2 B 0 1 0 -1",
        "2 C 0 1 0 -1", "0 0 0 0 0", "0 0 0 0 0", "0 0 0 0 0", "0 0 0 0 0",
        "0 0 0 0 0", "0 0 0 0 0", "0 0 0 0 0", "0 0 0 0 0", "X 1", "1 1 1 0",
        "T 0", "N 0"}},
      {"SWITCH with CASEs, an empty one, and DEFAULT under a WHILE",
       "TINY K\nWHILE (K)\nSWITCH (K)\nCASE 1 -2 \"ab\" 0x10\nTINY A\nCASE 3\n"
       "DEFAULT\nTINY B\nEND\n",
       {"-1 x.rul 1 7 -1", "2 K 0 1 0 1", "44 . 16 1 -1 0", "45 . 16 2 4 4",
        "2 A 0 1 0 -1", "45 . 16 3 5 5", "46 . 0 1 7 -1", "2 B 0 1 0 -1",
        "0 0 0 0 0", "7 0 0 0 0", "0 0 0 0 0", "0 0 0 0 0", "0 0 0 0 0",
        "0 0 0 0 0", "0 0 0 0 0", "X 4", "1 1 0 0", "1 1 0 0",
        "4 0 0 1 0 0 -2 0 0 24930 0 0 16", "1 0 0 3", "T 0", "N 0"}},
      {"CHECK and its message",
       "XQUAD SIG\nCHECK (SIG == 0x89504E470D0A1A0A) \"Not a PNG \\\"file\\\"\"\n",
       {"-1 x.rul 1 2 -1", "37 SIG 0 1 0 1", "47 . 16 0 0 0", "0 0 0 0 0",
        "0 0 0 0 0", "X 1", "3 1 0 0 0 0 9894494448401390090 21 0 0", "T 1",
        "\"Not\\x20a\\x20PNG\\x20\\x22file\\x22\"", "N 0"}},
      {"indexed and measured rules are marked",
       "RECORD F 2\nTINY L\nEND\nLET X F[1].L + COUNT(F) + SIZEOF(F.L)\n",
       {"-1 x.rul 1 3 -1", "0 F 128 2 -1 2", "2 L 192 1 0 -1", "41 X 16 0 2 0",
        "0 0 0 0 0", "0 0 0 0 0", "0 0 0 0 0", "X 1",
        "6 0 0 1 2 1 2 3 0 0 13 0 0 4 1 0 13 0 0", "T 0", "N 0"}},
  };
  // The values of a CASE share one program of constants: 1 -2 "ab" 0x10 becomes 1, -2, 24930
  // (0x6162) and 16. In the T section blanks and quotes are written as \x20 and \x22, so a message
  // stays one token.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(Compiled(k.source), k.rules);
  }
}

// A source without additions stays version 0, byte for byte: parentheses
// that were always there change nothing.
TEST(Commands, SourcesWithoutAdditionsStayVersionZero) {
  // (ORDER) and (OMIT) make no rules: the order becomes the 1 that ends the header, the omission
  // becomes flag 4 on A. One rule remains, with its WHILE line and no sections.
  EXPECT_EQ(Compiled("(ORDER) MSB\nTINY A\n(OMIT) A\n"),
            (std::vector<std::string>{"-1 x.rul 0 1 1", "2 A 4 1 0 0", "0 0 0 0 0"}));
}

TEST(Commands, RefuseWhatDoesNotFit) {
  struct {
    const char* name;
    std::string source;
    const char* error;
  } cases[] = {
      {"unbalanced parenthesis", "TINY A (1 + 2\n", "Line 1, Unbalanced parentheses or quotes"},
      {"unbalanced quote", "CHECK (1) \"no end\n", "Line 1, Unbalanced parentheses or quotes"},
      {"a comment may hold anything", "# (\"\nTINY A )\n", "Line 2, Invalid instance count: )"},
      {"three-field WHILE takes no expression", "TINY A\nWHILE (A) <=> 1\nTINY B\n",
       "Line 2, Invalid WHILE operand 1: (A)"},
      {"IF without parentheses", "TINY A\nIF A\nTINY B\nEND\n", "Line 2, Invalid expression: A"},
      {"IF with two fields", "TINY A\nIF (A) (A)\nTINY B\nEND\n",
       "Line 2, Illegal number of arguments:\n       >>>> IF (A) (A)"},
      {"IF without END", "TINY A\nIF (A)\nTINY B\n", "Line 2, No corresponding END"},
      {"END of an IF with a size", "TINY A\nIF (A)\nTINY B\nEND 4\n", "Line 4, Illegal END command"},
      {"empty IF", "TINY A\nIF (A)\nEND\n", "Line 3, No rule(s) in IF"},
      {"empty then-branch", "TINY A\nIF (A)\nELSE\nTINY B\nEND\n", "Line 3, No rule(s) in IF"},
      {"empty ELSE", "TINY A\nIF (A)\nTINY B\nELSE\nEND\n", "Line 5, No rule(s) in ELSE"},
      {"ELSE without IF", "TINY A\nELSE\n", "Line 2, ELSE without IF"},
      {"ELSE in a RECORD in an IF", "TINY A\nIF (A)\nRECORD R\nTINY B\nELSE\n",
       "Line 5, ELSE without IF"},
      {"second ELSE", "TINY A\nIF (A)\nTINY B\nELSE\nTINY C\nELSE\n",
       "Line 6, ELSE already given for this IF"},
      {"WHILE before ELSE", "TINY A\nIF (A)\nTINY B\nWHILE (1)\nELSE\n",
       "Line 5, WHILE criteria specified for ELSE command"},
      {"WHILE before CASE", "TINY A\nSWITCH (A)\nWHILE (1)\nCASE 1\n",
       "Line 4, WHILE criteria specified for CASE command"},
      {"a rule before the first CASE", "TINY A\nSWITCH (A)\nTINY B\n",
       "Line 3, Only CASE and DEFAULT may follow SWITCH"},
      {"SWITCH without CASE", "TINY A\nSWITCH (A)\nEND\n", "Line 3, No CASE or DEFAULT in SWITCH"},
      {"CASE without SWITCH", "TINY A\nCASE 1\n", "Line 2, CASE without SWITCH"},
      {"DEFAULT without SWITCH", "TINY A\nDEFAULT\n", "Line 2, DEFAULT without SWITCH"},
      {"second DEFAULT", "TINY A\nSWITCH (A)\nDEFAULT\nDEFAULT\n",
       "Line 4, DEFAULT already given for this SWITCH"},
      {"CASE without value", "TINY A\nSWITCH (A)\nCASE\n",
       "Line 3, Illegal number of arguments:\n       >>>> CASE"},
      {"CASE value out of range", "TINY A\nSWITCH (A)\nCASE -9223372036854775809\n",
       "Line 3, Invalid CASE value: -9223372036854775809"},
      {"CASE label", "TINY A\nSWITCH (A)\nCASE A\n", "Line 3, Invalid CASE value: A"},
      {"CASE code too long", "TINY A\nSWITCH (A)\nCASE \"abcdefghi\"\n",
       "Line 3, Invalid code: \"abcdefghi\""},
      {"CHECK message not quoted", "TINY A\nCHECK (A) bad\n", "Line 2, Invalid CHECK message: bad"},
      {"CHECK message too long", "TINY A\nCHECK (A) \"" + std::string(201, 'x') + "\"\n",
       "Line 2, CHECK message longer than 200 bytes"},
      {"LET over a field", "TINY A\nLET A 1\n", "Line 2, Label already defined: A"},
      {"LET without expression", "LET A\n", "Line 1, Illegal number of arguments:\n       >>>> LET A"},
      {"LET of its own first value", "LET A (B)\n", "Line 1, Unknown label in expression: B"},
      {"the error of an expression names its line", "TINY A\n\nASCII S (A / )\n",
       "Line 3, Invalid expression: (A / )"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(Compiled(k.source),
              std::vector<std::string>{"ERROR: (x.rul) " + std::string(k.error) + "\n"});
  }
  // A 200-byte message is taken.
  EXPECT_EQ(Compiled("TINY A\nCHECK (A) \"" + std::string(200, 'x') + "\"\n")[0],
            "-1 x.rul 1 2 -1");
}

// Version 1 holds 4,096 rules; a source without additions keeps 300.
TEST(Commands, RuleLimitGrowsWithVersionOne) {
  // Each rule has its own label and its own line, so the line number in an error is also the
  // number of the rule that went over.
  auto fields = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "TINY A" + std::to_string(i) + "\n";
    return s;
  };
  EXPECT_EQ(Compiled(fields(301))[0], "ERROR: (x.rul) Line 301, Too many rules\n");
  EXPECT_EQ(Compiled(fields(4095) + "LET L 1\n")[0], "-1 x.rul 1 4096 -1");
  EXPECT_EQ(Compiled(fields(4096) + "LET L 1\n")[0],
            "ERROR: (x.rul) Line 4097, Too many rules\n");
  // The addition may come after the 300th rule.
  EXPECT_EQ(Compiled(fields(400) + "ASCII S (A0)\n")[0], "-1 x.rul 1 401 -1");
}

// A signed byte reads 0xFF as -1, so it cannot equal 255; the same holds for 0x8000 in a signed
// 16-bit field. Those two conditions warn. 0x7F fits the signed range, 0xFFFFFFFF is -1 as a
// 32-bit number, and the decimal 255 draws no warning.
TEST(Commands, WarnOnSignedCompareOnlyWhenAsked) {
  const std::string source =
      "XTINY S\nWHILE S <=> 0xFF\nTINY T\nXSHORT U\nWHILE 0x8000 <> U\nTINY V\n"
      "WHILE S <=> 0xFFFFFFFF\nTINY W\nWHILE S <=> 0x7F\nTINY X\nWHILE S <=> 255\nTINY Y\n";
  Outcome plain = Compile("x.rul", source);
  EXPECT_EQ(plain.warnings, "");
  // The second run goes through the steps one by one, so that bWarnAll can be set before the text
  // is taken.
  std::unique_ptr<Compilation> c = BeginRun();
  SetSourceName(*c, "x.rul");
  c->bWarnAll = true;
  TakeText(*c, source);
  Outcome warned = FinishRun(*c);
  EXPECT_EQ(warned.rules, plain.rules);
  EXPECT_EQ(warned.warnings,
            "Warning: (x.rul) Line 2, XTINY S compares as a signed number: 0xFF never "
            "equals it; write WHILE (S == 0xFF)\n"
            "Warning: (x.rul) Line 5, XSHORT U compares as a signed number: 0x8000 never "
            "equals it; write WHILE (U != 0x8000)\n");
}

}  // namespace
}  // namespace vexlor::compiler
