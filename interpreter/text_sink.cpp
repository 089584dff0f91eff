#include "interpreter/text_sink.h"

#include <cstring>

#include "format/rule_format.h"
#include "interpreter/decode.h"
#include "interpreter/digits.h"
#include "interpreter/floats.h"

namespace vexlor {
namespace {

constexpr int kLabelColumn = 30;  // "%-30s"
constexpr int kValueColumn = 42;  // where values start for levels 0 to 4

// Three blanks per nesting level, one append per level.
void OutIndent(Output& out, uint16_t wIndent) {
  for (uint16_t i = 0; i < wIndent; ++i) OutBytes(out, "   ", 3);
}

// ".FILE:    %s\n.ORDER:   %s\n" as one append.
void PrintHeader(const TextSink& t, Output& out) {
  static const char kFile[] = ".FILE:    ";
  const char* order = t.wFileOrder != ORDER_LSB ? "\n.ORDER:   MSB\n"
                                                : "\n.ORDER:   LSB\n";
  size_t nFile = sizeof kFile - 1, nName = strlen(t.sBinaryName);
  size_t nOrder = strlen(order), n = nFile + nName + nOrder;
  if (n > kOutputBufferSize) {  // a name longer than the whole buffer
    OutText(out, kFile);
    OutText(out, t.sBinaryName);
    OutText(out, order);
    return;
  }
  char* p = OutSpace(out, n);
  memcpy(p, kFile, nFile);
  memcpy(p + nFile, t.sBinaryName, nName);
  memcpy(p + nFile + nName, order, nOrder);
  OutCommit(out, n);
}

void PrintOffsetLine(const TextSink& t, Output& out, uint16_t wIndent,
                     uint32_t lOffset) {
  OutChar(out, '\n');
  OutIndent(out, wIndent);
  OutHex(out, ".OFFSET:  0x", lOffset, 8);
  if (t.wOffsetMark != 2) OutChar(out, '\n');
}

// The label column: label, "(%02lu)" when numbered, ": ", left-aligned in
// 30 characters, written as one append.
void PrintLabelColumn(Output& out, const Entry& e) {
  char saBuf[64];
  size_t len = strlen(e.sLabel);
  memcpy(saBuf, e.sLabel, len);
  if (e.bNumbered) {  // "(%02lu)"
    char digits[10];
    int k = 0;
    uint32_t n = e.lInstance;
    do {
      digits[k++] = static_cast<char>('0' + n % 10);
      n /= 10;
    } while (n != 0 || k < 2);
    saBuf[len++] = '(';
    while (k > 0) saBuf[len++] = digits[--k];
    saBuf[len++] = ')';
  }
  saBuf[len++] = ':';
  saBuf[len++] = ' ';
  size_t width = len < kLabelColumn ? kLabelColumn : len;
  char* p = OutSpace(out, width);
  memcpy(p, saBuf, len);
  memset(p + len, ' ', width - len);
  OutCommit(out, width);
}

// The start of a value line: header, offset line, indentation, label
// column and the blanks up to the value's column. Returns false when the
// entry's label could not be made (only the line's start is written).
bool PrintLabel(TextSink& t, Output& out, const Entry& e) {
  if (t.wShowHeader) {
    t.wShowHeader = 0;
    PrintHeader(t, out);
  }
  if (t.wOffsetMark != 0) {
    PrintOffsetLine(t, out, e.wIndent, e.lOffset);
    t.wOffsetMark = 0;
  }
  OutChar(out, '\n');
  OutIndent(out, e.wIndent);
  if (e.bLabelFailed) return false;
  PrintLabelColumn(out, e);
  int column = 3 * e.wIndent + kLabelColumn;
  if (column < kValueColumn)
    OutBlanks(out, static_cast<size_t>(kValueColumn - column));
  return true;
}

// m / 100 and m / 10000 for m below 1,000,000, by multiplication: the
// compiler may otherwise divide where it takes the code for cold.
inline uint32_t Div100(uint32_t m) {
  return static_cast<uint32_t>((uint64_t{m} * 42949673u) >> 32);
}
inline uint32_t Div10000(uint32_t m) {
  return static_cast<uint32_t>((uint64_t{m} * 429497u) >> 32);
}

// "%d" with at least `digits` digits (at most 10) into p; the length. The
// widths the listing uses (4 for SHORT, 6 for LONG) take a shortcut without
// branches on the sign or the number of digits, which random data would
// mispredict; p has room for 12 bytes whatever the length.
inline size_t FormatDecimal(char* p, int32_t value, int digits) {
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

// An instance number, "%02lu", into p; the length.
inline size_t FormatCount(char* p, uint32_t n) {
  size_t len = 2;
  for (uint32_t bound = 100; len < 10 && n >= bound; bound *= 10) ++len;
  char* q = p + len;
  while (n >= 100) {
    q -= 2;
    Put2(q, n % 100);
    n /= 100;
  }
  if (q - p == 2) {
    Put2(p, n);
  } else {
    p[0] = static_cast<char>('0' + n);
  }
  return len;
}

// Two upper-case hexadecimal digits per byte.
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
constexpr HexPairs kHexPairs;

// "0x" and `digits` (2, 4 or 8) upper-case hexadecimal digits into p; the
// length.
inline size_t FormatHex(char* p, uint32_t value, int digits) {
  p[0] = '0';
  p[1] = 'x';
  for (int i = digits; i > 0; i -= 2) {
    memcpy(p + i, kHexPairs.text + 2 * (value & 0xFF), 2);
    value >>= 8;
  }
  return static_cast<size_t>(digits) + 2;
}

// "%.0*llu" of a magnitude after a minus sign when `negative` into p; the
// length (at most 21).
size_t FormatDecimal64(char* p, bool negative, uint64_t m, int digits) {
  char tmp[20];
  int n = 0;
  do {
    tmp[n++] = static_cast<char>('0' + m % 10);
    m /= 10;
  } while (m != 0);
  while (n < digits) tmp[n++] = '0';
  size_t k = 0;
  if (negative) p[k++] = '-';
  while (n > 0) p[k++] = tmp[--n];
  return k;
}

// "0x%016llX" into p; the length.
size_t FormatHex64(char* p, uint64_t value) {
  static const char kDigits[] = "0123456789ABCDEF";
  p[0] = '0';
  p[1] = 'x';
  for (int i = 17; i >= 2; --i) {
    p[i] = kDigits[value & 15];
    value >>= 4;
  }
  return 18;
}

// The newer integer types' text into p (24 bytes); the length.
// Kept out of line, so that the first types' formatting stays small enough
// to be inlined into the line writer.
[[gnu::noinline]] size_t FormatNewerInteger(char* p, const Entry& e) {
  switch (e.wType) {
    case TYPE_UTINY: return FormatDecimal64(p, false, ValueAs<uint8_t>(e), 1);
    case TYPE_USHORT: return FormatDecimal64(p, false, ValueAs<uint16_t>(e), 4);
    case TYPE_ULONG: return FormatDecimal64(p, false, ValueAs<uint32_t>(e), 6);
    case TYPE_QUAD: {
      int64_t x = ValueAs<int64_t>(e);
      uint64_t m = x < 0 ? 0 - static_cast<uint64_t>(x) : static_cast<uint64_t>(x);
      return FormatDecimal64(p, x < 0, m, 6);
    }
    case TYPE_UQUAD: return FormatDecimal64(p, false, ValueAs<uint64_t>(e), 6);
    case TYPE_XQUAD: return FormatHex64(p, ValueAs<uint64_t>(e));
    case TYPE_BITS: case TYPE_VLQ: case TYPE_LEB128: case TYPE_DECIMAL:
      return FormatDecimal64(p, false, ValueAs<uint64_t>(e), 1);
    case TYPE_SLEB128: case TYPE_OCTAL: {
      int64_t x = ValueAs<int64_t>(e);
      uint64_t m = x < 0 ? 0 - static_cast<uint64_t>(x) : static_cast<uint64_t>(x);
      return FormatDecimal64(p, x < 0, m, 1);
    }
  }
  return 0;
}

// A number's text (not a float's) into p (24 bytes); the length.
inline size_t FormatInteger(char* p, const Entry& e) {
  switch (e.wType) {
    case TYPE_TINY: return FormatDecimal(p, ValueAs<int8_t>(e), 1);
    case TYPE_SHORT: return FormatDecimal(p, ValueAs<int16_t>(e), 4);
    case TYPE_LONG: return FormatDecimal(p, ValueAs<int32_t>(e), 6);
    case TYPE_XTINY: return FormatHex(p, ValueAs<uint8_t>(e), 2);
    case TYPE_XSHORT: return FormatHex(p, ValueAs<uint16_t>(e), 4);
    case TYPE_XLONG: return FormatHex(p, ValueAs<uint32_t>(e), 8);
  }
  return FormatNewerInteger(p, e);
}

// A HEX line (up to 16 bytes of one entry): the offset of its first byte,
// the bytes in hexadecimal (a short line padded), two blanks and the bytes
// as text.
void PrintHexLine(Output& out, const Entry& e) {
  static const char kDigits[] = "0123456789ABCDEF";
  constexpr size_t kLine = 10 + 3 * 16 + 2 + 16;
  uint32_t n = e.lSize < 16 ? e.lSize : 16;
  char* p = OutSpace(out, kLine);
  size_t k = 0;
  p[k++] = '0';
  p[k++] = 'x';
  for (int i = 0; i < 8; ++i) p[k++] = kDigits[(e.lOffset >> (28 - 4 * i)) & 15];
  for (uint32_t i = 0; i < 16; ++i) {
    p[k++] = ' ';
    p[k++] = i < n ? kDigits[e.pValue[i] >> 4] : ' ';
    p[k++] = i < n ? kDigits[e.pValue[i] & 15] : ' ';
  }
  p[k++] = ' ';
  p[k++] = ' ';
  for (uint32_t i = 0; i < n; ++i) {
    unsigned char c = e.pValue[i];
    p[k++] = c >= 32 && c <= 126 ? static_cast<char>(c) : '.';
  }
  OutCommit(out, k);
}

// An ASCIIZ piece as one quoted string: printable bytes as themselves with
// \\ and \" escaped, others as \xNN; the terminator is not shown.
void PrintAsciiz(Output& out, const Entry& e) {
  static const char kDigits[] = "0123456789ABCDEF";
  uint32_t n = e.lSize;
  if (n > 0 && e.pValue[n - 1] == 0) --n;
  OutChar(out, '"');
  for (uint32_t i = 0; i < n; ++i) {
    unsigned char c = e.pValue[i];
    char* p = OutSpace(out, 4);
    size_t k = 0;
    if (c == '\\' || c == '"') {
      p[k++] = '\\';
      p[k++] = static_cast<char>(c);
    } else if (c >= 32 && c <= 126) {
      p[k++] = static_cast<char>(c);
    } else {
      p[k++] = '\\';
      p[k++] = 'x';
      p[k++] = kDigits[c >> 4];
      p[k++] = kDigits[c & 15];
    }
    OutCommit(out, k);
  }
  OutChar(out, '"');
}

// A float's text into p (kFloatTextMax bytes); the length.
size_t FormatFloatValue(char* p, const Entry& e) {
  double v;
  if (e.wType == TYPE_SFLOAT) {
    float f;
    memcpy(&f, e.pValue, 4);
    v = f;
    return ShortestFloat(p, v, 7, 6, false);
  }
  memcpy(&v, e.pValue, 8);
  return ShortestFloat(p, v, 16, 15, true);
}

void PrintInteger(Output& out, const Entry& e) {
  char text[24];
  OutBytes(out, text, FormatInteger(text, e));
}

// One character of an ASCII rule: printable runs gather into one quoted
// string of at most lWidth characters per line, extended by retracting its
// closing quote; other bytes stand alone as numbers.
void PrintAscii(TextSink& t, Output& out, const Entry& e) {
  int8_t c = static_cast<int8_t>(e.pValue[0]);
  if (c < 32 || c > 126) {
    t.wInString = 0;
    if (PrintLabel(t, out, e)) OutDecimal(out, c, 1);
    return;
  }
  if (t.wInString && e.lInstance < t.lStringEnd) {
    RetractOutput(out);
  } else {
    // A new run, or one whose line is full: a new line, which a continued
    // run ends lWidth characters after the full one.
    if (!PrintLabel(t, out, e)) return;
    OutChar(out, '"');
    t.lStringEnd = (t.wInString ? t.lStringEnd : e.lInstance) + t.lWidth;
    t.wInString = 1;
  }
  char* p = OutSpace(out, 2);
  p[0] = static_cast<char>(c);
  p[1] = '"';
  OutCommit(out, 2);
}

// A float field with the fewest fraction digits it needs: at most 15 for a
// DFLOAT ("E"), 6 for an SFLOAT ("e").
void PrintFloat(Output& out, const Entry& e) {
  char text[kFloatTextMax];
  OutBytes(out, text, FormatFloatValue(text, e));
}

// Whether a type's listed value is a plain number (the newer types that are
// text, or may be, are not).
bool HasNumberLine(uint16_t wType) {
  switch (wType) {
    case TYPE_CODE: case TYPE_OCTAL: case TYPE_DECIMAL: case TYPE_UTF8:
    case TYPE_UTF16LE: case TYPE_UTF16BE:
      return false;
  }
  return true;
}

// Bytes as one quoted string, as an ASCIIZ piece is shown.
void PrintQuoted(Output& out, const unsigned char* p, uint32_t n) {
  static const char kDigits[] = "0123456789ABCDEF";
  OutChar(out, '"');
  for (uint32_t i = 0; i < n; ++i) {
    unsigned char c = p[i];
    char* q = OutSpace(out, 4);
    size_t k = 0;
    if (c == '\\' || c == '"') {
      q[k++] = '\\';
      q[k++] = static_cast<char>(c);
    } else if (c >= 32 && c <= 126) {
      q[k++] = static_cast<char>(c);
    } else {
      q[k++] = '\\';
      q[k++] = 'x';
      q[k++] = kDigits[c >> 4];
      q[k++] = kDigits[c & 15];
    }
    OutCommit(out, k);
  }
  OutChar(out, '"');
}

// A piece of a UTF text: its characters quoted, at most lWidth to a line,
// each line under the label as a run of ASCII text is. A piece that goes on
// from the one before continues its open line. The terminator (a zero
// character ending a text of -1 bytes) is not shown.
void PrintUtf(TextSink& t, Output& out, const Entry& e) {
  bool bUtf16 = e.wType != TYPE_UTF8, bBig = e.wType == TYPE_UTF16BE;
  const unsigned char* p = e.pValue;
  uint32_t n = e.lSize, i = 0;
  if (!e.bContinues || !t.wInString) t.nTextChars = 0;
  bool bOpen = e.bContinues && t.wInString && t.nTextChars > 0;
  if (bOpen) RetractOutput(out);
  if (e.lSize == 0 && !bOpen) {
    if (PrintLabel(t, out, e)) OutBytes(out, "\"\"", 2);
    return;
  }
  while (i < n) {
    DecodedChar c = bUtf16 ? Utf16Char(p + i, n - i, bBig) : Utf8Char(p + i, n - i);
    if (c.bValid && c.cp == 0 && i + c.nBytes == n && e.bTerminated) break;
    if (t.nTextChars == t.lWidth || (t.nTextChars == 0 && !bOpen)) {
      if (t.nTextChars == t.lWidth) OutChar(out, '"');
      if (!PrintLabel(t, out, e)) return;
      OutChar(out, '"');
      t.nTextChars = 0;
      bOpen = true;
    }
    char text[kShownCharMax];
    OutBytes(out, text, ShowChar(text, c, p + i));
    ++t.nTextChars;
    i += c.nBytes;
  }
  if (!bOpen) {
    if (!PrintLabel(t, out, e)) return;
    OutChar(out, '"');
  }
  OutChar(out, '"');
  t.wInString = 1;
}

// The value's name after it, if it has one.
void PrintName(Output& out, const Entry& e) {
  if (e.sName == nullptr) return;
  OutChar(out, ' ');
  OutText(out, e.sName);
}

// Makes rule e.wRule's line start for e.wIndent; false when it does not fit
// kLineHeadMax.
bool MakeHead(LineHead& h, const Entry& e) {
  h.wIndent = e.wIndent;
  h.nLabelEnd = 0;
  // A HEX line, a text, a code, a number written as text or a value
  // that may have a name is no plain number line: its start is built
  // piece by piece.
  if (e.wType == TYPE_HEX || e.wType == TYPE_ASCIIZ || e.bNames ||
      !HasNumberLine(e.wType))
    return false;
  size_t indent = 3 * static_cast<size_t>(e.wIndent);
  size_t label = strlen(e.sLabel);
  size_t column = label + 2 < kLabelColumn ? kLabelColumn : label + 2;
  int end = 3 * e.wIndent + kLabelColumn;
  size_t pad = end < kValueColumn ? static_cast<size_t>(kValueColumn - end) : 0;
  size_t plain = 1 + indent + column + pad;
  if (plain > kLineHeadMax) return false;
  char* p = h.sText;
  p[0] = '\n';
  memset(p + 1, ' ', indent);
  memcpy(p + 1 + indent, e.sLabel, label);
  size_t k = 1 + indent + label;
  h.nLabelEnd = static_cast<uint8_t>(k);
  p[k] = ':';
  p[k + 1] = ' ';
  memset(p + k + 2, ' ', kLineHeadMax - k - 2);
  h.nPlain = static_cast<uint8_t>(plain);
  h.nPad = static_cast<uint8_t>(pad);
  h.nColumnEnd = static_cast<uint8_t>(1 + indent + kLabelColumn);
  return true;
}

}  // namespace

bool TextNumberLine(TextSink& t, Output& out, const Entry& e) {
  // The most a line can take: its start, an instance number of ten digits
  // and the value.
  constexpr size_t kLineMax = kLineHeadMax + 16 + kFloatTextMax;
  if (t.wShowHeader || t.wOffsetMark || e.bLabelFailed ||
      OutRoom(out) < kLineMax)
    return false;
  LineHead& h = t.aHead[e.wRule];
  if (h.wIndent != e.wIndent && !MakeHead(h, e)) return false;
  if (h.nLabelEnd == 0) return false;
  char* p = out.saBuf + out.nPending;
  memcpy(p, h.sText, kLineHeadMax);
  size_t k = h.nPlain;
  if (e.bNumbered) {
    // "(%02lu): " over the copy's ": " and blanks, which then pad it.
    size_t j = h.nLabelEnd;
    p[j++] = '(';
    j += FormatCount(p + j, e.lInstance);
    memcpy(p + j, "): ", 3);
    j += 3;
    k = (j > h.nColumnEnd ? j : h.nColumnEnd) + h.nPad;
    size_t blank = j > kLineHeadMax ? j : kLineHeadMax;  // the copy's end
    if (k > blank) memset(p + blank, ' ', k - blank);
  }
  if (e.wType == TYPE_SFLOAT || e.wType == TYPE_DFLOAT)
    k += FormatFloatValue(p + k, e);
  else
    k += FormatInteger(p + k, e);
  OutCommit(out, k);
  return true;
}

void TextStart(TextSink& t, const ListingInfo& info) {
  t.sBinaryName = info.sBinaryName;
  t.wFileOrder = info.wFileOrder;
  t.lWidth = info.lWidth;
  t.wShowHeader = 1;
  t.wOffsetMark = 1;
  t.wInString = 0;
  t.lStringEnd = 0;
  t.nTextChars = 0;
  // Only the rules of the table: a file of 300 rules touches no more.
  for (uint32_t i = 0; i < info.wRules && i < kMaxRulesV1; ++i)
    t.aHead[i].wIndent = 0xFFFF;
}

void TextListBlock(TextSink& t, Output& out, const Entry& e) {
  if (e.wShown != SHOW_LISTED) return;
  if (PrintLabel(t, out, e)) OutChar(out, '\n');
}

void TextListFieldSlow(TextSink& t, Output& out, const Entry& e) {
  switch (e.wShown) {
    case SHOW_ZERO:
      t.wOffsetMark = 2;
      t.wInString = 0;
      return;
    case SHOW_OMIT:
      t.wOffsetMark = 1;
      return;
    case SHOW_BEFORE_START:
      // AfterField discards what is written here; only a line whose count
      // is a reference is written, as it always was.
      if (!e.bCountByRef) return;
      break;
    case SHOW_LISTED:
      break;
  }
  if (e.wType == TYPE_ASCII) {
    PrintAscii(t, out, e);
    return;
  }
  // The walk gathers a HEX rule's listed bytes into lines; a byte before the
  // start offset is not listed.
  if (e.wType == TYPE_HEX && e.wShown == SHOW_BEFORE_START) return;
  if (e.wType == TYPE_UTF8 || e.wType == TYPE_UTF16LE ||
      e.wType == TYPE_UTF16BE) {
    PrintUtf(t, out, e);
    return;
  }
  if (!PrintLabel(t, out, e)) return;
  switch (e.wType) {
    case TYPE_SFLOAT: case TYPE_DFLOAT: PrintFloat(out, e); break;
    case TYPE_HEX: PrintHexLine(out, e); return;
    case TYPE_ASCIIZ: PrintAsciiz(out, e); return;
    case TYPE_CODE: PrintQuoted(out, e.pText, e.lSize); break;
    case TYPE_OCTAL: case TYPE_DECIMAL:
      if (e.bNoNumber) {
        PrintQuoted(out, e.pText, e.lSize);
        return;
      }
      PrintInteger(out, e);
      break;
    default: PrintInteger(out, e); break;
  }
  PrintName(out, e);
}

void TextJump(TextSink& t, Output& out, uint16_t wIndent, uint32_t lOffset,
              bool bBack) {
  if (t.wShowHeader) {
    t.wShowHeader = 0;
    PrintHeader(t, out);
  }
  t.wOffsetMark = 0;
  t.wInString = 0;
  OutChar(out, '\n');
  OutIndent(out, wIndent);
  OutHex(out, ".OFFSET:  0x", lOffset, 8);
  OutText(out, bBack ? " (back)\n" : " (AT)\n");
}

void TextListField(TextSink& t, Output& out, const Entry& e) {
  if (e.wShown == SHOW_LISTED && e.wType != TYPE_ASCII &&
      TextNumberLine(t, out, e))
    return;
  TextListFieldSlow(t, out, e);
}

}  // namespace vexlor
