#include "interpreter/decode.h"

namespace vexlor {

namespace {

bool IsTextEnd(unsigned char c) { return c == ' ' || c == 0; }

// Digits of `base` (8 or 10) after leading blanks and zeros, up to a blank,
// a zero byte or the end of the field.
TextNumber ReadDigits(const unsigned char* p, uint32_t n, unsigned base) {
  TextNumber t{false, false, 0};
  uint32_t i = 0;
  while (i < n && p[i] == ' ') ++i;
  bool bDigits = false, bOver = false;
  for (; i < n && !IsTextEnd(p[i]); ++i) {
    unsigned d = static_cast<unsigned>(p[i]) - '0';
    if (d >= base) return t;
    bDigits = true;
    if (t.uBits > (UINT64_MAX - d) / base) bOver = true;
    t.uBits = t.uBits * base + d;
  }
  t.bValue = bDigits && !bOver;
  if (!t.bValue) t.uBits = 0;
  return t;
}

// Tar's base-256 form: the bytes most significant first, the first byte's
// top bit the mark (0x80 positive, 0xFF negative, two's complement).
TextNumber ReadBase256(const unsigned char* p, uint32_t n) {
  TextNumber t{false, p[0] == 0xFF, 0};
  uint64_t v = t.bNegative ? UINT64_MAX : 0;
  for (uint32_t i = 1; i < n; ++i) {
    // A byte about to be shifted out must be nothing but sign.
    if ((v >> 56) != (t.bNegative ? 0xFFu : 0u)) return t;
    v = (v << 8) | p[i];
  }
  // A negative value must stay negative in 64 bits.
  if (t.bNegative && (v >> 63) == 0) return t;
  t.bValue = true;
  t.uBits = v;
  return t;
}

}  // namespace

TextNumber ReadOctalText(const unsigned char* p, uint32_t n) {
  if (n > 0 && (p[0] == 0x80 || p[0] == 0xFF)) return ReadBase256(p, n);
  return ReadDigits(p, n, 8);
}

TextNumber ReadDecimalText(const unsigned char* p, uint32_t n) {
  return ReadDigits(p, n, 10);
}

VarStatus VarStep(VarNumber& v, VarForm form, uint8_t b) {
  if (v.nBytes == kVarMaxBytes) return VAR_TOO_LONG;
  uint64_t group = b & 0x7Fu;
  unsigned shift = 7 * v.nBytes;
  ++v.nBytes;
  bool bMore = (b & 0x80) != 0;
  // A 10th byte that is not the last needs an 11th.
  if (bMore && v.nBytes == kVarMaxBytes) return VAR_TOO_LONG;
  switch (form) {
    case VAR_VLQ:
      if (v.uBits >> 57) return VAR_TOO_BIG;
      v.uBits = (v.uBits << 7) | group;
      break;
    case VAR_LEB128:
      // The 10th group holds bit 63 alone.
      if (shift == 63 && group > 1) return VAR_TOO_BIG;
      v.uBits |= group << shift;
      break;
    case VAR_SLEB128:
      // The 10th group holds bit 63 and its sign extension: all clear or
      // all set.
      if (shift == 63 && group != 0 && group != 0x7F) return VAR_TOO_BIG;
      v.uBits |= group << shift;
      if (!bMore && (group & 0x40) && shift + 7 < 64)
        v.uBits |= UINT64_MAX << (shift + 7);
      break;
  }
  return bMore ? VAR_MORE : VAR_DONE;
}

DecodedChar Utf8Char(const unsigned char* p, size_t n) {
  const DecodedChar bad{0, 1, false};
  unsigned b = p[0];
  if (b < 0x80) return {b, 1, true};
  size_t len;
  uint32_t cp, min;
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2, cp = b & 0x1F, min = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3, cp = b & 0x0F, min = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4, cp = b & 0x07, min = 0x10000;
  } else {
    return bad;
  }
  if (n < len) return bad;
  for (size_t i = 1; i < len; ++i) {
    if ((p[i] & 0xC0) != 0x80) return bad;
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return bad;
  return {cp, static_cast<uint8_t>(len), true};
}

DecodedChar Utf16Char(const unsigned char* p, size_t n, bool bBigEndian) {
  if (n < 2) return {0, 1, false};
  auto unit = [&](size_t i) -> uint32_t {
    return bBigEndian ? (uint32_t{p[i]} << 8) | p[i + 1]
                      : (uint32_t{p[i + 1]} << 8) | p[i];
  };
  uint32_t u = unit(0);
  if (u < 0xD800 || u > 0xDFFF) return {u, 2, true};
  if (u <= 0xDBFF && n >= 4) {
    uint32_t low = unit(2);
    if (low >= 0xDC00 && low <= 0xDFFF)
      return {0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00), 4, true};
  }
  return {0, 2, false};
}

size_t WholeChars(const unsigned char* p, size_t n, bool bUtf16,
                  bool bBigEndian) {
  if (bUtf16) {
    size_t whole = n & ~size_t{1};
    if (whole >= 2) {
      const unsigned char* last = p + whole - 2;
      uint32_t u = bBigEndian ? (uint32_t{last[0]} << 8) | last[1]
                              : (uint32_t{last[1]} << 8) | last[0];
      // A high surrogate may be the first half of a pair; it need not be
      // when the unit before it is a high surrogate too, but holding it
      // back is harmless either way.
      if (u >= 0xD800 && u <= 0xDBFF) whole -= 2;
    }
    return whole;
  }
  // A sequence still open at the end: its lead byte within the last three,
  // with only continuation bytes after it, fewer than it needs.
  for (size_t back = 1; back <= 3 && back <= n; ++back) {
    unsigned b = p[n - back];
    if ((b & 0xC0) == 0x80) continue;
    size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    return need > back && b >= 0xC2 && b <= 0xF4 ? n - back : n;
  }
  return n;
}

size_t Utf8Encode(char* out, uint32_t cp) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

size_t ShowChar(char* out, DecodedChar c, const unsigned char* raw) {
  static const char kDigits[] = "0123456789ABCDEF";
  size_t k = 0;
  auto hex = [&](char lead, unsigned byte) {
    out[k++] = '\\';
    out[k++] = lead;
    out[k++] = kDigits[byte >> 4];
    out[k++] = kDigits[byte & 15];
  };
  if (!c.bValid) {
    for (uint8_t i = 0; i < c.nBytes; ++i) hex('x', raw[i]);
    return k;
  }
  if (c.cp == '\\' || c.cp == '"') {
    out[k++] = '\\';
    out[k++] = static_cast<char>(c.cp);
    return k;
  }
  if (c.cp < 0x20 || c.cp == 0x7F) {
    hex('x', c.cp);
    return k;
  }
  if (c.cp >= 0x80 && c.cp <= 0x9F) {
    out[k++] = '\\';
    out[k++] = 'u';
    out[k++] = '0';
    out[k++] = '0';
    out[k++] = kDigits[c.cp >> 4];
    out[k++] = kDigits[c.cp & 15];
    return k;
  }
  return Utf8Encode(out, c.cp);
}

}  // namespace vexlor
