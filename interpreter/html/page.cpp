/*
 * Writes the page front to back around its fixed parts: PageBegin, then the model from elsewhere,
 * PageModelDone, PageBytes as often as needed, and PageEnd. The title goes out as escaped UTF-8
 * and the bytes as base64 in groups of three. The caller's PageBase64 carries leftover bytes and
 * line counts from one call to the next.
 */
#include "interpreter/html/page.h"

#include <cstdint>
#include <cstring>

#include "interpreter/output.h"

namespace vexlor {
namespace {

constexpr char kBase64[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t kBase64Line = 76;  // characters per line of the bytes block

void OutPart(Output& out, std::string_view part) {
  OutBytes(out, part.data(), part.size());
}

// The length of the well-formed UTF-8 sequence at p (of n bytes), 0 if none.
size_t Utf8Length(const unsigned char* p, size_t n) {
  // Needs n >= 1. ASCII gives 0 too, which is how OutTitle gets to escape it.
  unsigned c = p[0];
  size_t len;
  unsigned lo = 0x80, hi = 0xBF;  // the second byte's range
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    // Raising the low bound for E0 and F0 rejects overlong forms; F4 stops at U+10FFFF.
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  // The length test comes first, so a sequence cut off at the end is not read past n.
  if (n < len || p[1] < lo || p[1] > hi) return 0;
  for (size_t i = 2; i < len; ++i)
    if (p[i] < 0x80 || p[i] > 0xBF) return 0;
  return len;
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
          // A stray high byte is taken as the code point of the same number: E9 becomes C3 A9.
          two[0] = static_cast<char>(0xC0 | (c >> 6));
          two[1] = static_cast<char>(0x80 | (c & 0x3F));
          OutBytes(out, two, 2);
        }
      }
    }
  }
}

void OutBase64Group(Output& out, PageBase64& b, const unsigned char* g, size_t n) {
  // The break waits for the next group, so bytes that end exactly at a piece's end leave no empty
  // piece after them.
  if (b.nLines == kPageChunkLines) {
    OutPart(out, b.sBreak);
    b.nLines = 0;
  }
  char out4[4];
  uint32_t bits = uint32_t{g[0]} << 16;
  if (n > 1) bits |= uint32_t{g[1]} << 8;
  if (n > 2) bits |= g[2];
  // One byte gives two characters and "==", two bytes give three and "=".
  for (int k = 0; k < 4; ++k)
    out4[k] = static_cast<size_t>(k) <= n ? kBase64[(bits >> (18 - 6 * k)) & 63] : '=';
  OutBytes(out, out4, 4);
  b.nLine += 4;
  if (b.nLine >= kBase64Line) {
    OutChar(out, '\n');
    b.nLine = 0;
    if (!b.sBreak.empty()) ++b.nLines;
  }
}

}  // namespace

const std::string_view kPageBytesBreak = "</template><template class=\"bytes\">";

void PageBegin(Output& out, const char* sName) {
  OutPart(out, kPageParts[0]);
  OutTitle(out, reinterpret_cast<const unsigned char*>(sName), strlen(sName));
  OutPart(out, kPageParts[1]);
}

void PageTitle(Output& out, const char* sName) {
  OutTitle(out, reinterpret_cast<const unsigned char*>(sName), strlen(sName));
}

// Resets the counts but keeps sBreak, which the caller sets beforehand.
void PageModelDone(Output& out, PageBase64& b) {
  b.nCarry = 0;
  b.nLine = 0;
  b.nLines = 0;
  OutPart(out, kPageParts[2]);
}

void PageBytes(Output& out, PageBase64& b, const unsigned char* bytes, size_t n) {
  size_t i = 0;
  while (b.nCarry > 0 && b.nCarry < 3 && i < n) b.saCarry[b.nCarry++] = bytes[i++];
  // With 2 bytes carried and 5 new ones, one completes the carry, three go out directly and one is
  // carried.
  if (b.nCarry == 3) {
    OutBase64Group(out, b, b.saCarry, 3);
    b.nCarry = 0;
  }
  for (; i + 3 <= n; i += 3) OutBase64Group(out, b, bytes + i, 3);
  while (i < n) b.saCarry[b.nCarry++] = bytes[i++];
}

void PageEnd(Output& out, PageBase64& b) {
  // Only here may a group be short, as padding belongs at the end of the data.
  if (b.nCarry > 0) OutBase64Group(out, b, b.saCarry, b.nCarry);
  b.nCarry = 0;
  OutPart(out, kPageParts[3]);
}

}  // namespace vexlor
