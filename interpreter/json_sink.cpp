#include "interpreter/json_sink.h"

#include <bit>
#include <cstring>

#include "interpreter/decode.h"
#include "interpreter/digits.h"
#include "interpreter/floats.h"
#include "interpreter/run_records.h"
#include "interpreter/shown.h"

namespace vexlor {
namespace {

// Every object but the header is made in one piece of the output buffer,
// of at most this many bytes: the keys, two numbers of 32-bit offsets and
// sizes, the longest path, the longest value and shown text.
constexpr size_t kLabelMax = kLabelField * kJsonByteMax;
constexpr size_t kPathObjectMax = kJsonPathMax + kLabelMax + 12;  // "[N]"
// Schema 2's ,"pass":N,"label":"L","index":[I,N].
constexpr size_t kSchema2Max = 20 + 12 + kLabelMax + 12 + kJsonIndexMax + 12;
constexpr size_t kObjectMax = 224 + kPathObjectMax + 2 * kJsonNumberMax + kSchema2Max;
// An ASCII object at its longest must fit the buffer with room to spare.
static_assert(kObjectMax + kJsonRunMax * kJsonByteMax < kOutputBufferSize);

// The "type" member by type code, from the one list of rule types: the
// text from the path's closing quote on, each in 32 bytes so that it is
// copied in one move.
struct Keyword {
  char text[32];
  size_t len;
};

#define VEXLOR_TYPE_KEY(name) "\",\"type\":\"" #name "\""
constexpr Keyword KeywordOf(uint16_t wType) {
  switch (wType) {
#define VEXLOR_KEYWORD_CASE(code, name, ...) \
  case code: return {VEXLOR_TYPE_KEY(name), sizeof VEXLOR_TYPE_KEY(name) - 1};
    VEXLOR_RULE_TYPES(VEXLOR_KEYWORD_CASE)
    VEXLOR_RULE_TYPES_V1(VEXLOR_KEYWORD_CASE)
#undef VEXLOR_KEYWORD_CASE
  }
  return {VEXLOR_TYPE_KEY(?), sizeof VEXLOR_TYPE_KEY(?) - 1};
}
#undef VEXLOR_TYPE_KEY

constexpr int kKeywordCodes = 64;
struct KeywordTable {
  Keyword of[kKeywordCodes];
  constexpr KeywordTable() : of() {
    for (int t = 0; t < kKeywordCodes; ++t) of[t] = KeywordOf(static_cast<uint16_t>(t));
  }
};
constexpr KeywordTable kKeywords;

template <size_t N>
char* Put(char* p, const char (&text)[N]) {
  memcpy(p, text, N - 1);
  return p + N - 1;
}

char* PutBytes(char* p, const char* bytes, size_t n) {
  memcpy(p, bytes, n);
  return p + n;
}

// Copies n bytes, most often a few, as one fixed move of 32 when they are
// no more: the source holds 32 readable bytes and the object's room in the
// buffer has them to spare (kObjectMax).
char* PutShort(char* p, const char* bytes, size_t n) {
  memcpy(p, bytes, n <= 32 ? 32 : n);
  return p + n;
}

// The number of decimal digits of m (1 for 0), from its bit length.
inline size_t DecimalDigits(uint32_t m) {
  static constexpr uint32_t kTens[] = {0,         10,        100,     1000,
                                       10000,     100000,    1000000, 10000000,
                                       100000000, 1000000000};
  size_t t = (static_cast<size_t>(std::bit_width(m | 1)) * 1233) >> 12;
  return t + 1 - (m < kTens[t]);
}

// Exactly four digits of x (below 10000).
inline char* Put4(char* p, uint32_t x) {
  uint32_t hi = x / 100;
  Put2(p, hi);
  Put2(p + 2, x - 100 * hi);
  return p + 4;
}

// x (below 10000) without leading zeros.
inline char* PutUpTo4(char* p, uint32_t x) {
  if (x < 100) {
    if (x < 10) {
      *p = static_cast<char>('0' + x);
      return p + 1;
    }
    Put2(p, x);
    return p + 2;
  }
  uint32_t hi = x / 100;
  if (hi < 10) {
    *p = static_cast<char>('0' + hi);
  } else {
    Put2(p, hi);
    ++p;
  }
  Put2(p + 1, x - 100 * hi);
  return p + 3;
}

// A 32-bit number in decimal, four digits at a time: the branches on its
// length rarely change between one offset and the next.
inline char* PutU32(char* p, uint32_t m) {
  if (m < 10000) return PutUpTo4(p, m);
  if (m < 100000000) {
    uint32_t hi = m / 10000;
    return Put4(PutUpTo4(p, hi), m - 10000 * hi);
  }
  uint32_t hi = m / 100000000, mid = m - 100000000 * hi;
  uint32_t lo = mid % 10000;
  return Put4(Put4(PutUpTo4(p, hi), mid / 10000), lo);
}

// m (below 100,000) as five decimal digits in the top five bytes of a
// register, the first in the lowest of them, below three '0's: shifted
// right by 8 * (8 - n) it holds m's last n digits first in its low byte.
inline uint64_t FiveDigits(uint32_t m) {
  uint32_t hi = m / 10000, lo = m - 10000 * hi;
  uint32_t a = lo / 100, b = lo - 100 * a;
  uint16_t pa, pb;
  memcpy(&pa, kDigitPairs + 2 * a, 2);
  memcpy(&pb, kDigitPairs + 2 * b, 2);
  return 0x303030u | uint64_t{'0' + hi} << 24 | uint64_t{pa} << 32 |
         uint64_t{pb} << 48;
}

// m (below 100,000) in decimal: its digits stored whole from the first
// significant one (the bytes past them are written over next).
inline char* PutBelow100000(char* p, uint32_t m) {
  uint64_t t = FiveDigits(m);
  size_t n = DecimalDigits(m);
  uint64_t x = t >> (8 * (8 - n));
  memcpy(p, &x, 8);
  return p + n;
}

char* PutUnsigned(char* p, uint64_t v) {
  if (v <= 0xFFFFFFFFu) return PutU32(p, static_cast<uint32_t>(v));
  return p + JsonUnsigned(p, v);
}

// The label as JSON string text, made once per rule.
const char* Label(JsonSink& j, const Entry& e, size_t* len) {
  uint16_t r = e.wRule < kMaxRulesV1 ? e.wRule : kMaxRulesV1 - 1;
  if (!j.baLabelMade[r]) {
    j.baLabelLen[r] = static_cast<uint8_t>(JsonName(j.saLabel[r], kLabelMax, e.sLabel));
    j.baLabelMade[r] = 1;
  }
  *len = j.baLabelLen[r];
  return j.saLabel[r];
}

uint16_t Level(const Entry& e) {
  return e.wIndent < kMaxRulesV1 ? e.wIndent : kMaxRulesV1;
}

// Whether the entry's path segment carries its instance number: where the
// text listing numbers it, and in schema 2 wherever the rule can repeat.
inline bool Numbered(const JsonSink& j, const Entry& e) {
  return (e.bNumbered | (e.bRepeats & j.bRepeatMask)) != 0;
}

// The entry's label with "[N]" when it is Numbered.
char* PutSegment(JsonSink& j, char* p, const Entry& e) {
  size_t len;
  const char* label = Label(j, e, &len);
  p = PutShort(p, label, len);
  if (Numbered(j, e)) {
    *p++ = '[';
    p = PutU32(p, e.lInstance);
    *p++ = ']';
  }
  return p;
}

// The whole path: the enclosing blocks' labels, then the entry's.
char* PutPath(JsonSink& j, char* p, const Entry& e) {
  p = PutShort(p, j.saPath, j.waPathEnd[Level(e)]);
  return PutSegment(j, p, e);
}

// Makes ,"size":N,"path":"<path> without "[N]" at p, and keeps it for
// the rule when it fits.
[[gnu::noinline]] char* MakeSizeAndPath(JsonSink& j, char* p, const Entry& e) {
  uint16_t r = e.wRule < kMaxRulesV1 ? e.wRule : kMaxRulesV1 - 1;
  uint16_t d = Level(e);
  char* start = p;
  p = Put(p, ",\"size\":");
  p = PutU32(p, e.lSize);
  p = Put(p, ",\"path\":\"");
  p = PutShort(p, j.saPath, j.waPathEnd[d]);
  size_t len;
  const char* label = Label(j, e, &len);
  p = PutShort(p, label, len);
  size_t n = static_cast<size_t>(p - start);
  j.baHeadLen[r] = 0;
  if (n <= kJsonHeadMax) {
    memcpy(j.saHead[r], start, n);
    j.baHeadLen[r] = static_cast<uint8_t>(n);
    j.laHeadGen[r] = j.laPathGen[d];
    j.waHeadLevel[r] = d;
    j.laHeadSize[r] = e.lSize;
  }
  return p;
}

// ,"size":N,"path":"<path> without "[N]": most entries of a rule share
// it, so it is made once and then copied while it stays the same.
inline char* PutSizeAndPath(JsonSink& j, char* p, const Entry& e) {
  uint16_t r = e.wRule < kMaxRulesV1 ? e.wRule : kMaxRulesV1 - 1;
  uint16_t d = Level(e);
  if (j.baHeadLen[r] != 0 && j.laHeadGen[r] == j.laPathGen[d] &&
      j.waHeadLevel[r] == d && j.laHeadSize[r] == e.lSize) {
    memcpy(p, j.saHead[r], kJsonHeadMax);
    return p + j.baHeadLen[r];
  }
  return MakeSizeAndPath(j, p, e);
}

// Schema 2's keys after "type": ,"pass":N,"label":"L","index":[...], the
// instance numbers of the path.
[[gnu::noinline]] char* PutSchema2(JsonSink& j, char* p, const Entry& e) {
  p = Put(p, ",\"pass\":");
  p = PutU32(p, *j.pPass);
  p = Put(p, ",\"label\":\"");
  size_t len;
  const char* label = Label(j, e, &len);
  p = PutShort(p, label, len);
  p = Put(p, "\",\"index\":[");
  size_t n = j.waIndexEnd[Level(e)];
  p = PutBytes(p, j.saIndex, n);
  if (Numbered(j, e)) {
    p = PutU32(p, e.lInstance);
  } else if (n > 0) {
    --p;  // the last number's comma
  }
  *p++ = ']';
  return p;
}

// The start every entry object shares: offset, size, path and type, up to
// the type keyword's closing quote (and schema 2's keys after it). Made
// for each schema, so that schema 1 pays nothing for the other.
template <bool kSchema2>
char* PutHead(JsonSink& j, char* p, const Entry& e) {
  p = Put(p, "{\"offset\":");
  p = PutU32(p, e.lOffset);
  p = PutSizeAndPath(j, p, e);
  if (kSchema2 ? Numbered(j, e) : e.bNumbered) {
    *p++ = '[';
    p = PutU32(p, e.lInstance);
    *p++ = ']';
  }
  const Keyword& k = kKeywords.of[e.wType < kKeywordCodes ? e.wType : 8];
  memcpy(p, k.text, sizeof k.text);
  p += k.len;
  if constexpr (kSchema2) p = PutSchema2(j, p, e);
  return p;
}

// A SHORT's value (after its key) and its ,"shown": text from one set of
// digits: the value without leading zeros, the shown text with at least
// four (as ShownOf makes it). No branch on the sign or the number of
// digits, which random data would mispredict.
inline char* PutShortValueAndShown(char* p, int32_t v) {
  uint32_t neg = static_cast<uint32_t>(v) >> 31;
  uint32_t m = (static_cast<uint32_t>(v) ^ (0u - neg)) + neg;
  uint64_t d = FiveDigits(m);
  // Five digits less the leading zeros, at least one.
  uint64_t z = ((d >> 24) ^ 0x3030303030u) | uint64_t{1} << 32;
  size_t n = 5 - (static_cast<size_t>(__builtin_ctzll(z)) >> 3);
  size_t nShown = n < 4 ? 4 : n;
  *p = '-';
  p += neg;
  uint64_t x = d >> (8 * (8 - n));
  memcpy(p, &x, 8);
  p = Put(p + n, ",\"shown\":\"");
  *p = '-';
  p += neg;
  x = d >> (8 * (8 - nShown));
  memcpy(p, &x, 8);
  return p + nShown;
}

// "value" and "shown" of a number of type kCode: the value as JSON reads
// numbers (a hex type's unsigned), then the text the text listing shows
// (shown.h), both from the type's row.
template <uint16_t kCode>
inline char* PutNumberOf(char* p, const Entry& e) {
  using namespace shown_detail;
  constexpr TypeInfo t = kRowOf<kCode>;
  if constexpr (t.shown == SHOWN_DECIMAL && t.number == NUM_SIGNED &&
                t.size == 2 && t.digits == 4) {
    p = Put(p, ",\"value\":");
    return PutShortValueAndShown(p, ValueAs<IntOf<2, true>>(e));
  }
  p = Put(p, ",\"value\":");
  if constexpr (t.number == NUM_EXACT) {
    uint64_t x = ValueAs<uint64_t>(e);
    if (e.pValue[8] != 0) {
      p += JsonSigned(p, static_cast<int64_t>(x));
    } else {
      p = PutUnsigned(p, x);
    }
  } else if constexpr (t.shown == SHOWN_DECIMAL && t.number == NUM_SIGNED &&
                t.size <= 2) {
    // Below 100,000: the digits without branches on their number, which
    // random data would mispredict.
    int32_t v = ValueAs<IntOf<t.size, true>>(e);
    *p = '-';
    p += v < 0;
    p = PutBelow100000(p, v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v));
  } else if constexpr (t.shown == SHOWN_DECIMAL && t.number == NUM_SIGNED) {
    int32_t v = ValueAs<IntOf<t.size, true>>(e);
    *p = '-';
    p += v < 0;
    p = PutU32(p, v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v));
  } else if constexpr (t.shown == SHOWN_DECIMAL && t.number == NUM_QUAD) {
    p += JsonSigned(p, ValueAs<int64_t>(e));
  } else if constexpr (t.shown == SHOWN_DECIMAL || t.shown == SHOWN_HEX) {
    p = PutUnsigned(p, ValueAs<IntOf<t.size, false>>(e));
  } else if constexpr (t.shown == SHOWN_FLOAT || t.shown == SHOWN_FLOAT_UPPER) {
    using T = std::conditional_t<t.size == 4, float, double>;
    p += JsonFloat(p, ValueAs<T>(e), t.size == 4);
  } else {
    // Not a number: the walk lists no such field here.
    p = Put(p, "null");
  }
  p = Put(p, ",\"shown\":\"");
  return p + ShownOf<kCode>(p, e);
}

