// Floating-point text of the listing: as few fraction digits as the value
// needs, and an exponent of three digits (1.5E+000, 1.0e-001).
#ifndef VEXLOR_INTERPRETER_FLOATS_H_
#define VEXLOR_INTERPRETER_FLOATS_H_

#include <cstddef>

namespace vexlor {

/// Longest text FormatFloat writes, terminator included.
constexpr size_t kFloatTextMax = 40;

/// "%#.*E" (or "%#.*e" when !upper) of `v` with `precision` fraction digits
/// and at least three exponent digits; non-finite values as INF, -INF, NAN.
/// Returns the length written to `out` (kFloatTextMax bytes).
size_t FormatFloat(char* out, double v, int precision, bool upper);

/// The listing's text for a value: its shortest form with at most
/// `max_digits` fraction digits, found from a first formatting with
/// `probe_digits`. Returns the length.
size_t ShortestFloat(char* out, double v, int probe_digits, int max_digits,
                     bool upper);

}  // namespace vexlor

#endif  // VEXLOR_INTERPRETER_FLOATS_H_
