#include "interpreter/text_sink.h"

#include <cstring>

#include "format/rule_format.h"
#include "interpreter/decode.h"
#include "interpreter/digits.h"
#include "interpreter/shown.h"

namespace vexlor {
namespace {

constexpr int kLabelColumn = 30;  // "%-30s"
constexpr int kValueColumn = 42;  // where values start for levels 0 to 4

// Three blanks per nesting level, one append per level.
void OutIndent(Output& out, uint16_t wIndent) {
  for (uint16_t i = 0; i < wIndent; ++i) OutBytes(out, "   ", 3);
}

// The file name as the header shows it: a control byte (below 0x20, and
// 0x7F) as \xNN, as ASCIIZ text shows one, so that a name cannot move the
// terminal's cursor or break the header's line; every other byte as it is.
void PrintName(Output& out, const char* name) {
  static const char kHex[] = "0123456789ABCDEF";
  for (const char* p = name; *p != '\0'; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c >= 0x20 && c != 0x7F) {
      OutChar(out, static_cast<char>(c));
    } else {
      char escaped[4] = {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
      OutBytes(out, escaped, 4);
    }
  }
}

bool HasControlByte(const char* name) {
  for (const char* p = name; *p != '\0'; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

// ".FILE:    %s\n.ORDER:   %s\n" as one append.
void PrintHeader(const TextSink& t, Output& out) {
  static const char kFile[] = ".FILE:    ";
  const char* order = t.wFileOrder != ORDER_LSB ? "\n.ORDER:   MSB\n"
                                                : "\n.ORDER:   LSB\n";
  if (HasControlByte(t.sBinaryName)) {
    OutText(out, kFile);
    PrintName(out, t.sBinaryName);
    OutText(out, order);
    return;
  }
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

// A field's shown text as one append.
void PrintShown(Output& out, const Entry& e) {
  char text[kShownMax];
  OutBytes(out, text, ShownText(text, e));
}

// One character of an ASCII rule: printable runs gather into one quoted
// string of at most lWidth characters per line, extended by retracting its
// closing quote; other bytes stand alone as numbers.
void PrintAscii(TextSink& t, Output& out, const Entry& e) {
  int8_t c = static_cast<int8_t>(e.pValue[0]);
  if (c < 32 || c > 126) {
    t.wInString = 0;
    if (PrintLabel(t, out, e)) PrintShown(out, e);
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

// Whether a type's listed value is a plain number (the newer types that are
// text, or may be, are not).
bool HasNumberLine(uint16_t wType) {
  if (TypeInfoOf(wType).kind != KIND_INVALID) return true;  // the first types
  switch (static_cast<RuleTypeCodeV1>(wType)) {
    case TYPE_CODE: case TYPE_OCTAL: case TYPE_DECIMAL: case TYPE_UTF8:
    case TYPE_UTF16LE: case TYPE_UTF16BE:
      return false;
    case TYPE_LET: case TYPE_IF: case TYPE_ELSE: case TYPE_SWITCH:
    case TYPE_CASE: case TYPE_DEFAULT: case TYPE_CHECK: case TYPE_ORDER:
    case TYPE_AT: case TYPE_BITS: case TYPE_VLQ: case TYPE_LEB128:
    case TYPE_SLEB128:
      return true;
  }
  return true;
}

// Bytes as one quoted string, as an ASCIIZ piece is shown.
[[gnu::noinline]] void PrintQuoted(Output& out, const unsigned char* p,
                                  uint32_t n) {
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
[[gnu::noinline]] void PrintUtf(TextSink& t, Output& out, const Entry& e) {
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

// The most a number's line can take: its start, an instance number of ten
// digits and the value.
constexpr size_t kLineMax = kLineHeadMax + 16 + kShownMax;

// A listed number's line at p, from its rule's line start h (made for its
// level); its length.
inline size_t PutNumberLine(const LineHead& h, char* p, const Entry& e) {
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
  k += ShownText(p + k, e);
  return k;
}

// A listed number's whole line, when no header or offset line is due and
// the room left holds it; false (nothing written) otherwise, and always
// for a HEX line or an ASCIIZ text. Always inlined into TextListField, its
// one caller.
[[gnu::always_inline]] inline bool TextNumberLine(TextSink& t, Output& out,
                                                  const Entry& e) {
  if (t.wShowHeader || t.wOffsetMark || e.bLabelFailed ||
      OutRoom(out) < kLineMax)
    return false;
  LineHead& h = t.aHead[e.wRule];
  if (h.wIndent != e.wIndent && !MakeHead(h, e)) return false;
  if (h.nLabelEnd == 0) return false;
  OutCommit(out, PutNumberLine(h, out.saBuf + out.nPending, e));
  return true;
}

}  // namespace

uint32_t TextListRun(TextSink& t, Output& out, const ValueRun& r) {
  const Entry& first = r.first;
  if (t.wShowHeader || t.wOffsetMark || first.bLabelFailed) return 0;
  const LineHead& h = t.aHead[first.wRule];
  if (h.wIndent != first.wIndent || h.nLabelEnd == 0) return 0;
  // With this much room none of a value's steps writes the buffer out:
  // BeginRule and AfterField leave at least lWidth, the line break one.
  const size_t room = kLineMax + t.lWidth + 2;
  Entry e = first;
  // The run's fields and the buffer's fill in locals: every byte written
  // through a char pointer would have them read again. The fill is stored
  // after each line, so that an interrupt writes out whole lines.
  const unsigned char* values = r.pValues;
  const size_t step = r.lStep;
  const uint32_t n = r.lValues, lFirst = first.lInstance;
  const bool bVisits = r.bVisits;
  char* buf = out.saBuf;
  size_t pending = out.nPending;
  uint32_t i = 0;
  if (bVisits) {
    // Each value a visit of its own: the instance is the first's, and a
    // line break ends each.
    for (; i < n && kOutputBufferSize - pending >= room; ++i) {
      e.pValue = values + size_t{i} * step;
      char* p = buf + pending;
      size_t k = PutNumberLine(h, p, e);
      p[k] = '\n';
      pending += k + 1;
      out.nPending = pending;
    }
    return i;
  }
  for (; i < n && kOutputBufferSize - pending >= room; ++i) {
    e.pValue = values + size_t{i} * step;
    e.lInstance = lFirst + i;
    char* p = buf + pending;
    size_t k = PutNumberLine(h, p, e);
    pending += k;
    out.nPending = pending;
  }
  return i;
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
  switch (TypeInfoIn(e.wType, kFormatVersion1).shown) {
    case SHOWN_BYTES: PrintHexLine(out, e); return;
    case SHOWN_TEXT: PrintAsciiz(out, e); return;
    case SHOWN_CODE: PrintQuoted(out, e.pText, e.lSize); break;
    case SHOWN_DECIMAL:
      // OCTAL and DECIMAL text that holds no number shows as text.
      if (e.bNoNumber) {
        PrintQuoted(out, e.pText, e.lSize);
        return;
      }
      PrintShown(out, e);
      break;
    case SHOWN_HEX: case SHOWN_FLOAT: case SHOWN_FLOAT_UPPER: case SHOWN_CHAR:
    case SHOWN_NONE: case SHOWN_UTF:
      PrintShown(out, e);
      break;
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