// The same for any type.
[[gnu::noinline]] char* PutAnyNumber(char* p, const Entry& e) {
  switch (static_cast<RuleTypeCode>(e.wType)) {
#define VEXLOR_NUMBER_CASE(code, name, ...) \
  case TYPE_##name: return PutNumberOf<code>(p, e);
    VEXLOR_RULE_TYPES(VEXLOR_NUMBER_CASE)
  }
  switch (static_cast<RuleTypeCodeV1>(e.wType)) {
    VEXLOR_RULE_TYPES_V1(VEXLOR_NUMBER_CASE)
#undef VEXLOR_NUMBER_CASE
  }
  // A code that is no type: the walk lists no such field.
  return Put(p, ",\"value\":null,\"shown\":\"");
}

// The same, with the commonest type in line.
inline char* PutNumber(char* p, const Entry& e) {
  if (e.wType != TYPE_SHORT) return PutAnyNumber(p, e);
  return PutNumberOf<TYPE_SHORT>(p, e);
}

template <bool kSchema2>
void ListNumber(JsonSink& j, Output& out, const Entry& e) {
  char* start = OutSpace(out, kObjectMax);
  char* p = PutHead<kSchema2>(j, start, e);
  p = PutNumber(p, e);
  p = Put(p, "\"}\n");
  OutCommit(out, static_cast<size_t>(p - start));
}

