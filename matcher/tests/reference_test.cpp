// The matcher against a reference that applies the matching rules literally:
// every "A followed by R" it needs is built as a new pattern string, as the
// rules are written. Random patterns and texts over a small alphabet, run
// through both, must give the same first match.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "matcher/matcher.h"

namespace vexlor {
namespace {

struct Reference {
  std::string text;
  std::size_t start;  // where the attempt began

  // Just past the "e" that closes the alternative starting at i.
  static std::size_t Scan(const std::string& p, std::size_t i) {
    for (int open = 1; open > 0;) {
      char op = p[i];
      if (op == 'c') {
        i += 2;
      } else if (std::strchr("[]*+?", op) != nullptr) {
        i += 2 + static_cast<unsigned char>(p[i + 1]);
      } else {
        i += 1;
      }
      if (op == '|' || op == '(') ++open;
      if (op == 'e') --open;
    }
    return i;
  }

  long Repeat(std::size_t t, const std::string& x, const std::string& r,
              bool plus) {
    long u = Term(t, x);
    if (u < 0) return plus ? -1 : Term(t, r);
    if (static_cast<std::size_t>(u) == t) return Term(t, r);
    long e = Repeat(u, x, r, plus);
    return e >= 0 ? e : Term(u, r);
  }

  long Term(std::size_t t, const std::string& p) {
    if (p.empty()) return -1;
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < p.size();) {
      char op = p[i];
      std::size_t len =
          i + 1 < p.size() ? static_cast<unsigned char>(p[i + 1]) : 0;
      switch (op) {
        case 'c':
          if (t == n || text[t] != p[i + 1]) return -1;
          ++t, i += 2;
          break;
        case '.':
          if (t == n) return -1;
          ++t, ++i;
          break;
        case '$':
          if (t != n) return -1;
          ++i;
          break;
        case '^':
          if (start != 0) return -1;
          ++i;
          break;
        case '[':
        case ']':
          if (t == n ||
              (p.substr(i + 2, len).find(text[t]) != std::string::npos) !=
                  (op == '['))
            return -1;
          ++t, i += 2 + len;
          break;
        case 'e':
        case '(': ++i; break;
        case '|': {
          std::size_t b = Scan(p, i + 1), r = Scan(p, b);
          std::string rest = p.substr(r);
          long a = Term(t, p.substr(i + 1, b - i - 1) + rest);
          if (a == static_cast<long>(n)) return a;
          return std::max(a, Term(t, p.substr(b, r - b) + rest));
        }
        case '?': {
          std::string x = p.substr(i + 2, len), r = p.substr(i + 2 + len);
          long e = Term(t, x + r);
          return e >= 0 ? e : Term(t, r);
        }
        default:  // "*" and "+"
          return Repeat(t, p.substr(i + 2, len), p.substr(i + 2 + len),
                        op == '+');
      }
    }
    return static_cast<long>(t);
  }
};

// A valid pattern of a few terms over a and b, groups nested up to `depth`.
std::string RandomPattern(std::mt19937& rng, int depth) {
  auto pick = [&](int n) { return static_cast<int>(rng() % n); };
  std::string out;
  int alternatives = 1 + pick(3);
  for (int a = 0; a < alternatives; ++a) {
    if (a > 0) out += '|';
    if (pick(6) == 0) out += '^';
    int terms = 1 + pick(3);
    for (int k = 0; k < terms; ++k) {
      static const char* atoms[] = {"a", "b", ".", "$", "[ab]", "[^a]", "\\b"};
      if (depth > 0 && pick(3) == 0) {
        out += "(" + RandomPattern(rng, depth - 1) + ")";
      } else {
        out += atoms[pick(7)];
      }
      out += std::string("  *+?").substr(pick(5), 1);
      if (out.back() == ' ') out.pop_back();
    }
  }
  return out;
}

TEST(MatchReference, RandomPatternsAndTexts) {
  std::mt19937 rng(20261220);
  char form[kPatternSize];
  int compared = 0;
  for (int round = 0; round < 4000; ++round) {
    std::string pattern;
    if (round % 2 == 0) {
      pattern = RandomPattern(rng, 2);
    } else {  // any string of the syntax's characters; most are not valid
      const char chars[] = "ab()|*+?^$.[]-\\";
      for (int k = rng() % 10; k > 0; --k) pattern += chars[rng() % 15];
    }
    if (compile_pattern(pattern, form) == nullptr) continue;
    for (int sample = 0; sample < 8; ++sample) {
      std::string text;
      for (int k = rng() % 8; k > 0; --k) text += "ab"[rng() % 2];
      long start = -1, end = -1;
      for (std::size_t p = 0; p < text.size() && end < 0; ++p) {
        Reference ref{text, p};
        end = ref.Term(p, form);
        start = static_cast<long>(p);
      }
      SCOPED_TRACE("pattern \"" + pattern + "\" on \"" + text + "\"");
      std::optional<std::size_t> at = search_pattern(text, form);
      ASSERT_EQ(at.has_value(), end >= 0);
      if (at) {
        ASSERT_EQ(static_cast<long>(*at), start);
        ASSERT_EQ(static_cast<long>(match_length()), end - start);
      }
      ++compared;
    }
  }
  EXPECT_GT(compared, 10000);
}

}  // namespace
}  // namespace vexlor
