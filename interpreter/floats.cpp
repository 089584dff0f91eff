#include "interpreter/floats.h"

#include <charconv>
#include <cmath>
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
  // The text of "%#.*e": std::to_chars rounds exactly as printf does, at a
  // fraction of its cost, and a precision of 1 or more always has the point.
  char* end = std::to_chars(out, out + kFloatTextMax - 2, v,
                            std::chars_format::scientific, precision)
                  .ptr;
  // The text ends in e+dd or e+ddd; the listing has three exponent digits.
  char* e = end[-4] == 'e' ? end - 4 : end - 5;
  if (upper) *e = 'E';
  if (end - e == 4) {
    memmove(e + 3, e + 2, 2);
    e[2] = '0';
    ++end;
  }
  *end = '\0';
  return static_cast<size_t>(end - out);
}

namespace {

// The probe text with its last fraction digit dropped and rounded in, when
// that gives what formatting with one digit less would: the probe's own
// rounding moved the value by at most a tenth of the new last place, so
// only a dropped 5 leaves the direction open, and a carry into the leading
// digit would move the exponent. False in those cases (out unchanged).
bool DropLastDigit(char* out, size_t* len, char* exp) {
  char* last = exp - 1;
  if (*last == '5') return false;
  if (*last > '5') {
    size_t i = static_cast<size_t>(last - out);  // the digit that takes the carry
    while (i > 0 && (out[i - 1] == '9' || out[i - 1] == '.')) --i;
    if (i == 0 || out[i - 1] == '-') return false;
    ++out[i - 1];
    for (char* q = out + i; q < last; ++q)
      if (*q == '9') *q = '0';
  }
  size_t tail = static_cast<size_t>(out + *len - exp);
  memmove(last, exp, tail + 1);
  --*len;
  return true;
}

}  // namespace

size_t ShortestFloat(char* out, double v, int probe_digits, int max_digits,
                     bool upper) {
  size_t len = FormatFloat(out, v, probe_digits, upper);
  if (!std::isfinite(v)) return len;
  // Count the fraction's trailing zeros, from the exponent back towards the
  // decimal point.
  char* exp = out + len;
  while (exp[-1] != 'E' && exp[-1] != 'e') --exp;
  --exp;  // the exponent letter
  int digits = probe_digits;
  for (const char* p = exp; p[-1] == '0'; --p)
    if (digits > 0) --digits;
  if (digits == 0) digits = 1;
  if (digits > max_digits) {
    if (digits == max_digits + 1 && DropLastDigit(out, &len, exp)) return len;
    return FormatFloat(out, v, max_digits, upper);
  }
  // The value lies within half a unit of the probe's last place of a number
  // with only `digits` places, far from any point where rounding to
  // `digits` places could go another way: cutting the zeros gives the text
  // a second formatting would.
  char* keep = exp - (probe_digits - digits);
  size_t tail = static_cast<size_t>(out + len - exp);
  memmove(keep, exp, tail + 1);
  return len - static_cast<size_t>(exp - keep);
}

}  // namespace vexlor