// A HEX line or an ASCIIZ text as one object whose "text" holds its bytes
// (an ASCIIZ text's without its terminator).
static_assert(kObjectMax + kRunPiece * kJsonByteMax < kOutputBufferSize);
template <bool kSchema2>
void ListBytes(JsonSink& j, Output& out, const Entry& e) {
  uint32_t n = e.lSize;
  if (e.wType == TYPE_ASCIIZ && n > 0 && e.pValue[n - 1] == 0) --n;
  char* start = OutSpace(out, kObjectMax + n * kJsonByteMax);
  char* p = PutHead<kSchema2>(j, start, e);
  p = Put(p, ",\"text\":\"");
  p += JsonText(p, e.pValue, n);
  p = Put(p, "\"}\n");
  OutCommit(out, static_cast<size_t>(p - start));
}

// A UTF text's characters as JSON string text: an invalid sequence as
// U+FFFD; the terminator of a text of -1 bytes left out.
size_t PutUtfText(char* out, const Entry& e) {
  bool bUtf16 = e.wType != TYPE_UTF8, bBig = e.wType == TYPE_UTF16BE;
  const unsigned char* p = e.pValue;
  size_t k = 0;
  for (uint32_t i = 0, n = e.lSize; i < n;) {
    DecodedChar c = bUtf16 ? Utf16Char(p + i, n - i, bBig) : Utf8Char(p + i, n - i);
    i += c.nBytes;
    if (c.bValid && c.cp == 0 && i == n && e.bTerminated) break;
    if (!c.bValid) {
      memcpy(out + k, "\xEF\xBF\xBD", 3);
      k += 3;
    } else if (c.cp < 0x80) {
      k += JsonTextByte(out + k, static_cast<unsigned char>(c.cp));
    } else {
      k += Utf8Encode(out + k, c.cp);
    }
  }
  return k;
}

// An object of a newer type, or of any type in a file that has names or
// orders: the value's keys, then "name" and "order" where they apply.
// The most its value, text and name take: a text piece (which has no
// name); a value (a number, a code or a number written as text) with its
// text and its name. Each object asks for the room of its kind only, so
// that a listing of values is written out in whole buffers.
constexpr size_t kNewerTextMax = kRunPiece * kJsonByteMax;
constexpr size_t kNewerValueMax =
    (64 + kMaxTextBytes) * kJsonByteMax + 2 * kJsonNumberMax + kShownMax + 128;
static_assert(kObjectMax + kNewerTextMax < kOutputBufferSize &&
              kObjectMax + kNewerValueMax < kOutputBufferSize);
inline size_t NewerRoom(const Entry& e) {
  switch (e.wType) {
    case TYPE_UTF8: case TYPE_UTF16LE: case TYPE_UTF16BE: case TYPE_HEX:
    case TYPE_ASCIIZ:
      return kObjectMax + kNewerTextMax;
  }
  return kObjectMax + kNewerValueMax;
}

