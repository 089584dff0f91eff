// Compiled forms, byte for byte, and the patterns that are not valid.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "matcher/matcher.h"

namespace vexlor {
namespace {

// A compiled form in readable tokens, one per byte: cX for "c" and its
// character, numbers for count and length bytes, "blank" and "TAB" for those
// characters, <n> for other unprintable ones.
std::string Dump(const char* compiled) {
  auto member = [](unsigned char ch) -> std::string {
    if (ch == ' ') return "blank";
    if (ch == '\t') return "TAB";
    if (ch < 33 || ch > 126) return "<" + std::to_string(ch) + ">";
    return std::string(1, static_cast<char>(ch));
  };
  const auto* p = reinterpret_cast<const unsigned char*>(compiled);
  std::string out;
  while (*p != 0) {
    if (!out.empty()) out += ' ';
    unsigned char op = *p++;
    if (op == 'c') {
      out += "c" + member(*p++);
    } else if (std::strchr("[]*+?", op) != nullptr) {
      int n = *p++;
      out += std::string(1, static_cast<char>(op)) + " " + std::to_string(n);
      bool is_class = op == '[' || op == ']';
      for (int i = 0; is_class && i < n; ++i) out += " " + member(*p++);
    } else {
      out += member(op);
    }
  }
  return out;
}

std::string Compile(const std::string& pattern) {
  char out[kPatternSize];
  const char* form = compile_pattern(pattern, out);
  return form == nullptr ? "(invalid)" : Dump(form);
}

TEST(CompilePattern, Forms) {
  struct Case {
    const char* pattern;
    const char* dump;
  } cases[] = {
      // The installer's own patterns and the documented examples.
      {"[ \t]+", "+ 4 [ 2 blank TAB e"},
      {"%PATH%", "c% cP cA cT cH c% e"},
      {"a|b", "| ca e cb e"},
      {"^[ \t]*(path|PATH).*[^ \t]+",
       "^ * 4 [ 2 blank TAB | cp ca ct ch e cP cA cT cH e * 1 . + 4 ] 2 "
       "blank TAB e"},
      {"C:\\\\VEXLOR", "cC c: c\\ cV cE cX cL cO cR e"},
      {"a|b|c", "| ca e | cb e cc e"},
      {"(ab)c", "ca cb e cc e"},
      {"x(^a)", "cx ^ ca e e"},
      {"a?b*", "? 2 ca * 2 cb e"},
      {"(ab)+", "+ 5 ca cb e e"},
      // Groups inside an alternative of a larger alternation get an opener,
      // at any depth, also inside a repetition there.
      {"(a|(b|c)d)e", "| ca e ( | cb e cc e cd e ce e"},
      {"x(ab|cd)|y", "| cx ( | ca cb e cc cd e e cy e"},
      {"(ab)|c", "| ( ca cb e e cc e"},
      {"a|((b))*", "| ca e * 6 ( ( cb e e e"},
      // Escapes.
      {"\\b\\f\\n\\r\\t\\q\\.\\\\", "c<8> c<12> c<10> c<13> cTAB cq c. c\\ e"},
      {"\\101\\18\\777", "cA c<1> c8 c<255> e"},
      {"\\(\\|\\)", "c( c| c) e"},
      // Classes: ranges, "-" at either end, a range end taken as written,
      // signed ranges that skip the value 0.
      {"[a-c]", "[ 3 a b c e"},
      {"[^a-c]", "] 3 a b c e"},
      {"[-a]", "[ 2 - a e"},
      {"[^-a]", "] 2 - a e"},
      {"[a-]", "[ 2 a - e"},
      {"[c-a]", "[ 1 c e"},
      {"[a-c-e]", "[ 5 a b c d e e"},
      {"[aa\\]]", "[ 3 a a ] e"},
      {"[a-\\]", "[ 1 a e"},
      {"[|()*.]", "[ 5 | ( ) * . e"},
      {"[\xfe-\x02]", "[ 4 <254> <255> <1> <2> e"},
      {"[\\176-\x81]", "[ 1 ~ e"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(Compile(c.pattern), c.dump);
  }
}

TEST(CompilePattern, BytesOfThePathLinePattern) {
  char out[kPatternSize];
  ASSERT_NE(compile_pattern("^[ \t]*(path|PATH).*[^ \t]+", out), nullptr);
  EXPECT_EQ(std::string(out), "^*\4[\2 \t|cpcactche" "cPcAcTcHe*\1.+\4]\2 \te");
}

TEST(CompilePattern, InvalidPatterns) {
  const std::string invalid[] = {
      "a**", "*a", "a)", "(a", "[ab", "a^", "a||b", "|a", "()",
      // A term expected at the end of the text.
      "", "a|", "a(", "^", "a\\",
      // Empty classes, values the 0-terminated form cannot hold.
      "[]", "[^]", "[]a]", "\\0", "\\000", "\\400", "[\\0]", "a[b-",
      std::string("a\0b", 3),
      // Strays and misplaced operators.
      "a]", ")(", "a|*", "(*a)", "a+?", "^*", "(a)(",
  };
  for (const std::string& pattern : invalid) {
    SCOPED_TRACE(pattern);
    char out[kPatternSize];
    std::memset(out, 'Z', sizeof out);
    EXPECT_EQ(compile_pattern(pattern, out), nullptr);
    EXPECT_EQ(std::string(out, sizeof out), std::string(sizeof out, 'Z'))
        << "a failed compile must leave the buffer alone";
  }
}

TEST(CompilePattern, LimitsAtTheBoundAndOnePast) {
  struct Case {
    const char* what;
    std::string pattern;
    bool valid;
  } cases[] = {
      // A group of 127 characters compiles to 255 bytes.
      {"operand of 255 bytes", "(" + std::string(127, 'a') + ")*", true},
      {"operand of 256 bytes", "(" + std::string(127, 'a') + ".)*", false},
      {"class of 255 members", "[" + std::string(255, 'a') + "]", true},
      {"class of 256 members", "[" + std::string(256, 'a') + "]", false},
      {"range to 255 members", "[\\1-\x7f\\200-\xff]", true},
      {"range to 256 members", "[\\1-\x7f\\200-\xff\\1]", false},
      {"form of 2047 bytes", std::string(1022, 'a') + "..", true},
      {"form of 2048 bytes", std::string(1023, 'a') + ".", false},
      {"100 nested groups",
       std::string(100, '(') + "a" + std::string(100, ')'), true},
      {"101 nested groups",
       std::string(101, '(') + "a" + std::string(101, ')'), false},
      {"a huge pattern", std::string(1 << 20, '('), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    char out[kPatternSize];
    EXPECT_EQ(compile_pattern(c.pattern, out) != nullptr, c.valid);
  }
}

}  // namespace
}  // namespace vexlor
