#include "interpreter/html/page.h"

#include <cstdint>
#include <cstring>

#include "interpreter/output.h"

namespace vexlor {
namespace {

constexpr char kBase64[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t kBase64Line = 76;  // characters per line of the bytes block

unsigned char saCarry[3];  // bytes waiting for a whole group of three
size_t nCarry = 0;
size_t nLine = 0;          // characters on the current base64 line

void OutPart(Output& out, std::string_view part) {
  OutBytes(out, part.data(), part.size());
}

// The length of the well-formed UTF-8 sequence at p (of n bytes), 0 if none.
size_t Utf8Length(const unsigned char* p, size_t n) {
  unsigned c = p[0];
  size_t len;
  unsigned lo = 0x80, hi = 0xBF;  // the second byte's range
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (n < len || p[1] < lo || p[1] > hi) return 0;
  for (size_t i = 2; i < len; ++i)
    if (p[i] < 0x80 || p[i] > 0xBF) return 0;
  return len;
}

// Writes one byte as U+0000 to U+00FF: "\u00XX" where needed, else as is
// or as its two-byte UTF-8 form. Returns the characters written to `out`.
size_t JsonByte(unsigned char c, char* out) {
  static const char kHex[] = "0123456789ABCDEF";
  if (c == '"' || c == '\\') {
    out[0] = '\\';
    out[1] = static_cast<char>(c);
    return 2;
  }
  if (c < 0x20 || c == 0x7F || c == '<' || c == '>' || c == '&') {
    memcpy(out, "\\u00", 4);
    out[4] = kHex[c >> 4];
    out[5] = kHex[c & 15];
    return 6;
  }
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  out[0] = static_cast<char>(0xC0 | (c >> 6));
  out[1] = static_cast<char>(0x80 | (c & 0x3F));
  return 2;
}

// The file name as the page's title: HTML text, with the characters that
// could start markup or an entity written as references.
void OutTitle(Output& out, const unsigned char* p, size_t n) {
  for (size_t i = 0; i < n;) {
    size_t len = Utf8Length(p + i, n - i);
    if (len > 0) {
      OutBytes(out, reinterpret_cast<const char*>(p + i), len);
      i += len;
      continue;
    }
    unsigned char c = p[i++];
    switch (c) {
      case '&': OutText(out, "&amp;"); break;
      case '<': OutText(out, "&lt;"); break;
      case '>': OutText(out, "&gt;"); break;
      case '"': OutText(out, "&quot;"); break;
      case '\'': OutText(out, "&#39;"); break;
      default: {
        char two[2];
        if (c < 0x20 || c == 0x7F) {
          OutChar(out, '?');
        } else if (c < 0x80) {
          OutChar(out, static_cast<char>(c));
        } else {
          two[0] = static_cast<char>(0xC0 | (c >> 6));
          two[1] = static_cast<char>(0x80 | (c & 0x3F));
          OutBytes(out, two, 2);
        }
      }
    }
  }
}

void OutBase64Group(Output& out, const unsigned char* g, size_t n) {
  char group[4];
  uint32_t bits = uint32_t{g[0]} << 16;
  if (n > 1) bits |= uint32_t{g[1]} << 8;
  if (n > 2) bits |= g[2];
  for (int k = 0; k < 4; ++k)
    group[k] = static_cast<size_t>(k) <= n ? kBase64[(bits >> (18 - 6 * k)) & 63] : '=';
  OutBytes(out, group, 4);
  nLine += 4;
  if (nLine >= kBase64Line) {
    OutChar(out, '\n');
    nLine = 0;
  }
}

}  // namespace

void PageJsonText(Output& out, const unsigned char* text, size_t n, bool bUtf8) {
  char buf[512];
  size_t used = 0;
  for (size_t i = 0; i < n;) {
    if (used > sizeof buf - 8) {
      OutBytes(out, buf, used);
      used = 0;
    }
    size_t len = bUtf8 && text[i] >= 0x80 ? Utf8Length(text + i, n - i) : 0;
    if (len > 0) {
      memcpy(buf + used, text + i, len);
      used += len;
      i += len;
    } else {
      used += JsonByte(text[i++], buf + used);
    }
  }
  OutBytes(out, buf, used);
}

void PageJsonText(Output& out, const char* text, bool bUtf8) {
  PageJsonText(out, reinterpret_cast<const unsigned char*>(text), strlen(text), bUtf8);
}

void PageBegin(Output& out, const char* sName) {
  nCarry = 0;
  nLine = 0;
  OutPart(out, kPageParts[0]);
  OutTitle(out, reinterpret_cast<const unsigned char*>(sName), strlen(sName));
  OutPart(out, kPageParts[1]);
}

void PageModelDone(Output& out) { OutPart(out, kPageParts[2]); }

void PageBytes(Output& out, const unsigned char* bytes, size_t n) {
  size_t i = 0;
  while (nCarry > 0 && nCarry < 3 && i < n) saCarry[nCarry++] = bytes[i++];
  if (nCarry == 3) {
    OutBase64Group(out, saCarry, 3);
    nCarry = 0;
  }
  for (; i + 3 <= n; i += 3) OutBase64Group(out, bytes + i, 3);
  while (i < n) saCarry[nCarry++] = bytes[i++];
}

void PageEnd(Output& out) {
  if (nCarry > 0) OutBase64Group(out, saCarry, nCarry);
  nCarry = 0;
  OutPart(out, kPageParts[3]);
}

}  // namespace vexlor