// The keys of an object of ListNewer that hold its value, by its type: a
// switch over the first types, then one over the newer ones, neither with
// a default, so that a type added to either is named by the compiler
// where it is not handled. Types that never reach a sink as values are
// listed as numbers, as every other value.
char* PutNewerValue(char* p, const Entry& e) {
  switch (static_cast<RuleTypeCode>(e.wType)) {
    case TYPE_HEX: case TYPE_ASCIIZ: {
      uint32_t n = e.lSize;
      if (e.wType == TYPE_ASCIIZ && n > 0 && e.pValue[n - 1] == 0) --n;
      p = Put(p, ",\"text\":\"");
      p += JsonText(p, e.pValue, n);
      *p++ = '"';
      return p;
    }
    case TYPE_ASCII: case TYPE_TINY: case TYPE_SHORT: case TYPE_LONG:
    case TYPE_XTINY: case TYPE_XSHORT: case TYPE_XLONG: case TYPE_SFLOAT:
    case TYPE_DFLOAT: case TYPE_UTINY: case TYPE_USHORT: case TYPE_ULONG:
    case TYPE_QUAD: case TYPE_UQUAD: case TYPE_XQUAD:
    case TYPE_RECORD: case TYPE_UNDEFINE: case TYPE_RETURN: case TYPE_NEXT:
    case TYPE_EXIT: case TYPE_BREAK: case TYPE_RESCIND: case TYPE_SEEK:
      p = PutNumber(p, e);
      *p++ = '"';
      return p;
  }
  switch (static_cast<RuleTypeCodeV1>(e.wType)) {
    case TYPE_UTF8: case TYPE_UTF16LE: case TYPE_UTF16BE:
      p = Put(p, ",\"text\":\"");
      p += PutUtfText(p, e);
      *p++ = '"';
      return p;
    case TYPE_OCTAL: case TYPE_DECIMAL:
      if (e.bNoNumber) {
        p = Put(p, ",\"value\":null");
      } else {
        p = PutNumber(p, e);
        *p++ = '"';
      }
      p = Put(p, ",\"text\":\"");
      p += JsonText(p, e.pText, e.lSize);
      *p++ = '"';
      return p;
    case TYPE_CODE:
      // The text is what the text listing shows: no "shown".
      p = Put(p, ",\"value\":");
      p = PutUnsigned(p, ValueAs<uint64_t>(e));
      p = Put(p, ",\"text\":\"");
      p += JsonText(p, e.pText, e.lSize);
      *p++ = '"';
      return p;
    case TYPE_BITS:
      p = PutNumber(p, e);
      p = Put(p, "\",\"bit\":");
      *p++ = static_cast<char>('0' + e.bBit);
      p = Put(p, ",\"bits\":");
      return PutU32(p, e.bBits);
    case TYPE_LET: case TYPE_VLQ: case TYPE_LEB128: case TYPE_SLEB128:
    case TYPE_IF: case TYPE_ELSE: case TYPE_SWITCH: case TYPE_CASE:
    case TYPE_DEFAULT: case TYPE_CHECK: case TYPE_ORDER: case TYPE_AT:
      break;
  }
  p = PutNumber(p, e);
  *p++ = '"';
  return p;
}

template <bool kSchema2>
[[gnu::noinline]] void ListNewer(JsonSink& j, Output& out, const Entry& e) {
  char* start = OutSpace(out, NewerRoom(e));
  char* p = PutHead<kSchema2>(j, start, e);
  p = PutNewerValue(p, e);
  if (e.sName != nullptr) {
    p = Put(p, ",\"name\":\"");
    p += JsonName(p, kMaxTextBytes * kJsonByteMax, e.sName);
    *p++ = '"';
  }
  if (j.bOtherOrder) p = j.wHeaderOrder == ORDER_LSB ? Put(p, ",\"order\":\"MSB\"")
                                                   : Put(p, ",\"order\":\"LSB\"");
  p = Put(p, "}\n");
  OutCommit(out, static_cast<size_t>(p - start));
}

void StartRun(JsonSink& j, Output& out, const Entry& e) {
  char* start = OutSpace(out, kObjectMax + kJsonByteMax);
  char* p = Put(start, "{\"offset\":");
  p = PutUnsigned(p, e.lOffset);
  p = Put(p, ",\"size\":");
  j.nRunStart = OutPending(out);
  j.nRunSize = j.nRunStart + static_cast<size_t>(p - start);
  *p++ = '1';
  j.nRunDigits = 1;
  p = Put(p, ",\"path\":\"");
  p = PutPath(j, p, e);
  p = Put(p, "\",\"type\":\"ASCII\"");
  if (j.bSchema2) p = PutSchema2(j, p, e);
  p = Put(p, ",\"text\":\"");
  p += JsonTextByte(p, e.pValue[0]);
  p = Put(p, "\"}\n");
  OutCommit(out, static_cast<size_t>(p - start));
  j.nRunEnd = OutPending(out);
  j.bInRun = 1;
  j.wRunRule = e.wRule;
  j.lRunNext = e.lInstance + 1;
  j.lRunBytes = 1;
}

// Writes out the objects before the run and moves the run to the start
// of the buffer, so that it can go on growing.
void MoveRunToFront(JsonSink& j, Output& out) {
  size_t n = j.nRunEnd - j.nRunStart;
  memcpy(j.saRunCopy, out.saBuf + j.nRunStart, n);
  out.nPending = j.nRunStart;
  FlushOutput(out);
  memcpy(OutSpace(out, n), j.saRunCopy, n);
  OutCommit(out, n);
  j.nRunSize -= j.nRunStart;
  j.nRunEnd = n;
  j.nRunStart = 0;
}

// One more byte of the open run: the closing `"}` and line end move
// behind it, and the size is written again in place.
void ExtendRun(JsonSink& j, Output& out, unsigned char byte) {
  // The byte, the closing, and one more digit of the size.
  if (kOutputBufferSize - j.nRunEnd < kJsonByteMax + 4) MoveRunToFront(j, out);
  char* buf = out.saBuf;
  char* p = buf + j.nRunEnd - 3;  // the run's closing "}\n
  p += JsonTextByte(p, byte);
  p = Put(p, "\"}\n");
  j.nRunEnd = static_cast<size_t>(p - buf);
  ++j.lRunBytes;
  ++j.lRunNext;
  // The size counts up in place: its trailing 9s turn 0 and the digit
  // before them goes up; when every digit was 9, a 1 goes in front.
  char* first = buf + j.nRunSize;
  char* d = first + j.nRunDigits - 1;
  while (d >= first && *d == '9') *d-- = '0';
  if (d >= first) {
    ++*d;
  } else {
    memmove(first + 1, first, j.nRunEnd - j.nRunSize);
    *first = '1';
    ++j.nRunEnd;
    ++j.nRunDigits;
  }
  out.nPending = j.nRunEnd;
}

