// The listing's floating-point text: fewest fraction digits, at least one,
// and three exponent digits.
#include "interpreter/floats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <random>
#include <string>

namespace vexlor {
namespace {

// The listing's two float texts: a DFLOAT's ("E", up to 15 fraction
// digits) and an SFLOAT's ("e", up to 6).
struct Kind {
  int probe, max;
  bool upper;
};
constexpr Kind kDouble = {16, 15, true};
constexpr Kind kSingle = {7, 6, false};

std::string Text(double v, Kind kind) {
  char text[kFloatTextMax];
  return std::string(text,
                     ShortestFloat(text, v, kind.probe, kind.max, kind.upper));
}

struct Row {
  double v;  // an SFLOAT's value widened, as the listing does
  const char* text;
};

void ExpectTexts(Kind kind, std::initializer_list<Row> rows) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(Text(row.v, kind), row.text);
  }
}

TEST(Floats, DoubleText) {
  ExpectTexts(kDouble, {
      {1.5, "1.5E+000"},
      {0.0, "0.0E+000"},
      {-2.25, "-2.25E+000"},
      {1.0 / 3, "3.333333333333333E-001"},
      {1e100, "1.0E+100"},
      {1e-300, "1.0E-300"},
      {12345.0, "1.2345E+004"},
      {std::numeric_limits<double>::max(), "1.797693134862316E+308"},
      {std::numeric_limits<double>::infinity(), "INF"},
      {-std::numeric_limits<double>::infinity(), "-INF"},
      {std::nan(""), "NAN"},
  });
}

TEST(Floats, SingleText) {
  ExpectTexts(kSingle, {
      {1.5f, "1.5e+000"},
      {0.1f, "1.0e-001"},
      {0.0f, "0.0e+000"},
      {1.0f / 3, "3.333333e-001"},
      {3.99f, "3.99e+000"},
      {1e38f, "1.000000e+038"},  // 9.9999997e+37 rounded at 6 digits
      {std::numeric_limits<float>::infinity(), "INF"},
  });
}

// The C library's "%#.*E" and "%#.*e" with the exponent widened to three
// digits, and the fewest-digits rule done by formatting twice.
std::string Reference(double v, Kind kind) {
  bool upper = kind.upper;
  auto format = [&](int precision) {
    char text[64];
    snprintf(text, sizeof text, upper ? "%#.*E" : "%#.*e", precision, v);
    std::string s = text;
    size_t e = s.find(upper ? 'E' : 'e');
    if (s.size() - e == 4) s.insert(e + 2, "0");
    return s;
  };
  std::string probe_text = format(kind.probe);
  int digits = kind.probe;
  for (size_t i = probe_text.find(upper ? 'E' : 'e'); probe_text[i - 1] == '0';
       --i)
    if (digits > 0) --digits;
  return format(digits == 0 ? 1 : digits > kind.max ? kind.max : digits);
}

TEST(Floats, AgreesWithTheCLibraryOnEveryKindOfValue) {
  std::mt19937_64 random(20261220);
  for (int i = 0; i < 300000; ++i) {
    uint64_t bits = random();
    double v;
    switch (i % 5) {
      case 0: memcpy(&v, &bits, 8); break;                  // any double
      case 1: v = static_cast<int64_t>(bits % 4000001) / 1000.0; break;
      case 2: v = static_cast<int64_t>(bits % 2001) / 1024.0; break;  // ties
      case 4: {  // next to a power of ten or a short decimal: carries, 5s
        double near = std::pow(10.0, static_cast<int>(bits % 61) - 30) *
                      (1 + static_cast<int>((bits >> 8) % 1000) / 1000.0);
        v = std::nextafter(near, (bits >> 20) & 1 ? INFINITY : 0.0);
        if ((bits >> 21) & 1) v = static_cast<float>(v);
        break;
      }
      default: {                                             // any float
        uint32_t b = static_cast<uint32_t>(bits);
        float f;
        memcpy(&f, &b, 4);
        v = f;
      }
    }
    if (!std::isfinite(v)) continue;
    Kind kind = i % 5 == 3 || (i % 5 == 4 && (bits >> 22) & 1) ? kSingle
                                                              : kDouble;
    ASSERT_EQ(Text(v, kind), Reference(v, kind)) << "bits " << bits;
  }
}

}  // namespace
}  // namespace vexlor
