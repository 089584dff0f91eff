#include "interpreter/text_sink.h"

#include <cstring>

#include "format/rule_format.h"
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

void PrintFloat(Output& out, const Entry& e);
void PrintAsciiz(Output& out, const Entry& e);
void PrintHexLine(Output& out, const Entry& e);

// The value of a field, by its type (ASCII and HEX are listed by their own
// steps).
void PrintValue(Output& out, const Entry& e) {
  const unsigned char* v = e.pValue;
  switch (e.wType) {
    case TYPE_SFLOAT: case TYPE_DFLOAT:
      PrintFloat(out, e);
      return;
    case TYPE_ASCIIZ:
      PrintAsciiz(out, e);
      return;
    case TYPE_HEX:
      PrintHexLine(out, e);
      return;
    case TYPE_TINY:
      OutDecimal(out, static_cast<int8_t>(v[0]), 1);
      return;
    case TYPE_SHORT: {
      int16_t x;
      memcpy(&x, v, 2);
      OutDecimal(out, x, 4);
      return;
    }
    case TYPE_LONG: {
      int32_t x;
      memcpy(&x, v, 4);
      OutDecimal(out, x, 6);
      return;
    }
    case TYPE_XTINY:
      OutHex(out, "0x", v[0], 2);
      return;
    case TYPE_XSHORT: {
      uint16_t x;
      memcpy(&x, v, 2);
      OutHex(out, "0x", x, 4);
      return;
    }
    case TYPE_XLONG: {
      uint32_t x;
      memcpy(&x, v, 4);
      OutHex(out, "0x", x, 8);
      return;
    }
    case TYPE_UTINY:
      OutDecimal64(out, false, v[0], 1);
      return;
    case TYPE_USHORT: {
      uint16_t x;
      memcpy(&x, v, 2);
      OutDecimal64(out, false, x, 4);
      return;
    }
    case TYPE_ULONG: {
      uint32_t x;
      memcpy(&x, v, 4);
      OutDecimal64(out, false, x, 6);
      return;
    }
    case TYPE_QUAD: {
      int64_t x;
      memcpy(&x, v, 8);
      uint64_t m = x < 0 ? 0 - static_cast<uint64_t>(x) : static_cast<uint64_t>(x);
      OutDecimal64(out, x < 0, m, 6);
      return;
    }
    case TYPE_UQUAD: {
      uint64_t x;
      memcpy(&x, v, 8);
      OutDecimal64(out, false, x, 6);
      return;
    }
    case TYPE_XQUAD: {
      uint64_t x;
      memcpy(&x, v, 8);
      OutHex64(out, "0x", x, 16);
      return;
    }
  }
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
// \ and \" escaped, others as \xNN; the terminator is not shown.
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
  double v;
  if (e.wType == TYPE_SFLOAT) {
    float f;
    memcpy(&f, e.pValue, 4);
    v = f;
  } else {
    memcpy(&v, e.pValue, 8);
  }
  char text[kFloatTextMax];
  size_t n = e.wType == TYPE_SFLOAT ? ShortestFloat(text, v, 7, 6, false)
                                    : ShortestFloat(text, v, 16, 15, true);
  OutBytes(out, text, n);
}

}  // namespace

void TextStart(TextSink& t, const ListingInfo& info) {
  t.sBinaryName = info.sBinaryName;
  t.wFileOrder = info.wFileOrder;
  t.lWidth = info.lWidth;
  t.wShowHeader = 1;
  t.wOffsetMark = 1;
  t.wInString = 0;
  t.lStringEnd = 0;
}

void TextBeginRule(TextSink& t, Output& out, bool bPastStart) {
  if (bPastStart && OutRoom(out) < t.lWidth) FlushOutput(out);
  t.wInString = 0;
}

void TextListBlock(TextSink& t, Output& out, const Entry& e) {
  if (e.wShown != SHOW_LISTED) return;
  if (PrintLabel(t, out, e)) OutChar(out, '\n');
}

void TextListField(TextSink& t, Output& out, const Entry& e) {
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
  if (!PrintLabel(t, out, e)) return;
  PrintValue(out, e);
}

void TextAfterField(TextSink& t, Output& out, bool bPastStart) {
  if (!bPastStart) {
    DiscardOutput(out);
    t.wInString = 0;
    t.wShowHeader = 1;
    t.wOffsetMark = 1;
  } else if (OutRoom(out) <= 1) {
    t.wInString = 0;
    FlushOutput(out);
  } else if (!t.wInString && OutRoom(out) < t.lWidth) {
    FlushOutput(out);
  }
}

void TextEndRule(TextSink& t, Output& out, bool bListed) {
  if (!bListed) return;
  OutChar(out, '\n');
  if (t.wOffsetMark == 2) t.wOffsetMark = 1;
}

}  // namespace vexlor