void ListAscii(JsonSink& j, Output& out, const Entry& e) {
  if (j.bInRun && e.wRule == j.wRunRule && e.lInstance == j.lRunNext &&
      j.lRunBytes < kJsonRunMax && OutPending(out) == j.nRunEnd) {
    ExtendRun(j, out, e.pValue[0]);
    return;
  }
  StartRun(j, out, e);
}

void ListRecordLine(JsonSink& j, Output& out, const Entry& e, const char* type,
                    bool bSize, uint32_t lSize) {
  char* start = OutSpace(out, kObjectMax);
  char* p = Put(start, "{\"offset\":");
  p = PutUnsigned(p, e.lOffset);
  p = Put(p, ",\"path\":\"");
  p = PutPath(j, p, e);
  p = Put(p, "\",\"type\":\"");
  p = PutBytes(p, type, strlen(type));
  *p++ = '"';
  if (j.bSchema2) p = PutSchema2(j, p, e);
  if (bSize) {
    p = Put(p, ",\"size\":");
    p = PutUnsigned(p, lSize);
  }
  p = Put(p, "}\n");
  OutCommit(out, static_cast<size_t>(p - start));
}

bool IsNamed(const Entry& e) {
  const char* s = e.sLabel;
  return !(s[0] == '.' && s[1] == '.' && s[2] == '\0');
}

const char* EndName(EndKind kind) {
  switch (kind) {
    case END_EOF: return "eof";
    case END_RANGE: return "range";
    case END_EXIT: return "exit";
    case END_ERROR: return "error";
    case END_NONE: case END_NOTHING: break;
  }
  return "eof";
}

// An entry of a file with the newer types, or of schema 2: out of line,
// so that schema 1's common path is made as it would be without schema 2.
[[gnu::noinline]] void ListOutOfLine(JsonSink& j, Output& out, const Entry& e) {
  if (!j.bSchema2) {
    ListNewer<false>(j, out, e);
  } else if (j.bNewer) {
    ListNewer<true>(j, out, e);
  } else if (e.wType == TYPE_HEX || e.wType == TYPE_ASCIIZ) {
    ListBytes<true>(j, out, e);
  } else {
    ListNumber<true>(j, out, e);
  }
}

// A labelled block's instance: its members' path, and its RECORD object.
// Out of line, so that the many instances of unnamed blocks (a REPEAT
// round each) cost a test only.
[[gnu::noinline]] void ListNamedBlock(JsonSink& j, Output& out, const Entry& e) {
  uint16_t d = Level(e);
  if (d >= kMaxRulesV1) return;
  // The members' path: this block's, and a dot. A path that would not fit
  // keeps the outer labels only.
  char segment[kPathObjectMax];
  size_t n = static_cast<size_t>(PutSegment(j, segment, e) - segment);
  size_t at = j.waPathEnd[d];
  if (at + n + 1 > kJsonPathMax) {
    RefuseOutput(out, "Labels nested too deeply for the JSON listing");
    return;
  }
  size_t end = n == 0 ? at : at + n + 1;
  // The members' path is new unless it is this block's last one again.
  if (j.laPathBase[d + 1] != j.laPathGen[d] || j.waPathEnd[d + 1] != end ||
      memcmp(j.saPath + at, segment, n) != 0) {
    memcpy(j.saPath + at, segment, n);
    if (n != 0) j.saPath[at + n] = '.';
    j.waPathEnd[d + 1] = static_cast<uint16_t>(end);
    j.laPathGen[d + 1] = ++j.lPathGens;
    j.laPathBase[d + 1] = j.laPathGen[d];
  }
  if (j.bSchema2) {
    // The members' instance numbers: this block's, and its own when its
    // segment carries one.
    size_t k = j.waIndexEnd[d];
    if (n != 0 && Numbered(j, e) && k + 11 <= kJsonIndexMax) {
      k = static_cast<size_t>(PutU32(j.saIndex + k, e.lInstance) - j.saIndex);
      j.saIndex[k++] = ',';
    }
    j.waIndexEnd[d + 1] = static_cast<uint16_t>(k);
  }
  j.laRecordMade[d] = 0;
  if (e.wShown != SHOW_LISTED) return;
  ListRecordLine(j, out, e, "RECORD", false, 0);
  j.laRecordMade[d] = j.lDiscards;
}

}  // namespace

void JsonStart(JsonSink& j, Output& out, const ListingInfo& info) {
  j.bSchema2 = info.iSchema == 2;
  j.bRepeatMask = j.bSchema2;
  j.pPass = info.pPass;
  j.waPathEnd[0] = 0;
  j.waIndexEnd[0] = 0;
  memset(j.laPathGen, 0, sizeof j.laPathGen);
  memset(j.laPathBase, 0xFF, sizeof j.laPathBase);
  j.lPathGens = 0;
  memset(j.baHeadLen, 0, sizeof j.baHeadLen);
  memset(j.baLabelMade, 0, sizeof j.baLabelMade);
  memset(j.laRecordMade, 0, sizeof j.laRecordMade);
  j.lDiscards = 1;
  j.bInRun = 0;
  j.bNewer = info.bNewer;
  j.bOutOfLine = j.bNewer || j.bSchema2;
  j.bRunRecords = j.bSchema2 && info.bRunRecords;
  j.bOtherOrder = false;
  j.wHeaderOrder = info.wFileOrder;
  // The header goes out at once, so that discarding what lies before the
  // start offset never takes it along.
  char* start = OutSpace(out, kOutputBufferSize);
  char* p = Put(start, "{\"file\":\"");
  p += JsonName(p, kOutputBufferSize - 64, info.sBinaryName);
  p = Put(p, "\",\"order\":\"");
  p = info.wFileOrder != ORDER_LSB ? Put(p, "MSB") : Put(p, "LSB");
  p = Put(p, "\",\"size\":");
  p = info.bSizeKnown ? PutUnsigned(p, info.lFileSize) : Put(p, "null");
  if (j.bSchema2) p = Put(p, ",\"schema\":2");
  p = Put(p, "}\n");
  OutCommit(out, static_cast<size_t>(p - start));
  FlushOutput(out);
}

