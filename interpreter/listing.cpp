#include "interpreter/listing.h"

#include <cmath>
#include <cstring>

#include "interpreter/floats.h"
#include "interpreter/output.h"
#include "interpreter/program.h"
#include "interpreter/rules.h"
#include "interpreter/values.h"
#include "interpreter/walk.h"

namespace vexlor {
namespace {

constexpr int kLabelColumn = 30;  // "%-30s"
constexpr int kValueColumn = 42;  // where values start for levels 0 to 4

int wShowHeader = 1;
int wOffsetMark = 1;  // 0 none, 1 offset line and empty line, 2 offset line
int wInString = 0;
uint32_t lStringEnd = 0;

// Three blanks per nesting level, one append per level.
void OutIndent(uint16_t wIndent) {
  for (uint16_t i = 0; i < wIndent; ++i) OutBytes("   ", 3);
}

// ".FILE:    %s\n.ORDER:   %s\n" as one append.
void PrintHeader() {
  static const char kFile[] = ".FILE:    ";
  const char* order = wFileOrder != ORDER_LSB ? "\n.ORDER:   MSB\n"
                                              : "\n.ORDER:   LSB\n";
  size_t nFile = sizeof kFile - 1, nName = strlen(sBinaryName);
  size_t nOrder = strlen(order), n = nFile + nName + nOrder;
  if (n > kOutputBufferSize) {  // a name longer than the whole buffer
    OutText(kFile);
    OutText(sBinaryName);
    OutText(order);
    return;
  }
  char* p = OutSpace(n);
  memcpy(p, kFile, nFile);
  memcpy(p + nFile, sBinaryName, nName);
  memcpy(p + nFile + nName, order, nOrder);
  OutCommit(n);
}

void PrintOffsetLine(uint16_t wIndent) {
  OutChar('\n');
  OutIndent(wIndent);
  OutHex(".OFFSET:  0x", lOffset, 8);
  if (wOffsetMark != 2) OutChar('\n');
}

// Builds the label column: label, "(%02lu)" when the rule runs more than
// once, ": ", left-aligned in 30 characters, written as one append.
void PrintLabelColumn(uint16_t wIndex, uint32_t lInstance) {
  char saBuf[64];
  size_t len = strlen(raRule[wIndex].sLabel);
  memcpy(saBuf, raRule[wIndex].sLabel, len);
  if (InstanceCount(wIndex) > 1) {  // "(%02lu)"
    char digits[10];
    int k = 0;
    do {
      digits[k++] = static_cast<char>('0' + lInstance % 10);
      lInstance /= 10;
    } while (lInstance != 0 || k < 2);
    saBuf[len++] = '(';
    while (k > 0) saBuf[len++] = digits[--k];
    saBuf[len++] = ')';
  }
  saBuf[len++] = ':';
  saBuf[len++] = ' ';
  size_t width = len < kLabelColumn ? kLabelColumn : len;
  char* p = OutSpace(width);
  memcpy(p, saBuf, len);
  memset(p + len, ' ', width - len);
  OutCommit(width);
}

void PrintInteger(const Rule& rule) {
  switch (rule.wType) {
    case TYPE_TINY:
      OutDecimal(static_cast<int8_t>(rule.uValue[0]), 1);
      return;
    case TYPE_SHORT: {
      int16_t v;
      memcpy(&v, rule.uValue, 2);
      OutDecimal(v, 4);
      return;
    }
    case TYPE_LONG: {
      int32_t v;
      memcpy(&v, rule.uValue, 4);
      OutDecimal(v, 6);
      return;
    }
    case TYPE_XTINY:
      OutHex("0x", rule.uValue[0], 2);
      return;
    case TYPE_XSHORT: {
      uint16_t v;
      memcpy(&v, rule.uValue, 2);
      OutHex("0x", v, 4);
      return;
    }
    case TYPE_XLONG: {
      uint32_t v;
      memcpy(&v, rule.uValue, 4);
      OutHex("0x", v, 8);
      return;
    }
  }
}

// One character of an ASCII rule: printable runs gather into one quoted
// string of at most lWidth characters per line, extended by retracting its
// closing quote; other bytes stand alone as numbers.
void PrintAscii(uint16_t wIndex, uint16_t wIndent, uint32_t lInstance) {
  int8_t c = static_cast<int8_t>(raRule[wIndex].uValue[0]);
  if (c < 32 || c > 126) {
    wInString = 0;
    PrintLabel(wIndex, wIndent, lInstance);
    OutDecimal(c, 1);
    return;
  }
  if (wInString && lInstance < lStringEnd) {
    RetractOutput();
  } else {
    // A new run, or one whose line is full: a new line, which a continued
    // run ends lWidth characters after the full one.
    PrintLabel(wIndex, wIndent, lInstance);
    OutChar('"');
    lStringEnd = (wInString ? lStringEnd : lInstance) + lWidth;
    wInString = 1;
  }
  char* p = OutSpace(2);
  p[0] = static_cast<char>(c);
  p[1] = '"';
  OutCommit(2);
}

// Writes a float field with the fewest fraction digits it needs: at most 15
// for a DFLOAT ("E"), 6 for an SFLOAT ("e").
void PrintFloat(const Rule& rule) {
  double v = FloatField(rule);
  char text[kFloatTextMax];
  size_t n = rule.wType == TYPE_SFLOAT ? ShortestFloat(text, v, 7, 6, false)
                                       : ShortestFloat(text, v, 16, 15, true);
  OutBytes(text, n);
}

}  // namespace

void ResetListing() {
  wShowHeader = 1;
  wOffsetMark = 1;
  wInString = 0;
  lStringEnd = 0;
}

void PrintLabel(uint16_t wIndex, uint16_t wIndent, uint32_t lInstance) {
  if (wShowHeader) {
    wShowHeader = 0;
    PrintHeader();
  }
  if (wOffsetMark != 0) {
    PrintOffsetLine(wIndent);
    wOffsetMark = 0;
  }
  OutChar('\n');
  OutIndent(wIndent);
  PrintLabelColumn(wIndex, lInstance);
  int column = 3 * wIndent + kLabelColumn;
  if (column < kValueColumn) OutBlanks(static_cast<size_t>(kValueColumn - column));
}

void BeginRule() {
  if (lOffset > lStart && OutRoom() < lWidth) FlushOutput();
  wInString = 0;
}

uint16_t ListBlock(uint16_t wIndex, uint16_t wIndent, uint32_t lInstance) {
  if (strcmp(raRule[wIndex].sLabel, "..") == 0) return wIndent;
  if (!(raRule[wIndex].wFlags & FLAG_OMIT)) {
    PrintLabel(wIndex, wIndent, lInstance);
    OutChar('\n');
  }
  return static_cast<uint16_t>(wIndent + 1);
}

void ListField(uint16_t wIndex, uint16_t wIndent, uint32_t lInstance,
               bool bZero, bool bHidden) {
  const Rule& rule = raRule[wIndex];
  if ((rule.wFlags & FLAG_OMIT0) && bZero) {
    wOffsetMark = 2;
    wInString = 0;
    return;
  }
  if (rule.wFlags & FLAG_OMIT) {
    wOffsetMark = 1;
    return;
  }
  bool bFloat = rule.wType == TYPE_SFLOAT || rule.wType == TYPE_DFLOAT;
  // A float listed as INF or NAN is never taken as a number later, whether
  // or not its line is written.
  if (bFloat && !std::isfinite(FloatField(rule)))
    waDefined[wIndex] = VALUE_NOT_FINITE;
  // Whatever would be written here is discarded by AfterField. A count
  // given by reference is evaluated again for the label and can end the
  // listing there, so such a field is written out in full all the same.
  if (bHidden && !(rule.wFlags & FLAG_LEN_REF)) return;
  if (rule.wType == TYPE_ASCII) {
    PrintAscii(wIndex, wIndent, lInstance);
    return;
  }
  PrintLabel(wIndex, wIndent, lInstance);
  if (bFloat)
    PrintFloat(rule);
  else
    PrintInteger(rule);
}

void AfterField() {
  if (lOffset <= lStart) {
    DiscardOutput();
    wInString = 0;
    wShowHeader = 1;
    wOffsetMark = 1;
  } else if (OutRoom() <= 1) {
    wInString = 0;
    FlushOutput();
  } else if (!wInString && OutRoom() < lWidth) {
    FlushOutput();
  }
}

void EndRule(uint16_t wIndex) {
  if (wIndex != wMatched || (raRule[wIndex].wFlags & FLAG_OMIT)) return;
  OutChar('\n');
  if (wOffsetMark == 2) wOffsetMark = 1;
}

}  // namespace vexlor
