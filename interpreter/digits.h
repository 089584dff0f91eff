// Decimal digits two at a time: the listings write millions of numbers, and
// one table lookup per pair halves the divisions.
#ifndef VEXLOR_INTERPRETER_DIGITS_H_
#define VEXLOR_INTERPRETER_DIGITS_H_

#include <cstdint>
#include <cstring>

namespace vexlor {

inline constexpr char kDigitPairs[] =
    "0001020304050607080910111213141516171819"
    "2021222324252627282930313233343536373839"
    "4041424344454647484950515253545556575859"
    "6061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

/// The two digits of x (below 100) at p.
inline void Put2(char* p, uint32_t x) { memcpy(p, kDigitPairs + 2 * x, 2); }

}  // namespace vexlor

#endif  // VEXLOR_INTERPRETER_DIGITS_H_