void JsonBeginRule(JsonSink& j) { j.bInRun = 0; }

void JsonListBlock(JsonSink& j, Output& out, const Entry& e) {
  j.bInRun = 0;
  if (IsNamed(e)) ListNamedBlock(j, out, e);
}

void JsonEndBlock(JsonSink& j, Output& out, const Entry& e, uint32_t lEnd) {
  j.bInRun = 0;
  if (!IsNamed(e)) return;
  uint16_t d = Level(e);
  if (d >= kMaxRulesV1 || j.laRecordMade[d] != j.lDiscards) return;
  j.laRecordMade[d] = 0;
  ListRecordLine(j, out, e, "END", true, lEnd - e.lOffset);
}

void JsonListField(JsonSink& j, Output& out, const Entry& e) {
  // A hidden instance ends a run; a label that could not be made ends
  // the listing with its error. (Tested one after the other: the walk has
  // just stored them byte by byte, and one wide load of both would wait.)
  if (e.wShown != SHOW_LISTED) {
    j.bInRun = 0;
    return;
  }
  if (e.bLabelFailed) {
    j.bInRun = 0;
    return;
  }
  if (e.wType == TYPE_ASCII) {
    ListAscii(j, out, e);
    return;
  }
  j.bInRun = 0;
  // Newer entries and schema 2 go out of line, with one test for both.
  if (j.bOutOfLine) {
    ListOutOfLine(j, out, e);
    return;
  }
  if (e.wType == TYPE_HEX || e.wType == TYPE_ASCIIZ) {
    ListBytes<false>(j, out, e);
    return;
  }
  ListNumber<false>(j, out, e);
}

