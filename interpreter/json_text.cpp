#include "interpreter/json_text.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "interpreter/digits.h"

namespace vexlor {
namespace {

struct Escaped {
  unsigned char len;
  char text[kJsonByteMax];
};

constexpr Escaped EscapeOf(unsigned b) {
  constexpr char kHex[] = "0123456789ABCDEF";
  Escaped e{};
  if (b == '"' || b == '\\') {
    e.len = 2;
    e.text[0] = '\\';
    e.text[1] = static_cast<char>(b);
  } else if (b < 0x20 || (b >= 0x7F && b < 0xA0)) {
    e.len = 6;
    const char u[] = {'\\', 'u', '0', '0', kHex[b >> 4], kHex[b & 15]};
    for (int i = 0; i < 6; ++i) e.text[i] = u[i];
  } else if (b < 0x80) {
    e.len = 1;
    e.text[0] = static_cast<char>(b);
  } else {
    e.len = 2;
    e.text[0] = static_cast<char>(0xC0 | (b >> 6));
    e.text[1] = static_cast<char>(0x80 | (b & 0x3F));
  }
  return e;
}

struct EscapeTable {
  Escaped of[256];
  constexpr EscapeTable() : of() {
    for (unsigned b = 0; b < 256; ++b) of[b] = EscapeOf(b);
  }
};

// Built at compile time: the text of a listed string is copied byte by
// byte from here, with no decisions in the loop.
constexpr EscapeTable kEscape;

// The length of the well-formed UTF-8 sequence at `p` (1 to 4), or 0 when
// the byte there does not start one: no overlong forms, no surrogates,
// nothing above U+10FFFF.
size_t Utf8Length(const unsigned char* p) {
  auto cont = [&](int i) { return (p[i] & 0xC0) == 0x80; };
  unsigned b = p[0];
  if (b >= 0xC2 && b <= 0xDF) return cont(1) ? 2 : 0;
  if (b >= 0xE0 && b <= 0xEF) {
    if (!cont(1) || !cont(2)) return 0;
    if (b == 0xE0 && p[1] < 0xA0) return 0;   // overlong
    if (b == 0xED && p[1] >= 0xA0) return 0;  // surrogate
    return 3;
  }
  if (b >= 0xF0 && b <= 0xF4) {
    if (!cont(1) || !cont(2) || !cont(3)) return 0;
    if (b == 0xF0 && p[1] < 0x90) return 0;   // overlong
    if (b == 0xF4 && p[1] >= 0x90) return 0;  // above U+10FFFF
    return 4;
  }
  return 0;
}

}  // namespace

size_t JsonTextByte(char* out, unsigned char byte) {
  const Escaped& e = kEscape.of[byte];
  memcpy(out, e.text, kJsonByteMax);  // fixed size: one move, not a loop
  return e.len;
}

size_t JsonText(char* out, const unsigned char* bytes, size_t n) {
  char* p = out;
  for (size_t i = 0; i < n; ++i) {
    const Escaped& e = kEscape.of[bytes[i]];
    memcpy(p, e.text, e.len);
    p += e.len;
  }
  return static_cast<size_t>(p - out);
}

size_t JsonName(char* out, size_t room, const char* name) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(name);
  size_t k = 0;
  while (*p != 0) {
    size_t n = *p >= 0x80 ? Utf8Length(p) : 0;
    // Characters that end a line for some readers are written as escapes:
    // U+0080 to U+009F (NEL among them) as the bytes 0x80 to 0x9F are, and
    // the line and paragraph separators.
    if (n == 2 && p[0] == 0xC2 && p[1] < 0xA0) {
      if (k + 6 > room) break;
      memcpy(out + k, kEscape.of[p[1]].text, 6);
      k += 6;
      p += 2;
      continue;
    }
    if (n == 3 && p[0] == 0xE2 && p[1] == 0x80 && (p[2] == 0xA8 || p[2] == 0xA9)) {
      if (k + 6 > room) break;
      memcpy(out + k, p[2] == 0xA8 ? "\\u2028" : "\\u2029", 6);
      k += 6;
      p += 3;
      continue;
    }
    if (n > 0) {
      if (k + n > room) break;
      memcpy(out + k, p, n);
      p += n;
      k += n;
      continue;
    }
    const Escaped& e = kEscape.of[*p];
    if (k + e.len > room) break;
    memcpy(out + k, e.text, e.len);
    k += e.len;
    ++p;
  }
  return k;
}

char* JsonDigitsBack(char* end, uint64_t m) {
  // Two digits per division.
  while (m >= 0x100000000u) {
    end -= 2;
    Put2(end, static_cast<uint32_t>(m % 100));
    m /= 100;
  }
  uint32_t v = static_cast<uint32_t>(m);
  while (v >= 100) {
    end -= 2;
    Put2(end, v % 100);
    v /= 100;
  }
  if (v >= 10) {
    end -= 2;
    Put2(end, v);
  } else {
    *--end = static_cast<char>('0' + v);
  }
  return end;
}

size_t JsonUnsigned(char* out, uint64_t value) {
  char tmp[20];
  char* q = JsonDigitsBack(tmp + sizeof tmp, value);
  size_t n = static_cast<size_t>(tmp + sizeof tmp - q);
  memcpy(out, q, n);
  return n;
}

size_t JsonSigned(char* out, int64_t value) {
  if (value >= 0) return JsonUnsigned(out, static_cast<uint64_t>(value));
  out[0] = '-';
  return 1 + JsonUnsigned(out + 1, 0 - static_cast<uint64_t>(value));
}

size_t JsonFloat(char* out, double value, bool single) {
  if (!std::isfinite(value)) {
    const char* text = std::isnan(value) ? "\"NaN\""
                       : value < 0      ? "\"-Infinity\""
                                        : "\"Infinity\"";
    size_t n = strlen(text);
    memcpy(out, text, n);
    return n;
  }
  // "-0" reads back as the integer 0 in most parsers; "-0.0" keeps the sign.
  if (value == 0 && std::signbit(value)) {
    memcpy(out, "-0.0", 4);
    return 4;
  }
  // A single-precision value in its own shortest form: 0.1, not the
  // 0.10000000149011612 of the same value read as a double.
  char* end = single ? std::to_chars(out, out + kJsonNumberMax,
                                     static_cast<float>(value)).ptr
                     : std::to_chars(out, out + kJsonNumberMax, value).ptr;
  return static_cast<size_t>(end - out);
}

}  // namespace vexlor
