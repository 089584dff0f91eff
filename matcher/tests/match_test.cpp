// Searching: the table of patterns, texts and results, the installer's line
// patterns, the limits of backtracking, and forms that compile_pattern()
// never writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "matcher/matcher.h"

namespace vexlor {
namespace {

constexpr int kNone = -1;

struct Case {
  const char* pattern;
  std::string text;
  int start;  // kNone: no match
  int length;
};

void ExpectMatches(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE("pattern \"" + std::string(c.pattern) + "\" on \"" + c.text +
                 "\"");
    std::optional<std::size_t> at = match_pattern(c.text, c.pattern);
    ASSERT_FALSE(match_limit_reached());
    if (c.start == kNone) {
      EXPECT_FALSE(at.has_value());
      EXPECT_EQ(match_start(), 0u);
      EXPECT_EQ(match_length(), 0u);
      continue;
    }
    ASSERT_TRUE(at.has_value());
    EXPECT_EQ(*at, static_cast<std::size_t>(c.start));
    EXPECT_EQ(match_start(), static_cast<std::size_t>(c.start));
    EXPECT_EQ(match_length(), static_cast<std::size_t>(c.length));
  }
}

TEST(MatchPattern, DocumentedCases) {
  ExpectMatches({
      {"x*", "abc", 0, 0},
      {"x*", "", kNone, 0},
      {"$", "abc", kNone, 0},
      {"a$", "ba", 1, 1},
      {"a*b", "aab", 0, 3},
      {"a*ab", "ab", kNone, 0},
      {"a|ab", "abc", 0, 2},
      {"(a|ab)c", "abc", 0, 3},
      {"a?b?c", "ac", 0, 2},
      {"colou?r", "the color", 4, 5},
      {"ab+c", "xabbbc", 1, 5},
      {"[^a-c]+", "abxyz", 2, 3},
      {"[-a]+", "x-a-", 1, 3},
      {"\\101", "zA", 1, 1},
      {"x(^a)", "xa", 0, 2},
      {"path", "Path", kNone, 0},
      {"^[ \t]*(path|PATH).*[^ \t]+", "PATH;", kNone, 0},
      {"^[ \t]*(path|PATH).*[^ \t]+", "PATH ;", 0, 6},
  });
}

TEST(MatchPattern, AlternationTakesTheLongestWholeMatch) {
  ExpectMatches({
      {"(ab|a)(c|bcd)", "abcd", 0, 4},
      {"(a|ab)(c|bcd)", "abcd", 0, 4},
      {"a|b|abc", "abc", 0, 3},
      {"(a|ab)?c", "abc", 0, 3},  // the optional's operand sees what follows
      {"x(a|ab)|x", "xab", 0, 3},
      {"b(^a)", "cba", kNone, 0},
  });
}

TEST(MatchPattern, RepetitionOperandChoosesByItself) {
  ExpectMatches({
      // The operand takes "ab", the longest on its own, and never gives it
      // back for "a" though "a" then "bc" would match from 0.
      {"(a|ab)*bc", "abc", 1, 2},
      {"(a|ab)*c", "abc", 0, 3},
      // Greedy, given back one at a time but not below one.
      {"a*a", "aaa", 0, 3},
      {"a+a", "a", kNone, 0},
      {"(ab)+c", "ababc", 0, 5},
      {".*b", "abab", 0, 4},
  });
}

TEST(MatchPattern, RepetitionOfAnEmptyMatchEnds) {
  ExpectMatches({
      {"($)*", "abc", 0, 0},
      {"x($)*", "x", 0, 1},
      {"x($)+", "x", 0, 1},
      {"(a*)*", "aab", 0, 2},
      {"(a*)*b", "aab", 0, 3},
      {"(a*)+b", "b", 0, 1},
      {"(x?)+y", "xxy", 0, 3},
      {"(a|$)*b", "aab", 0, 3},
  });
}

TEST(MatchPattern, GroupsInsideAlternatives) {
  ExpectMatches({
      {"(a|(b|c)d)e", "cde", 0, 3},
      {"(a|(b|c)d)e", "ae", 0, 2},
      {"(a|(b|c)d)e", "be", kNone, 0},
      {"x(ab|cd)|y", "xcd", 0, 3},
      {"x(ab|cd)|y", "zy", 1, 1},
      {"x(ab|cd)|y", "xy", 1, 1},
      {"(ab)|c", "abc", 0, 2},
      {"q|((a|b)c)+", "acbc", 0, 4},
  });
}

TEST(MatchPattern, CharactersAndClasses) {
  ExpectMatches({
      {"a\\.b", "axb a.b", 4, 3},
      {".", "", kNone, 0},
      {"a$b", "ab", kNone, 0},
      {"[^ \t]+", "  \tab", 3, 2},
      {"[\\]x]+", "a]x]", 1, 3},
      {"\\t", "a\tb", 1, 1},
      {"[\xfe-\x02]", "a\xff", 1, 1},
      {"\\377", "\xff", 0, 1},
  });
}

// How the installer tells the lines of AUTOEXEC.BAT apart: a PATH line
// matches the first pattern, a SET PATH line only the second.
TEST(MatchPattern, InstallerPathLines) {
  const char* path_line = "^[ \t]*(path|PATH).*[^ \t]+";
  const char* set_path_line = "^[ \t]*(set|SET)[ \t]*(path|PATH)[ \t]*=";
  enum Kind { kPath, kSetPath, kOther };
  struct Line {
    const char* text;
    Kind kind;
  } lines[] = {
      {"PATH C:\\DOS", kPath},      {"path=c:\\dos", kPath},
      {"PATH=X", kPath},            {"PATH ;", kPath},
      {"pathx arg", kPath},         {"\t path c:\\dos", kPath},
      {"PATH", kOther},             {"PATH;", kOther},
      {"PATHX", kOther},            {"Path c:\\dos", kOther},
      {"@PATH C:\\DOS", kOther},    {"PATH; ", kOther},
      {"SET PATH=C:\\DOS", kSetPath}, {"set path =c:\\dos", kSetPath},
      {"SETPATH=C:\\DOS", kSetPath},  {"Set Path=c:\\dos", kOther},
      {"SET TEMP=C:\\TEMP", kOther},  {"", kOther},
  };
  for (const Line& line : lines) {
    SCOPED_TRACE(line.text);
    Kind kind = match_pattern(line.text, path_line)       ? kPath
                : match_pattern(line.text, set_path_line) ? kSetPath
                                                          : kOther;
    EXPECT_EQ(kind, line.kind);
  }
  ExpectMatches({
      {"C:\\\\VEXLOR", "PATH C:\\DOS;C:\\VEXLOR2", 12, 9},
      {"C:\\\\VEXLOR", "PATH C:\\DOS;C:\\VEXLO", kNone, 0},
      {"%PATH%", "SET PATH=%PATH%;C:\\UTIL", 9, 6},
  });
}

TEST(MatchPattern, InvalidPatternLeavesTheLastResult) {
  ASSERT_TRUE(match_pattern("xxab", "ab"));
  EXPECT_FALSE(match_pattern("ab", "(ab"));
  EXPECT_EQ(match_start(), 2u);
  EXPECT_EQ(match_length(), 2u);
}

TEST(MatchTerm, AtAGivenPosition) {
  char form[kPatternSize];
  ASSERT_NE(compile_pattern("^ab", form), nullptr);
  EXPECT_EQ(match_term("xabx", 0, 1, form), 3u);
  EXPECT_FALSE(match_term("xabx", 1, 1, form));  // "^" needs an attempt at 0
  EXPECT_FALSE(match_term("xabx", 0, 2, form));
  EXPECT_FALSE(match_term("xabx", 0, 9, form));  // past the end
  ASSERT_NE(compile_pattern("x*$", form), nullptr);
  EXPECT_EQ(match_term("ab", 0, 2, form), 2u);  // at the end of the text
  EXPECT_FALSE(match_term("ab", 0, 0, ""));      // the empty form
}

// Backtracking needs one level of recursion per repetition taken. A text of
// 4,000 characters under one repetition is handled exactly; beyond the
// matcher's depth or work limit a search gives up, says so, and reports no
// match, never a wrong one or a crash.
TEST(MatchLimits, DepthGuard) {
  std::string long_text(4000, 'a');
  ASSERT_TRUE(match_pattern(long_text + "b", "a*b"));
  EXPECT_EQ(match_length(), 4001u);
  EXPECT_FALSE(match_limit_reached());

  std::string huge(200000, 'a');
  EXPECT_FALSE(match_pattern(huge + "b", ".*b"));
  EXPECT_TRUE(match_limit_reached());
  EXPECT_EQ(match_start(), 0u);
  EXPECT_EQ(match_length(), 0u);
  // The giving up is the search's alone: the next one starts afresh.
  EXPECT_TRUE(match_pattern("ab", "a*b"));
  EXPECT_FALSE(match_limit_reached());
}

TEST(MatchLimits, WorkGuardStopsExponentialBacktracking) {
  std::string pattern;
  for (int i = 0; i < 40; ++i) pattern += "(a|a)";
  auto begin = std::chrono::steady_clock::now();
  EXPECT_FALSE(match_pattern(std::string(40, 'a') + "x", pattern + "b"));
  double seconds = std::chrono::duration<double>(
                       std::chrono::steady_clock::now() - begin)
                       .count();
  EXPECT_TRUE(match_limit_reached());
  EXPECT_LT(seconds, 20.0);
}

TEST(MatchLimits, LargestPatternOnALongLine) {
  // 100 nested groups and a form near 2,048 bytes match as any other.
  std::string nested = std::string(100, '(') + "a" + std::string(100, ')');
  ExpectMatches({{"(a|b)+c", std::string(3000, 'b') + "c", 0, 3001}});
  ASSERT_TRUE(match_pattern("xa", nested));
  EXPECT_EQ(match_start(), 1u);
  std::string wide;
  for (int i = 0; i < 200; ++i) wide += "(a|b)?";
  ASSERT_TRUE(match_pattern(std::string(511, 'c') + "ab", wide + "$"));
}

// The installer runs four patterns over every line of AUTOEXEC.BAT, each line
// at most 511 characters. The worst shapes of such lines take about 0.05 ms
// each (0.3 ms under sanitizers); the bound on the best of several rounds
// leaves room for a slow, busy machine.
TEST(MatchLimits, InstallerPatternsAreFastOnLongLines) {
  const char* patterns[] = {"^[ \t]*(path|PATH).*[^ \t]+",
                            "^[ \t]*(set|SET)[ \t]*(path|PATH)[ \t]*=",
                            "C:\\\\VEXLOR", "%PATH%"};
  std::vector<std::string> lines = {
      "PATH" + std::string(507, ' '),
      std::string(511, ' '),
      std::string(511, '\t'),
      "path " + std::string(506, 'x'),
      "SET PATH" + std::string(503, ' '),
      std::string(511, 'C'),
  };
  std::string repeated;
  while (repeated.size() < 500) repeated += "C:\\VEXLO;%PATH";
  lines.push_back("PATH " + repeated.substr(0, 506));
  double best = 1e9;
  for (int round = 0; round < 10; ++round) {
    auto begin = std::chrono::steady_clock::now();
    for (const std::string& line : lines)
      for (const char* pattern : patterns) {
        match_pattern(line, pattern);
        ASSERT_FALSE(match_limit_reached());
      }
    best = std::min(best, std::chrono::duration<double>(
                              std::chrono::steady_clock::now() - begin)
                              .count());
  }
  EXPECT_LT(best / lines.size(), 0.002) << "seconds per line, four patterns";
}

TEST(MatchDeathTest, FormsTheCompilerNeverWrites) {
  const char* forms[] = {"x", "c", "[\5a", "*\7ca"};
  for (const char* form : forms) {
    SCOPED_TRACE(form);
    EXPECT_EXIT(search_pattern("abc", form), testing::ExitedWithCode(1),
                "^In match_term: can't happen$");
  }
}

}  // namespace
}  // namespace vexlor