namespace {

// The decimal digits of an offset below 10^8 in a register: digit values,
// the last digit in the low byte, so that a run counts them up by its step
// without a division and writes them without waiting on stored bytes.
struct OffsetDigits {
  uint64_t d;
  size_t n;
};

OffsetDigits MakeDigits(uint32_t v) {
  OffsetDigits r{0, 0};
  do {
    r.d |= uint64_t{v % 10} << (8 * r.n);
    v /= 10;
    ++r.n;
  } while (v != 0);
  return r;
}

// The digits at p as text; 8 bytes are stored, the bytes past them are
// written over next.
inline char* PutDigits(char* p, const OffsetDigits& o) {
  uint64_t c = __builtin_bswap64(o.d | 0x3030303030303030u) >> (8 * (8 - o.n));
  memcpy(p, &c, 8);
  return p + o.n;
}

// Adds `step` (below 10): every byte biased by 246 carries out of itself
// when its digit reaches 10; the bytes that did not carry lose the bias.
inline void AddStep(OffsetDigits& o, uint32_t step) {
  uint64_t u = o.d + 0xF6F6F6F6F6F6F6F6u + step;
  uint64_t biased = (u >> 7) & 0x0101010101010101u;
  o.d = u - biased * 0xF6;
  if (o.n < 8 && (o.d >> (8 * o.n)) != 0) ++o.n;
}

// What the objects of a run share around the numbers that change:
// `{"offset":` O, `head`, and for a numbered path I (the instance number)
// and `tail`; then the value. `head` is copied kJsonHeadMax bytes whole
// when it fits them, `tail` (then at most 31 bytes) 32.
struct RunKeys {
  const char* head;
  size_t nHead;
  const char* tail;
  size_t nTail;
};
constexpr size_t kRunTail = 32;

// Whether the offsets of a run, and its instance numbers when they are
// listed, all have at most 8 digits, so that they count up in OffsetDigits.
inline bool EightDigits(const ValueRun& r, bool bNumbered) {
  return uint64_t{r.first.lOffset} + uint64_t{r.lStep} * r.lValues < 100000000u &&
         (!bNumbered || uint64_t{r.first.lInstance} + r.lValues < 100000000u);
}

// The objects of a run whose path changes at most in its instance number:
// the offset, the shared keys, then each value by `put`.
// `room`: what the one-by-one object asks for. Each object ends with the
// start of the next, written past its end in the buffer's free room.
template <bool kNumbered, class PutValue>
uint32_t PlainRun(Output& out, const ValueRun& r, const RunKeys& keys,
                  size_t room, PutValue put) {
  // What the loop reads it holds in locals: every byte it writes to the
  // buffer could otherwise be where the run or the buffer's fill lies. The
  // fill is stored after each object all the same (an interrupt writes the
  // buffer out up to it), but never read back.
  const unsigned char* values = r.pValues;
  const uint32_t lStep = r.lStep, lValues = r.lValues;
  const char* const head = keys.head;
  const size_t nHead = keys.nHead;
  char* const buf = out.saBuf;
  size_t nPending = out.nPending;
  uint32_t lOffset = r.first.lOffset, lInstance = r.first.lInstance;
  bool bShort = EightDigits(r, kNumbered);
  OffsetDigits digits = bShort ? MakeDigits(lOffset) : OffsetDigits{0, 0};
  OffsetDigits instance =
      kNumbered && bShort ? MakeDigits(lInstance) : OffsetDigits{0, 0};
  uint32_t i = 0;
  constexpr size_t kStart = sizeof "{\"offset\":" - 1;
  if (lValues == 0 || kOutputBufferSize - nPending < room) return 0;
  Put(buf + nPending, "{\"offset\":");
  for (; i < lValues && kOutputBufferSize - nPending >= room; ++i) {
    char* start = buf + nPending;
    char* p = start + kStart;
    p = bShort ? PutDigits(p, digits) : PutU32(p, lOffset);
    if (nHead <= kJsonHeadMax)
      memcpy(p, head, kJsonHeadMax);
    else
      memcpy(p, head, nHead);
    p += nHead;
    if constexpr (kNumbered) {
      p = bShort ? PutDigits(p, instance) : PutU32(p, lInstance);
      memcpy(p, keys.tail, kRunTail);
      p += keys.nTail;
      ++lInstance;
      AddStep(instance, 1);
    }
    p = put(p, values + size_t{i} * lStep);
    Put(p, "\"}\n{\"offset\":");
    nPending += static_cast<size_t>(p + 3 - start);
    out.nPending = nPending;
    lOffset += lStep;
    AddStep(digits, lStep);
  }
  return i;
}

// The decimal digits of every magnitude of a SHORT (0 to 32768): five
// digits with leading zeros, the first in the low byte, and in the top
// byte how many of them are significant. One load a value in place of the
// divisions; made once, at the first run of SHORTs.
struct ShortDigits {
  uint64_t of[32769];
};

void MakeShortDigits(ShortDigits& t) {
  uint64_t w = 0x3030303030u;  // "00000"
  uint64_t n = 1;
  uint32_t lMore = 10;  // the first magnitude with one more digit
  for (uint32_t m = 0; m <= 32768; ++m) {
    if (m == lMore) {
      ++n;
      lMore *= 10;
    }
    t.of[m] = w | n << 56;
    // One more in the last digit (the fifth byte); a digit past 9 carries.
    w += uint64_t{1} << 32;
    for (int k = 4; k > 0 && ((w >> (8 * k)) & 0xFF) > '9'; --k)
      w += (uint64_t{1} << (8 * (k - 1))) - (uint64_t{10} << (8 * k));
  }
}

const uint64_t* ShortDigitTable() {
  static ShortDigits table;
  static const bool bMade = (MakeShortDigits(table), true);
  (void)bMade;
  return table.of;
}

// The objects of a run of SHORTs whose offsets and instance numbers have
// at most 8 digits: the SHORT case of PlainRun, written so that each value
// costs a few loads, shifts and stores. The keys up to the value end with
// a '-': kCopy (48 or 64) bytes of the head are copied whole. A value's
// sign and the shown text's sign are written always and passed over when
// the value is not negative.
template <size_t kCopy, bool kNumbered>
[[gnu::noinline]] uint32_t ShortRun(Output& out, const ValueRun& r,
                                    const RunKeys& keys, size_t room) {
  char saHead[kCopy], saTail[kRunTail];
  memcpy(saHead, keys.head, kCopy);
  if constexpr (kNumbered) memcpy(saTail, keys.tail, kRunTail);
  const size_t nHead = keys.nHead, nTail = keys.nTail;
  const uint64_t* const table = ShortDigitTable();
  const unsigned char* values = r.pValues;
  const uint32_t lValues = r.lValues;
  char* const buf = out.saBuf;
  size_t nPending = out.nPending;
  OffsetDigits digits = MakeDigits(r.first.lOffset);
  OffsetDigits instance = kNumbered ? MakeDigits(r.first.lInstance) : OffsetDigits{0, 0};
  constexpr size_t kStart = sizeof "{\"offset\":" - 1;
  constexpr size_t kShownKey = sizeof ",\"shown\":\"" - 1;
  uint32_t i = 0;
  if (lValues == 0 || kOutputBufferSize - nPending < room) return 0;
  Put(buf + nPending, "{\"offset\":");
  for (; i < lValues && kOutputBufferSize - nPending >= room; ++i) {
    char* const start = buf + nPending;
    char* p = PutDigits(start + kStart, digits);
    memcpy(p, saHead, kCopy);
    p += nHead;
    if constexpr (kNumbered) {
      p = PutDigits(p, instance);
      memcpy(p, saTail, kRunTail);
      p += nTail;
      AddStep(instance, 1);
    }
    int16_t x;
    memcpy(&x, values + 2 * size_t{i}, 2);
    int32_t v = x;
    uint32_t neg = static_cast<uint32_t>(v) >> 31;
    uint32_t m = (static_cast<uint32_t>(v) ^ (0u - neg)) + neg;
    uint64_t d = table[m];
    size_t n = d >> 56;
    size_t nShown = n < 4 ? 4 : n;
    p += neg;
    uint64_t w = d >> (8 * (5 - n));
    memcpy(p, &w, 8);
    p += n;
    memcpy(p, ",\"shown\":\"-\0\0\0\0", 16);
    p += kShownKey + neg;
    w = d >> (8 * (5 - nShown));
    memcpy(p, &w, 8);
    p += nShown;
    memcpy(p, "\"}\n{\"offset\":\0\0", 16);
    nPending += static_cast<size_t>(p + 3 - start);
    out.nPending = nPending;
    AddStep(digits, 2);
  }
  return i;
}

// PlainRun with each value made by `put_number(p, e)`, the entry's value
// pointing at it.
template <class PutNumberFn>
uint32_t PlainRunBy(Output& out, const ValueRun& r, const RunKeys& keys,
                    size_t room, bool bNumbered, PutNumberFn put_number) {
  Entry one = r.first;
  auto put = [&one, put_number](char* p, const unsigned char* v) {
    one.pValue = v;
    return put_number(p, one);
  };
  return bNumbered ? PlainRun<true>(out, r, keys, room, put)
                   : PlainRun<false>(out, r, keys, room, put);
}

// PlainRun made for the run's type, so that a value's digits are made in
// the loop: the types of runs (IsRunType) but SHORT, which has runs of
// its own; any other the general way.
uint32_t PlainRunOf(Output& out, const ValueRun& r, const RunKeys& keys,
                    size_t room, bool bNumbered) {
  switch (r.first.wType) {
#define VEXLOR_RUN_TYPE_CASE(name)                                  \
  case TYPE_##name:                                                 \
    return PlainRunBy(out, r, keys, room, bNumbered,                \
                      [](char* p, const Entry& e) {                 \
                        return PutNumberOf<TYPE_##name>(p, e);      \
                      });
    VEXLOR_RUN_TYPE_CASE(TINY)
    VEXLOR_RUN_TYPE_CASE(LONG) VEXLOR_RUN_TYPE_CASE(XTINY)
    VEXLOR_RUN_TYPE_CASE(XSHORT) VEXLOR_RUN_TYPE_CASE(XLONG)
    VEXLOR_RUN_TYPE_CASE(SFLOAT) VEXLOR_RUN_TYPE_CASE(DFLOAT)
    VEXLOR_RUN_TYPE_CASE(UTINY) VEXLOR_RUN_TYPE_CASE(USHORT)
    VEXLOR_RUN_TYPE_CASE(ULONG) VEXLOR_RUN_TYPE_CASE(QUAD)
    VEXLOR_RUN_TYPE_CASE(UQUAD) VEXLOR_RUN_TYPE_CASE(XQUAD)
#undef VEXLOR_RUN_TYPE_CASE
  }
  return PlainRunBy(out, r, keys, room, bNumbered, PutNumber);
}

// The values of a run one object each, the ordinary way: a BITS run's
// offsets and sizes change with its bits; in another order than the
// header's each object carries "order".
uint32_t ListOneByOne(JsonSink& j, Output& out, const ValueRun& r, size_t room) {
  Entry e = r.first;
  uint32_t i = 0;
  for (; i < r.lValues && OutRoom(out) >= room; ++i) {
    e.pValue = r.pValues + size_t{i} * r.lStep;
    if (r.bBits != 0) {
      uint32_t at = r.first.bBit + i * r.bBits;
      e.lOffset = r.first.lOffset + at / 8;
      e.bBit = static_cast<uint8_t>(at % 8);
      e.lSize = BitBytes(e.bBit, r.bBits);
    } else {
      e.lOffset = r.first.lOffset + i * r.lStep;
      e.lInstance = r.first.lInstance + (r.bVisits ? 0 : i);
    }
    if (j.bOutOfLine) {
      ListNewer<false>(j, out, e);
    } else {
      ListNumber<false>(j, out, e);
    }
  }
  return i;
}

}  // namespace

