// The listing's floating-point text: fewest fraction digits, at least one,
// and three exponent digits.
#include "interpreter/floats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace vexlor {
namespace {

std::string Double(double v) {
  char text[kFloatTextMax];
  return std::string(text, ShortestFloat(text, v, 16, 15, true));
}

std::string Single(float v) {
  char text[kFloatTextMax];
  return std::string(text, ShortestFloat(text, v, 7, 6, false));
}

TEST(Floats, DoubleText) {
  struct {
    double v;
    const char* text;
  } rows[] = {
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
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(Double(row.v), row.text);
  }
}

TEST(Floats, SingleText) {
  struct {
    float v;
    const char* text;
  } rows[] = {
      {1.5f, "1.5e+000"},
      {0.1f, "1.0e-001"},
      {0.0f, "0.0e+000"},
      {1.0f / 3, "3.333333e-001"},
      {3.99f, "3.99e+000"},
      {1e38f, "1.000000e+038"},  // 9.9999997e+37 rounded at 6 digits
      {std::numeric_limits<float>::infinity(), "INF"},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(Single(row.v), row.text);
  }
}

}  // namespace
}  // namespace vexlor
