// A value's shown text: what the listings show of a field's value, made in
// one place from the type table's display columns (format/rule_format.h:
// the shown form and its digits). The text listing writes it on the value
// line; the JSON listing writes it as "shown". Each type's formatting is
// compiled from its row, so the widths are constants and the commonest
// types stay a few instructions.
#ifndef VEXLOR_INTERPRETER_SHOWN_H_
#define VEXLOR_INTERPRETER_SHOWN_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "format/rule_format.h"
#include "interpreter/digits.h"
#include "interpreter/entry.h"
#include "interpreter/floats.h"

namespace vexlor {

/// Room ShownText needs at its destination.
constexpr size_t kShownMax = kFloatTextMax;

namespace shown_detail {

// m / 100 and m / 10000 for m below 1,000,000, by multiplication: the
// compiler may otherwise divide where it takes the code for cold.
inline uint32_t Div100(uint32_t m) {
  return static_cast<uint32_t>((uint64_t{m} * 42949673u) >> 32);
}
inline uint32_t Div10000(uint32_t m) {
  return static_cast<uint32_t>((uint64_t{m} * 429497u) >> 32);
}

/// "%d" with at least `digits` digits (at most 10) into p; the length. The
/// widths the listing uses (1 for TINY, 4 for SHORT, 6 for LONG) take a
/// shortcut without branches on the sign or the number of digits, which
/// random data would mispredict; p has room for 12 bytes whatever the
/// length. Always inlined: each caller gives `digits` as a constant.
[[gnu::always_inline]] inline size_t FormatDecimal(char* p, int32_t value,
                                                   int digits) {
  uint32_t m = value < 0 ? 0u - static_cast<uint32_t>(value)
                         : static_cast<uint32_t>(value);
  size_t k = static_cast<uint32_t>(value) >> 31;
  p[0] = '-';
  if (digits == 4 && m < 100000) {
    uint32_t hi = Div10000(m), lo = m - 10000 * hi;
    uint32_t mid = Div100(lo);
    p[k] = static_cast<char>('0' + hi);
    k += hi != 0;
    Put2(p + k, mid);
    Put2(p + k + 2, lo - 100 * mid);
    return k + 4;
  }
  if (digits == 1 && m < 1000) {
    // Three digits; the copy takes three bytes from the first significant
    // one, so the array reaches two bytes past them.
    char t[5] = {};
    uint32_t hi = Div100(m);
    t[0] = static_cast<char>('0' + hi);
    Put2(t + 1, m - 100 * hi);
    size_t skip = (m < 100) + (m < 10);
    memcpy(p + k, t + skip, 3);
    return k + 3 - skip;
  }
  if (digits == 6 && m < 1000000) {
    uint32_t hi = Div10000(m), lo = m - 10000 * hi, mid = Div100(lo);
    Put2(p + k, hi);
    Put2(p + k + 2, mid);
    Put2(p + k + 4, lo - 100 * mid);
    return k + 6;
  }
  char tmp[10];
  char* end = tmp + sizeof tmp;
  char* q = end;
  while (m >= 100) {
    q -= 2;
    Put2(q, m % 100);
    m /= 100;
  }
  if (m >= 10) {
    q -= 2;
    Put2(q, m);
  } else {
    *--q = static_cast<char>('0' + m);
  }
  for (int len = static_cast<int>(end - q); len < digits; ++len) p[k++] = '0';
  memcpy(p + k, q, static_cast<size_t>(end - q));
  return k + static_cast<size_t>(end - q);
}

/// "%.0*llu" of a magnitude, after a minus sign when `negative`, into p;
/// the length (at most 21).
size_t FormatDecimal64(char* p, bool negative, uint64_t m, int digits);

/// Two upper-case hexadecimal digits per byte.
struct HexPairs {
  char text[512];
  constexpr HexPairs() : text() {
    const char* digits = "0123456789ABCDEF";
    for (int i = 0; i < 256; ++i) {
      text[2 * i] = digits[i >> 4];
      text[2 * i + 1] = digits[i & 15];
    }
  }
};
inline constexpr HexPairs kHexPairs;

/// "0x" and `digits` (2, 4, 8 or 16) upper-case hexadecimal digits into p;
/// the length.
inline size_t FormatHex(char* p, uint64_t value, int digits) {
  p[0] = '0';
  p[1] = 'x';
  for (int i = digits; i > 0; i -= 2) {
    memcpy(p + i, kHexPairs.text + 2 * (value & 0xFF), 2);
    value >>= 8;
  }
  return static_cast<size_t>(digits) + 2;
}

// The value's C type for a row: its size and number kind.
template <uint8_t kSize, bool kSigned>
using IntOf = std::conditional_t<
    kSize == 1, std::conditional_t<kSigned, int8_t, uint8_t>,
    std::conditional_t<
        kSize == 2, std::conditional_t<kSigned, int16_t, uint16_t>,
        std::conditional_t<kSize == 4, std::conditional_t<kSigned, int32_t, uint32_t>,
                           std::conditional_t<kSigned, int64_t, uint64_t>>>>;

/// The row of type kCode, of either version's table.
template <uint16_t kCode>
inline constexpr TypeInfo kRowOf = TypeInfoIn(kCode, kFormatVersion1);

/// The shown text of an entry of type kCode, from the type's row.
template <uint16_t kCode>
[[gnu::always_inline]] inline size_t ShownOf(char* p, const Entry& e) {
  constexpr TypeInfo t = kRowOf<kCode>;
  constexpr bool kSigned = t.number == NUM_SIGNED || t.number == NUM_QUAD;
  if constexpr (t.number == NUM_EXACT) {
    // An exact value (LET): its 8 bytes, then whether it is below zero.
    uint64_t x = ValueAs<uint64_t>(e);
    bool bNegative = e.pValue[8] != 0;
    return FormatDecimal64(p, bNegative, bNegative ? 0 - x : x, t.digits);
  } else if constexpr (t.shown == SHOWN_DECIMAL || t.shown == SHOWN_CHAR) {
    using T = IntOf<t.size, kSigned>;
    T x = ValueAs<T>(e);
    if constexpr (t.number == NUM_SIGNED) {
      return FormatDecimal(p, x, t.digits);
    } else if constexpr (kSigned) {
      uint64_t m = x < 0 ? 0 - static_cast<uint64_t>(x) : static_cast<uint64_t>(x);
      return FormatDecimal64(p, x < 0, m, t.digits);
    } else {
      return FormatDecimal64(p, false, x, t.digits);
    }
  } else if constexpr (t.shown == SHOWN_HEX) {
    return FormatHex(p, ValueAs<IntOf<t.size, false>>(e), t.digits);
  } else if constexpr (t.shown == SHOWN_FLOAT || t.shown == SHOWN_FLOAT_UPPER) {
    using T = std::conditional_t<t.size == 4, float, double>;
    return ShortestFloat(p, ValueAs<T>(e), t.digits + 1, t.digits,
                         t.shown == SHOWN_FLOAT_UPPER);
  } else {
    // Blocks, control rules, seeks: no value. A HEX dump, an ASCIIZ text,
    // a code's text and a UTF text are shown by the listings as their
    // bytes (the Entry's pValue or pText).
    (void)p;
    (void)e;
    return 0;
  }
}

/// The types whose shown text is made out of line (ShownNewerText, these
/// and all of version 1), so that the first types' stays small enough to be
/// inlined where it is written.
constexpr bool IsNewerType(uint16_t code) { return code >= TYPE_UTINY; }

}  // namespace shown_detail

/// ShownText for the types from UTINY on.
size_t ShownNewerText(char* p, const Entry& e);

/// The shown text of a field's value into p (kShownMax bytes); the length.
/// Empty for an entry that has no value of its own to show (not a field,
/// or a HEX line or an ASCIIZ text, shown as their bytes). Always inlined
/// where a line is written, as the formatting of one type was before.
[[gnu::always_inline]] inline size_t ShownText(char* p, const Entry& e) {
  using namespace shown_detail;
  switch (static_cast<RuleTypeCode>(e.wType)) {
#define VEXLOR_SHOWN_CASE(code, name, ...)                        \
  case TYPE_##name:                                               \
    if constexpr (IsNewerType(code)) return ShownNewerText(p, e); \
    else return ShownOf<code>(p, e);
    VEXLOR_RULE_TYPES(VEXLOR_SHOWN_CASE)
  }
  // A bit field's small value in line: a flag of one bit costs no more
  // than a TINY.
  if (e.wType == TYPE_BITS && ValueAs<uint64_t>(e) < 1000)
    return FormatDecimal(p, static_cast<int32_t>(ValueAs<uint64_t>(e)), 1);
  switch (static_cast<RuleTypeCodeV1>(e.wType)) {
    VEXLOR_RULE_TYPES_V1(VEXLOR_SHOWN_CASE)
#undef VEXLOR_SHOWN_CASE
  }
  // A code that is no type: the walk lists no such field.
  return 0;
}

}  // namespace vexlor

#endif  // VEXLOR_INTERPRETER_SHOWN_H_