uint32_t JsonListRun(JsonSink& j, Output& out, const ValueRun& r) {
  // Schema 2 takes no runs (StartSink), but as the diff's records: its
  // objects go one by one.
  // Every object of a number closes a run of text; the blocks around the
  // values (with bVisits) are unnamed and write nothing.
  j.bInRun = 0;
  if (j.bRunRecords) return JsonRunRecord(j, out, r);
  if (r.first.bLabelFailed) return 0;
  const Entry& e = r.first;
  // A file of version 1 lists its values as ListNewer does.
  size_t room = j.bOutOfLine ? NewerRoom(e) : kObjectMax;
  if (r.bBits != 0 || j.bOtherOrder) return ListOneByOne(j, out, r, room);
  // All but the offset, the instance number and the value is the same for
  // every object: made once; the numbers' digits count up.
  bool bNumbered = e.bNumbered && !r.bVisits;
  char head[kObjectMax], tail[2 * kRunTail];
  char* q = PutSizeAndPath(j, head, e);
  char* t = tail;
  if (bNumbered) {
    *q++ = '[';
    *t++ = ']';
  }
  char*& keys = bNumbered ? t : q;
  const Keyword& k = kKeywords.of[e.wType < kKeywordCodes ? e.wType : 8];
  memcpy(keys, k.text, sizeof k.text);
  keys += k.len;
  if (e.wType == TYPE_SHORT) {
    // The value's key is the same for every object too; the sign after it
    // is for ShortRun.
    keys = Put(keys, ",\"value\":");
    *keys = '-';
  }
  RunKeys shared{head, static_cast<size_t>(q - head), tail,
                 static_cast<size_t>(t - tail)};
  if (bNumbered && shared.nTail >= kRunTail) return ListOneByOne(j, out, r, room);
  if (e.wType == TYPE_SHORT) {
    if (EightDigits(r, bNumbered) && r.lStep == 2) {
      size_t nSign = bNumbered ? 0 : 1;  // the sign in the head
      if (shared.nHead + nSign <= 48)
        return bNumbered ? ShortRun<48, true>(out, r, shared, room)
                         : ShortRun<48, false>(out, r, shared, room);
      if (shared.nHead + nSign <= 64)
        return bNumbered ? ShortRun<64, true>(out, r, shared, room)
                         : ShortRun<64, false>(out, r, shared, room);
    }
    auto put = [](char* p, const unsigned char* v) {
      int16_t x;
      memcpy(&x, v, 2);
      return PutShortValueAndShown(p, x);
    };
    return bNumbered ? PlainRun<true>(out, r, shared, room, put)
                     : PlainRun<false>(out, r, shared, room, put);
  }
  return PlainRunOf(out, r, shared, room, bNumbered);
}

void JsonDropBeforeStart(JsonSink& j, Output& out) {
  // Everything made for fields that end at or before the start offset is
  // dropped, as the text listing drops it.
  DiscardOutput(out);
  j.bInRun = 0;
  ++j.lDiscards;
}

void JsonOrder(JsonSink& j, int wOrder) {
  j.bInRun = 0;
  j.bOtherOrder = wOrder != j.wHeaderOrder;
}

void JsonFinish(JsonSink& j, Output& out, const EndStatus& end) {
  j.bInRun = 0;
  // The message with its system text; then the first note, and every note.
  char* start = OutSpace(out, kObjectMax + 2 * kMessageMax * kJsonByteMax);
  char* p = Put(start, "{\"end\":\"");
  const char* name = EndName(end.kind);
  p = PutBytes(p, name, strlen(name));
  p = Put(p, "\",\"offset\":");
  p = PutUnsigned(p, end.lOffset);
  if (end.kind == END_ERROR) {
    // The message as standard error shows it, without the offset prefix.
    p = Put(p, ",\"message\":\"");
    p += JsonName(p, kMessageMax * kJsonByteMax, end.sMessage);
    if (end.iSysError != 0) {
      p = Put(p, ": ");
      p += JsonName(p, 256, strerror(end.iSysError));
    }
    *p++ = '"';
  }
  OutCommit(out, static_cast<size_t>(p - start));
  // Each note in a piece of its own, the buffer being far smaller than all
  // of them at their longest.
  constexpr size_t kNoteText = kNoteMax * kJsonByteMax;
  for (int i = 0; i < end.nNotes; ++i) {
    start = OutSpace(out, 2 * kNoteText + 32);
    p = start;
    if (i == 0) {
      p = Put(p, ",\"note\":\"");
      p += JsonName(p, kNoteText, end.saNote[0]);
      p = Put(p, "\",\"notes\":[\"");
    } else {
      p = Put(p, ",\"");
    }
    p += JsonName(p, kNoteText, end.saNote[i]);
    *p++ = '"';
    OutCommit(out, static_cast<size_t>(p - start));
  }
  start = OutSpace(out, 4);
  p = end.nNotes > 0 ? Put(start, "]}\n") : Put(start, "}\n");
  OutCommit(out, static_cast<size_t>(p - start));
}

}  // namespace vexlor
