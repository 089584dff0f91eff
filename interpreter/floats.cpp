#include "interpreter/floats.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace vexlor {

size_t FormatFloat(char* out, double v, int precision, bool upper) {
  // Upper case for every non-finite text, so that it always reads INF or
  // NAN whatever the type's exponent letter.
  if (!std::isfinite(v)) {
    const char* text = std::isnan(v) ? (std::signbit(v) ? "-NAN" : "NAN")
                                     : (v < 0 ? "-INF" : "INF");
    strcpy(out, text);
    return strlen(text);
  }
  int len = snprintf(out, kFloatTextMax, upper ? "%#.*E" : "%#.*e",
                     precision, v);
  // The C library writes at least two exponent digits; the listing has
  // three. Widen "E+dd" to "E+0dd".
  char* e = strchr(out, upper ? 'E' : 'e');
  if (e != nullptr && strlen(e + 2) == 2) {
    memmove(e + 3, e + 2, 3);
    e[2] = '0';
    ++len;
  }
  return static_cast<size_t>(len);
}

size_t ShortestFloat(char* out, double v, int probe_digits, int max_digits,
                     bool upper) {
  size_t len = FormatFloat(out, v, probe_digits, upper);
  if (!std::isfinite(v)) return len;
  // Count the fraction's trailing zeros, from the exponent back towards the
  // decimal point.
  const char* p = out + len;
  while (p > out && p[-1] != 'E' && p[-1] != 'e') --p;
  if (p > out) --p;  // the exponent letter
  int digits = probe_digits;
  while (p > out && p[-1] == '0') {
    if (digits > 0) --digits;
    --p;
  }
  if (digits == 0) digits = 1;
  if (digits > max_digits) digits = max_digits;
  return FormatFloat(out, v, digits, upper);
}

}  // namespace vexlor
