#include "interpreter/html/model.h"

#include <cstring>

#include "interpreter/json_text.h"

namespace vexlor {
namespace {

// One key of a JSON line: its name and its value's JSON text.
struct Field {
  const char* pKey;
  size_t nKey;
  const char* pValue;
  size_t nValue;
};

// The integer types whose "value" and "shown" the bytes give: bytes,
// signed, shown in hex, least digits of a decimal "shown". ORDER: view.js
// NUMBER.
struct NumberType {
  const char* sName;  // quoted, as the "type" value
  size_t nName;
  int nBytes;
  bool bSigned, bHex;
  int nDigits;
};
#define VEXLOR_NUMBER(name) "\"" name "\"", sizeof name + 1
constexpr NumberType kNumbers[] = {
    {VEXLOR_NUMBER("TINY"), 1, true, false, 1},    {VEXLOR_NUMBER("SHORT"), 2, true, false, 4},
    {VEXLOR_NUMBER("LONG"), 4, true, false, 6},    {VEXLOR_NUMBER("XTINY"), 1, false, true, 0},
    {VEXLOR_NUMBER("XSHORT"), 2, false, true, 0},  {VEXLOR_NUMBER("XLONG"), 4, false, true, 0},
    {VEXLOR_NUMBER("UTINY"), 1, false, false, 1},  {VEXLOR_NUMBER("USHORT"), 2, false, false, 4},
    {VEXLOR_NUMBER("ULONG"), 4, false, false, 6},  {VEXLOR_NUMBER("QUAD"), 8, true, false, 6},
    {VEXLOR_NUMBER("UQUAD"), 8, false, false, 6},  {VEXLOR_NUMBER("XQUAD"), 8, false, true, 0},
};
#undef VEXLOR_NUMBER

// The layouts every model starts with, numbered from 0 (the commonest of
// the gallery's listings), so that a small file's page need not write
// them. ORDER: view.js LAYOUTS.
constexpr const char* kLayouts[] = {
    R"([["offset","path","type"],"opc"])",
    R"([["offset","path","type","size"],"opcs"])",
    R"([["offset","size","path","type","value","shown"],"ospcbb"])",
    R"([["offset","size","path","type","text"],"ospcb"])",
    R"([["offset","size","path","type","value","shown","name"],"ospcbbr"])",
    R"([["offset","size","path","type","value","text"],"ospcrb"])",
    R"([["offset","size","path","type","value","shown","name"],"ospcrrr"])",
    R"([["offset","size","path","type","value","shown","order"],"ospcbbr"])",
    R"([["offset","size","path","type","value","text"],"ospcbb"])",
    R"([["offset","size","path","type","value","shown","bit","bits","name"],"ospcbbccr"])",
    R"([["offset","size","path","type","value","shown","bit","bits"],"ospcbbcc"])",
};

// The types a short shape line names by a letter: 'A' for the first, on to
// 'Z', then 'a'; each with its own layout (a number in kLayouts, -1:
// none), which the line need not name. ORDER: view.js TYPES.
struct TypeCode {
  const char* sName;  // quoted, as the "type" value
  int iLayout;
};
constexpr TypeCode kTypes[] = {
    {"\"RECORD\"", 0}, {"\"END\"", 1},     {"\"ASCII\"", 3},    {"\"TINY\"", 2},
    {"\"SHORT\"", 2},  {"\"LONG\"", 2},    {"\"XTINY\"", 2},    {"\"XSHORT\"", 2},
    {"\"XLONG\"", 2},  {"\"UTINY\"", 2},   {"\"USHORT\"", 2},   {"\"ULONG\"", 2},
    {"\"QUAD\"", 2},   {"\"UQUAD\"", 2},   {"\"XQUAD\"", 2},    {"\"HEX\"", 3},
    {"\"ASCIIZ\"", 3}, {"\"CODE\"", 8},    {"\"BITS\"", 9},     {"\"SFLOAT\"", -1},
    {"\"DFLOAT\"", -1}, {"\"LET\"", -1},    {"\"OCTAL\"", -1},   {"\"DECIMAL\"", -1},
    {"\"VLQ\"", 2},     {"\"LEB128\"", 2},  {"\"SLEB128\"", 2}, {"\"UTF8\"", -1},
    {"\"UTF16LE\"", -1}, {"\"UTF16BE\"", -1},
};
static_assert(sizeof kTypes / sizeof kTypes[0] <= 52, "one letter a type");

// The letter of a quoted type name, or 0.
char TypeLetter(const char* p, size_t n, int* layout) {
  for (size_t i = 0; i < sizeof kTypes / sizeof kTypes[0]; ++i) {
    if (strlen(kTypes[i].sName) == n && memcmp(kTypes[i].sName, p, n) == 0) {
      *layout = kTypes[i].iLayout;
      return static_cast<char>(i < 26 ? 'A' + i : 'a' + (i - 26));
    }
  }
  return 0;
}

template <size_t N>
bool Is(const char* p, size_t n, const char (&text)[N]) {
  return n == N - 1 && memcmp(p, text, N - 1) == 0;
}

// The end of the JSON value at p (before end), or null.
const char* ValueEnd(const char* p, const char* end) {
  if (p >= end) return nullptr;
  if (*p == '"') {
    for (++p; p < end; ++p) {
      if (*p == '\\') {
        ++p;
      } else if (*p == '"') {
        return p + 1;
      }
    }
    return nullptr;
  }
  int depth = 0;
  bool inString = false;
  for (; p < end; ++p) {
    char c = *p;
    if (inString) {
      if (c == '\\') ++p;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      ++depth;
    } else if (c == ']' || c == '}') {
      if (depth == 0) return p;
      --depth;
    } else if (c == ',' && depth == 0) {
      return p;
    }
  }
  return depth == 0 && !inString ? p : nullptr;
}

// Splits one JSON object line (without its line end) into its keys.
// Returns how many, or -1 where it is not a flat object of at most
// kModelKeys keys.
int SplitLine(const char* p, size_t n, Field* f) {
  const char* end = p + n;
  if (n < 2 || p[0] != '{' || end[-1] != '}') return -1;
  --end;
  ++p;
  int k = 0;
  while (p < end) {
    if (k == static_cast<int>(kModelKeys) || *p != '"') return -1;
    const char* q = static_cast<const char*>(memchr(p + 1, '"', static_cast<size_t>(end - p - 1)));
    if (q == nullptr || q + 1 >= end || q[1] != ':') return -1;
    f[k].pKey = p + 1;
    f[k].nKey = static_cast<size_t>(q - p - 1);
    const char* v = q + 2;
    const char* ve = ValueEnd(v, end);
    if (ve == nullptr) return -1;
    f[k].pValue = v;
    f[k].nValue = static_cast<size_t>(ve - v);
    ++k;
    p = ve;
    if (p < end) {
      if (*p != ',') return -1;
      ++p;
    }
  }
  return k;
}

bool ParseCount(const Field& f, uint64_t* v) {
  if (f.nValue == 0 || f.nValue > 19) return false;
  if (f.nValue > 1 && f.pValue[0] == '0') return false;
  uint64_t x = 0;
  for (size_t i = 0; i < f.nValue; ++i) {
    char c = f.pValue[i];
    if (c < '0' || c > '9') return false;
    x = x * 10 + static_cast<uint64_t>(c - '0');
  }
  *v = x;
  return true;
}

// The path's text (inside its quotes) cut at each canonical "[N]" with N
// below 2^32: the pieces' bounds and the numbers. Returns the count of
// numbers, or -1 where there are more than kModelNumbers.
int CutPath(const char* p, size_t n, size_t* cut, int64_t* nums) {
  int k = 0;
  for (size_t i = 0; i < n; ++i) {
    if (p[i] != '[') continue;
    size_t j = i + 1;
    uint64_t v = 0;
    while (j < n && p[j] >= '0' && p[j] <= '9' && j - i <= 10) {
      v = v * 10 + static_cast<uint64_t>(p[j] - '0');
      ++j;
    }
    size_t digits = j - i - 1;
    if (digits == 0 || j >= n || p[j] != ']' || digits > 10 || v > 0xFFFFFFFFu ||
        (digits > 1 && p[i + 1] == '0'))
      continue;
    if (k == static_cast<int>(kModelNumbers)) return -1;
    cut[2 * k] = i;
    cut[2 * k + 1] = j + 1;
    nums[k++] = static_cast<int64_t>(v);
    i = j;
  }
  return k;
}

// Whether `raw` is the JSON string of the n bytes at `b`, as JsonText
// writes them.
bool SameText(const char* raw, size_t nRaw, const unsigned char* b, size_t n) {
  if (nRaw < 2 || raw[0] != '"' || raw[nRaw - 1] != '"') return false;
  const char* p = raw + 1;
  const char* end = raw + nRaw - 1;
  char one[kJsonByteMax];
  for (size_t i = 0; i < n; ++i) {
    size_t len = JsonTextByte(one, b[i]);
    if (static_cast<size_t>(end - p) < len || memcmp(p, one, len) != 0) return false;
    p += len;
  }
  return p == end;
}

// Writes the "value" and "shown" texts of an integer type's bytes.
void NumberTexts(const NumberType& t, const unsigned char* b, bool msb, char* value,
                 size_t* nValue, char* shown, size_t* nShown) {
  uint64_t u = 0;
  for (int j = 0; j < t.nBytes; ++j) u = (u << 8) | b[msb ? j : t.nBytes - 1 - j];
  bool neg = false;
  uint64_t mag = u;
  if (t.bSigned && t.nBytes < 8 && (u >> (8 * t.nBytes - 1)) != 0) {
    neg = true;
    mag = (uint64_t{1} << (8 * t.nBytes)) - u;
  } else if (t.bSigned && t.nBytes == 8 && (u >> 63) != 0) {
    neg = true;
    mag = 0 - u;
  }
  char* p = value;
  if (neg) *p++ = '-';
  p += JsonUnsigned(p, mag);
  *nValue = static_cast<size_t>(p - value);
  p = shown;
  *p++ = '"';
  if (t.bHex) {
    static const char kHex[] = "0123456789ABCDEF";
    *p++ = '0';
    *p++ = 'x';
    for (int d = 2 * t.nBytes - 1; d >= 0; --d) *p++ = kHex[(u >> (4 * d)) & 15];
  } else {
    if (neg) *p++ = '-';
    char digits[24];
    size_t nd = JsonUnsigned(digits, mag);
    for (size_t z = nd; z < static_cast<size_t>(t.nDigits); ++z) *p++ = '0';
    memcpy(p, digits, nd);
    p += nd;
  }
  *p++ = '"';
  *nShown = static_cast<size_t>(p - shown);
}

// A hash of n bytes, eight at a time.
uint32_t Hash(const char* p, size_t n) {
  uint64_t h = 0x9E3779B97F4A7C15u ^ n;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    memcpy(&w, p + i, 8);
    h = (h ^ w) * 0xFF51AFD7ED558CCDu;
    h ^= h >> 32;
  }
  uint64_t w = 0;
  memcpy(&w, p + i, n - i);
  h = (h ^ w) * 0xC4CEB9FE1A85EC53u;
  return static_cast<uint32_t>(h ^ (h >> 29));
}

// A text as the contents of a JSON string: \ and " escaped (the text is
// JSON text already, with no control characters).
char* PutQuoted(char* p, const char* s, size_t n) {
  *p++ = '"';
  for (size_t i = 0; i < n; ++i) {
    if (s[i] == '"' || s[i] == '\\') *p++ = '\\';
    *p++ = s[i];
  }
  *p++ = '"';
  return p;
}

char* PutSigned(char* p, int64_t v) { return p + JsonSigned(p, v); }

void FlushRepeats(PageModel& m) {
  if (m.lRepeats == 0) return;
  char text[32];
  text[0] = '*';
  size_t n = 1 + JsonUnsigned(text + 1, m.lRepeats);
  text[n++] = '\n';
  OutBytes(*m.pOut, text, n);
  m.lRepeats = 0;
}

void WriteAsItIs(PageModel& m, const char* line, size_t n) {
  FlushRepeats(m);
  m.nLast = 0;
  OutBytes(*m.pOut, line, n);
  OutChar(*m.pOut, '\n');
}

// The number of the definition `text` among `items`, made and written
// after `mark` when new (as `shown`, where given; not at all where `mark`
// is 0); -1 when the table or the pool is full.
int Intern(PageModel& m, ModelText* (*item)(PageModel&, size_t), size_t* count,
           int16_t* slots, char mark, const char* text, size_t n, bool* made,
           const char* shown = nullptr, size_t nShown = 0) {
  constexpr size_t kSlots = 2 * kModelShapes;
  uint32_t h = Hash(text, n);
  size_t at = h & (kSlots - 1);
  *made = false;
  for (;; at = (at + 1) & (kSlots - 1)) {
    int s = slots[at];
    if (s < 0) break;
    const ModelText& t = *item(m, static_cast<size_t>(s));
    if (t.lHash == h && t.lText == n && memcmp(m.saPool + t.nText, text, n) == 0) return s;
  }
  if (*count == kModelShapes || m.nPool + n > kModelShapePool) return -1;
  int s = static_cast<int>((*count)++);
  ModelText& t = *item(m, static_cast<size_t>(s));
  memcpy(m.saPool + m.nPool, text, n);
  t.nText = static_cast<uint32_t>(m.nPool);
  t.lText = static_cast<uint32_t>(n);
  t.lHash = h;
  m.nPool += n;
  slots[at] = static_cast<int16_t>(s);
  *made = true;
  if (mark == 0) return s;
  FlushRepeats(m);
  m.nLast = 0;
  OutChar(*m.pOut, mark);
  if (shown != nullptr) OutBytes(*m.pOut, shown, nShown);
  else OutBytes(*m.pOut, text, n);
  OutChar(*m.pOut, '\n');
  return s;
}

ModelText* LayoutAt(PageModel& m, size_t i) { return &m.aLayout[i]; }
ModelText* ShapeAt(PageModel& m, size_t i) { return &m.aShape[i].def; }

// What an entry line is made of, found before its shape is chosen.
struct Plan {
  char mode[kModelKeys];
  uint64_t lOffset, lSize;
  bool bSize;
  int nNums;
  size_t cut[2 * kModelNumbers];
  int64_t nums[kModelNumbers];
  int iPath;
};

// The mode of each key of an entry line; false where the line does not
// fit the compact form.
bool PlanLine(PageModel& m, const Field* f, int k, Plan& plan) {
  int iType = -1, iOrder = -1, iOffset = -1, iSize = -1, iBit = -1, iBits = -1;
  plan.iPath = -1;
  for (int i = 0; i < k; ++i) {
    if (Is(f[i].pKey, f[i].nKey, "offset")) iOffset = i;
    else if (Is(f[i].pKey, f[i].nKey, "bit")) iBit = i;
    else if (Is(f[i].pKey, f[i].nKey, "bits")) iBits = i;
    else if (Is(f[i].pKey, f[i].nKey, "size")) iSize = i;
    else if (Is(f[i].pKey, f[i].nKey, "path")) plan.iPath = i;
    else if (Is(f[i].pKey, f[i].nKey, "type")) iType = i;
    else if (Is(f[i].pKey, f[i].nKey, "order")) iOrder = i;
  }
  if (iOffset < 0 || plan.iPath < 0 || iType < 0 || !ParseCount(f[iOffset], &plan.lOffset))
    return false;
  plan.bSize = iSize >= 0;
  plan.lSize = 0;
  if (plan.bSize && !ParseCount(f[iSize], &plan.lSize)) return false;
  const Field& path = f[plan.iPath];
  if (path.nValue < 2 || path.pValue[0] != '"') return false;
  plan.nNums = CutPath(path.pValue + 1, path.nValue - 2, plan.cut, plan.nums);
  if (plan.nNums < 0) return false;
  // The type's bytes, where the page holds them.
  const Field& type = f[iType];
  const NumberType* number = nullptr;
  for (const NumberType& t : kNumbers) {
    if (type.nValue == t.nName && memcmp(type.pValue, t.sName, t.nName) == 0) {
      number = &t;
      break;
    }
  }
  bool msb = m.bMsb;
  if (iOrder >= 0) msb = Is(f[iOrder].pValue, f[iOrder].nValue, "\"MSB\"");
  const unsigned char* bytes =
      plan.bSize && plan.lSize > 0 ? m.pBytes(m.pBytesData, plan.lOffset, plan.lSize) : nullptr;
  char value[32], shown[40];
  size_t nValue = 0, nShown = 0;
  if (number != nullptr && bytes != nullptr && plan.lSize == static_cast<uint64_t>(number->nBytes))
    NumberTexts(*number, bytes, msb, value, &nValue, shown, &nShown);
  // A BITS field's number: its bits of its bytes read in their order; a
  // CODE's: its bytes, the first the highest (within a script's exact
  // integers).
  bool bitField = Is(type.pValue, type.nValue, "\"BITS\"");
  uint64_t bit = 0, width = 0;
  if (bitField && bytes != nullptr && iBit >= 0 && iBits >= 0 && plan.lSize <= 8 &&
      ParseCount(f[iBit], &bit) && ParseCount(f[iBits], &width) && width >= 1 &&
      bit + width <= 8 * plan.lSize) {
    uint64_t u = 0;
    for (uint64_t j = 0; j < plan.lSize; ++j) u = (u << 8) | bytes[msb ? j : plan.lSize - 1 - j];
    u >>= bit;
    if (width < 64) u &= (uint64_t{1} << width) - 1;
    nValue = JsonUnsigned(value, u);
    shown[0] = '"';
    memcpy(shown + 1, value, nValue);
    shown[nValue + 1] = '"';
    nShown = nValue + 2;
  } else if (Is(type.pValue, type.nValue, "\"CODE\"") && bytes != nullptr && plan.lSize <= 6) {
    uint64_t u = 0;
    for (uint64_t j = 0; j < plan.lSize; ++j) u = (u << 8) | bytes[j];
    nValue = JsonUnsigned(value, u);
  } else if (bytes != nullptr && plan.lSize >= 1 && plan.lSize <= 8) {
    // A number in 7 bits a byte: VLQ the first the highest, LEB128 and
    // SLEB128 the first the lowest, SLEB128's sign in its last byte's
    // bit 6.
    bool vlq = Is(type.pValue, type.nValue, "\"VLQ\"");
    bool leb = Is(type.pValue, type.nValue, "\"LEB128\"");
    bool sleb = Is(type.pValue, type.nValue, "\"SLEB128\"");
    if (vlq || leb || sleb) {
      uint64_t u = 0;
      for (uint64_t j = 0; j < plan.lSize; ++j) {
        uint64_t b7 = bytes[j] & 0x7Fu;
        u = vlq ? (u << 7) | b7 : u | (b7 << (7 * j));
      }
      char* p = value;
      if (sleb && (bytes[plan.lSize - 1] & 0x40) != 0) {
        *p++ = '-';
        u = (uint64_t{1} << (7 * plan.lSize)) - u;
      }
      p += JsonUnsigned(p, u);
      nValue = static_cast<size_t>(p - value);
      shown[0] = '"';
      memcpy(shown + 1, value, nValue);
      shown[nValue + 1] = '"';
      nShown = nValue + 2;
    }
  }
  bool asciiz = Is(type.pValue, type.nValue, "\"ASCIIZ\"");
  for (int i = 0; i < k; ++i) {
    const Field& x = f[i];
    char mode = 'r';
    if (i == iOffset) {
      mode = 'o';
    } else if (i == iSize) {
      mode = 's';
    } else if (i == plan.iPath) {
      mode = 'p';
    } else if (i == iType || Is(x.pKey, x.nKey, "label") ||
               (bitField && (i == iBit || i == iBits))) {
      mode = 'c';
    } else if (Is(x.pKey, x.nKey, "index")) {
      char list[kModelNumbers * 12 + 2];
      char* p = list;
      *p++ = '[';
      for (int j = 0; j < plan.nNums; ++j) {
        if (j) *p++ = ',';
        p = PutSigned(p, plan.nums[j]);
      }
      *p++ = ']';
      if (static_cast<size_t>(p - list) == x.nValue && memcmp(list, x.pValue, x.nValue) == 0)
        mode = 'i';
    } else if (nValue > 0 && Is(x.pKey, x.nKey, "value")) {
      if (x.nValue == nValue && memcmp(x.pValue, value, nValue) == 0) mode = 'b';
    } else if (nShown > 0 && Is(x.pKey, x.nKey, "shown")) {
      if (x.nValue == nShown && memcmp(x.pValue, shown, nShown) == 0) mode = 'b';
    } else if (bytes != nullptr && Is(x.pKey, x.nKey, "text")) {
      size_t n = plan.lSize;
      if (asciiz && bytes[n - 1] == 0) --n;
      if (SameText(x.pValue, x.nValue, bytes, n)) mode = 'b';
    }
    plan.mode[i] = mode;
  }
  return true;
}

// The signature of an entry's shape, to find it again without making its
// definition: each key, its mode, and a constant's text or the path's
// pieces, each ended by a zero byte (JSON text holds none). Returns its
// length, 0 where it does not fit `room`.
size_t Signature(char* sig, size_t room, const Field* f, int k, const Plan& plan) {
  char* p = sig;
  char* end = sig + room;
  const Field& path = f[plan.iPath];
  for (int i = 0; i < k; ++i) {
    const Field& x = f[i];
    size_t need = x.nKey + 4 + (plan.mode[i] == 'c' || plan.mode[i] == 'p' ? x.nValue : 0) +
                  (plan.mode[i] == 'p' ? static_cast<size_t>(plan.nNums) : 0);
    if (static_cast<size_t>(end - p) < need) return 0;
    memcpy(p, x.pKey, x.nKey);
    p += x.nKey;
    *p++ = '\0';
    *p++ = plan.mode[i];
    if (plan.mode[i] == 'c') {
      memcpy(p, x.pValue, x.nValue);
      p += x.nValue;
    } else if (plan.mode[i] == 'p') {
      const char* text = path.pValue + 1;
      size_t from = 0;
      for (int j = 0; j <= plan.nNums; ++j) {
        size_t to = j < plan.nNums ? plan.cut[2 * j] : path.nValue - 2;
        memcpy(p, text + from, to - from);
        p += to - from;
        *p++ = '\1';
        if (j < plan.nNums) from = plan.cut[2 * j + 1];
      }
    }
    *p++ = '\0';
  }
  return static_cast<size_t>(p - sig);
}

// The shape of a recent entry whose signature this one has, or -1.
int RecentShape(PageModel& m, const char* sig, size_t n) {
  for (size_t r = 0; r < kModelRecent; ++r) {
    int s = m.waRecent[r];
    if (s < 0) return -1;
    const ModelShape& sh = m.aShape[s];
    if (sh.nSig == n && memcmp(sh.saSig, sig, n) == 0) {
      // The most recent first.
      memmove(m.waRecent + 1, m.waRecent, r * sizeof m.waRecent[0]);
      m.waRecent[0] = static_cast<int16_t>(s);
      return s;
    }
  }
  return -1;
}

// A shape's line as it is to be written, but its mark: "=" before the
// long form, "^" or "~" before the short one.
struct PendingDef {
  char sText[kOutputBufferSize * 2 + 256];
  size_t n, nHead;  // nHead: up to the first tab
  bool bShort;
};
PendingDef gDef;

// The shape of an entry: made (its layout too, written where new) where
// new, with its line in gDef to be written; -1 where the tables are full.
int MakeShape(PageModel& m, const Field* f, int k, const Plan& plan, bool* madeNow) {
  *madeNow = false;
  // The layout: keys and modes.
  static char def[kOutputBufferSize * 2 + 256];
  char* p = def;
  *p++ = '[';
  *p++ = '[';
  for (int i = 0; i < k; ++i) {
    if (i) *p++ = ',';
    p = PutQuoted(p, f[i].pKey, f[i].nKey);
  }
  p = strcpy(p, "],\"") + 3;
  uint16_t raws = 0;
  bool bEnd = false, bRecord = false, bBits = false;
  for (int i = 0; i < k; ++i) {
    *p++ = plan.mode[i];
    if (plan.mode[i] == 'r') ++raws;
  }
  *p++ = '"';
  *p++ = ']';
  bool made;
  int layout = raws > kModelRaws ? -1 :
      Intern(m, LayoutAt, &m.nLayouts, m.waLayoutSlot, ':', def, static_cast<size_t>(p - def), &made);
  if (layout < 0) return -1;
  // The shape: its layout, the JSON texts of its constants and the path's
  // pieces, each after a tab (JSON text holds no raw tab).
  p = def;
  p += JsonUnsigned(p, static_cast<uint64_t>(layout));
  uint64_t width = 0;  // an integer type's size, foreseen for its first entry
  for (int i = 0; i < k; ++i) {
    if (plan.mode[i] != 'c') continue;
    *p++ = '\t';
    memcpy(p, f[i].pValue, f[i].nValue);
    p += f[i].nValue;
    if (Is(f[i].pKey, f[i].nKey, "type")) {
      bEnd = Is(f[i].pValue, f[i].nValue, "\"END\"");
      bRecord = Is(f[i].pValue, f[i].nValue, "\"RECORD\"");
      bBits = Is(f[i].pValue, f[i].nValue, "\"BITS\"");
      if (bBits) width = 1;
      for (const NumberType& t : kNumbers)
        if (f[i].nValue == t.nName && memcmp(f[i].pValue, t.sName, t.nName) == 0)
          width = static_cast<uint64_t>(t.nBytes);
    }
  }
  const Field& path = f[plan.iPath];
  const char* text = path.pValue + 1;
  const char* pieces = p + 1;
  size_t from = 0;
  for (int j = 0; j <= plan.nNums; ++j) {
    size_t to = j < plan.nNums ? plan.cut[2 * j] : path.nValue - 2;
    *p++ = '\t';
    memcpy(p, text + from, to - from);
    p += to - from;
    if (j < plan.nNums) from = plan.cut[2 * j + 1];
  }
  // As written, the path's pieces share their ASCII start with the last
  // shape written: "L,N" takes its first N characters (tabs between pieces
  // included), and only the rest follows the constants.
  size_t nDef = static_cast<size_t>(p - def), nPath = static_cast<size_t>(p - pieces);
  size_t same = 0;
  while (same < nPath && same < m.nLastPath && pieces[same] == m.saLastPath[same] &&
         static_cast<unsigned char>(pieces[same]) < 0x80)
    ++same;
  // As written: the layout, or in short the type's letter (and the
  // layout where it is not the type's own), then ",N", the constants (in
  // short, but the type) and the pieces.
  char letter = 0;
  int typeLayout = -1;
  for (int i = 0; i < k && letter == 0; ++i)
    if (plan.mode[i] == 'c' && Is(f[i].pKey, f[i].nKey, "type"))
      letter = TypeLetter(f[i].pValue, f[i].nValue, &typeLayout);
  // In short, a shape inside an open RECORD starts by default with that
  // RECORD's pieces and a "."; ",N" says otherwise.
  size_t parent = 0;
  bool inside = letter != 0 && m.nOpen > 0;
  if (inside) {
    const ModelShape& rec = m.aShape[m.naOpenShape[m.nOpen - 1]];
    size_t nRec = rec.lPieces;
    if (nRec < nPath && memcmp(pieces, m.saPool + rec.nPieces, nRec) == 0 && pieces[nRec] == '.')
      parent = nRec + 1;
  }
  char* w = gDef.sText;
  if (letter != 0) *w++ = letter;
  if (letter == 0 || typeLayout != layout) w += JsonUnsigned(w, static_cast<uint64_t>(layout));
  if (parent == 0 && (same > 0 || inside)) {
    *w++ = ',';
    w += JsonUnsigned(w, same);
  }
  size_t skip = parent > 0 ? parent : same;
  gDef.nHead = static_cast<size_t>(w - gDef.sText);
  for (int i = 0; i < k; ++i) {
    if (plan.mode[i] != 'c' || (letter != 0 && Is(f[i].pKey, f[i].nKey, "type"))) continue;
    *w++ = '\t';
    memcpy(w, f[i].pValue, f[i].nValue);
    w += f[i].nValue;
  }
  *w++ = '\t';
  memcpy(w, pieces + skip, nPath - skip);
  w += nPath - skip;
  gDef.n = static_cast<size_t>(w - gDef.sText);
  gDef.bShort = letter != 0;
  int s = Intern(m, ShapeAt, &m.nShapes, m.waSlot, 0, def, nDef, &made);
  if (s < 0) return -1;
  *madeNow = made;
  if (made) {
    // Too long to keep: the next shape shares nothing.
    m.nLastPath = nPath <= sizeof m.saLastPath ? nPath : 0;
    memcpy(m.saLastPath, pieces, m.nLastPath);
  }
  if (made) {
    ModelShape& sh = m.aShape[s];
    sh.bEnd = bEnd;
    sh.bRecord = bRecord;
    sh.bBits = bBits;
    sh.nPieces = static_cast<uint32_t>(m.aShape[s].def.nText + static_cast<size_t>(pieces - def));
    sh.lPieces = static_cast<uint32_t>(nPath);
    sh.wNums = static_cast<uint16_t>(plan.nNums);
    sh.wRaws = raws;
    sh.lLastSize = width;
    memset(sh.laLast, 0, sizeof sh.laLast);
    if (plan.nNums > 0) sh.laLast[plan.nNums - 1] = -1;
    memset(sh.baRawLen, 0, sizeof sh.baRawLen);
    sh.nSig = 0;
  }
  return s;
}

// An entry line's text, or ")" for an END: after the repeats of the line
// before, or as one more of them.
void WriteCode(PageModel& m, const char* code, size_t len) {
  if (len == m.nLast && memcmp(code, m.saLast, len) == 0) {
    ++m.lRepeats;
    return;
  }
  FlushRepeats(m);
  OutBytes(*m.pOut, code, len);
  OutChar(*m.pOut, '\n');
  if (len <= sizeof m.saLast) {
    memcpy(m.saLast, code, len);
    m.nLast = len;
  } else {
    m.nLast = 0;
  }
}

// A RECORD opens a level: its offset and shape, and its line where there is room
// (`type` is where its "type" value stands in the line).
void OpenLevel(PageModel& m, int64_t offset, int shape, const char* line, size_t n,
               size_t type) {
  if (m.nOpen == kModelDepth) return;
  size_t level = m.nOpen++;
  m.laOpen[level] = offset;
  m.naOpenShape[level] = static_cast<int16_t>(shape);
  m.naOpenText[level] = -1;
  if (m.nOpenText + n > sizeof m.saOpenText) return;
  memcpy(m.saOpenText + m.nOpenText, line, n);
  m.naOpenText[level] = static_cast<int32_t>(m.nOpenText);
  m.naOpenLen[level] = static_cast<uint32_t>(n);
  m.naOpenType[level] = static_cast<uint32_t>(type);
  m.nOpenText += n;
}

void CloseLevel(PageModel& m) {
  if (m.nOpen == 0) return;
  --m.nOpen;
  if (m.naOpenText[m.nOpen] >= 0) m.nOpenText = static_cast<size_t>(m.naOpenText[m.nOpen]);
}

// Writes ")" where the line is the END the innermost open RECORD
// foresees: its line with the type END and the size from its offset to
// the cursor after the rest. Returns whether it did.
bool WriteEndOfOpen(PageModel& m, const char* line, size_t n) {
  if (m.nOpen == 0 || m.naOpenText[m.nOpen - 1] < 0) return false;
  size_t level = m.nOpen - 1;
  const char* rec = m.saOpenText + m.naOpenText[level];
  size_t nRec = m.naOpenLen[level], type = m.naOpenType[level];
  int64_t size = m.lCursor - m.laOpen[level];
  if (size < 0) return false;
  static const char kEnd[] = "\"END\"", kSize[] = ",\"size\":";
  constexpr size_t kRecord = sizeof "\"RECORD\"" - 1;
  char digits[24];
  size_t nDigits = JsonUnsigned(digits, static_cast<uint64_t>(size));
  size_t rest = nRec - 1 - (type + kRecord);  // after the type, before '}'
  if (n != type + (sizeof kEnd - 1) + rest + (sizeof kSize - 1) + nDigits + 1) return false;
  const char* p = line;
  if (memcmp(p, rec, type) != 0) return false;
  p += type;
  if (memcmp(p, kEnd, sizeof kEnd - 1) != 0) return false;
  p += sizeof kEnd - 1;
  if (memcmp(p, rec + type + kRecord, rest) != 0) return false;
  p += rest;
  if (memcmp(p, kSize, sizeof kSize - 1) != 0) return false;
  p += sizeof kSize - 1;
  if (memcmp(p, digits, nDigits) != 0 || p[nDigits] != '}') return false;
  CloseLevel(m);
  m.bLastBits = false;
  WriteCode(m, ")", 1);
  return true;
}

// Whether n bytes at a and b are the same: the short runs of a line's keys
// and constants, compared in place rather than by a call.
inline bool Same(const char* a, const char* b, size_t n) {
  for (; n >= 8; a += 8, b += 8, n -= 8) {
    uint64_t x, y;
    memcpy(&x, a, 8);
    memcpy(&y, b, 8);
    if (x != y) return false;
  }
  for (; n > 0; ++a, ++b, --n)
    if (*a != *b) return false;
  return true;
}

// Keeps a line written in the compact form by way of its keys for the next
// (model.h: ModelLastLine); only where the next can be checked without its
// plan: its rebuilt values are integers or text, its byte order the file's.
void KeepLine(PageModel& m, const char* line, size_t n, const Field* f, int k,
              const Plan& plan, int s) {
  ModelLastLine& L = m.last;
  L.iShape = -1;
  if (n > sizeof L.sText) return;
  L.iOffset = L.iSize = -1;
  L.iNumber = -1;
  L.bAsciiz = false;
  for (int i = 0; i < k; ++i) {
    const Field& x = f[i];
    if (Is(x.pKey, x.nKey, "order")) return;
    if (plan.mode[i] == 'o') L.iOffset = i;
    if (plan.mode[i] == 's') L.iSize = i;
    if (Is(x.pKey, x.nKey, "type")) {
      L.bAsciiz = Is(x.pValue, x.nValue, "\"ASCIIZ\"");
      for (size_t t = 0; t < sizeof kNumbers / sizeof kNumbers[0]; ++t)
        if (x.nValue == kNumbers[t].nName && memcmp(x.pValue, kNumbers[t].sName, x.nValue) == 0)
          L.iNumber = static_cast<int>(t);
    }
  }
  for (int i = 0; i < k; ++i) {
    const Field& x = f[i];
    if (plan.mode[i] == 'b' && !Is(x.pKey, x.nKey, "text") && L.iNumber < 0) return;
    L.naKey[i] = static_cast<uint32_t>(x.pKey - line);
    L.naKeyLen[i] = static_cast<uint32_t>(x.nKey);
    L.naValue[i] = static_cast<uint32_t>(x.pValue - line);
    L.naValueLen[i] = static_cast<uint32_t>(x.nValue);
    L.saMode[i] = plan.mode[i];
    L.saRebuilt[i] = Is(x.pKey, x.nKey, "text") ? 't' : Is(x.pKey, x.nKey, "value") ? 'v' : 's';
  }
  memcpy(L.sText, line, n);
  L.n = n;
  L.nKeys = k;
  L.iPath = plan.iPath;
  L.nNums = plan.nNums;
  memcpy(L.naCut, plan.cut, sizeof(size_t) * 2 * static_cast<size_t>(plan.nNums));
  L.iShape = s;
}

// Where the line has the kept line's keys, constants and path pieces: its
// fields and plan, and the shape, at once; -1 otherwise (also where a value
// the kept line rebuilt from the bytes is not rebuilt so here).
int SameShapeAsLast(PageModel& m, const char* line, size_t n, Field* f, int* k, Plan& plan) {
  const ModelLastLine& L = m.last;
  if (L.iShape < 0) return -1;
  const char* prev = L.sText;
  const char* end = line + n - 1;  // at the closing '}'
  const char* p = line;
  size_t at = 0;
  for (int i = 0; i < L.nKeys; ++i) {
    // What comes before the value: the same as the kept line's.
    size_t v = L.naValue[i], fixed = v - at;
    if (static_cast<size_t>(end - p) < fixed || !Same(p, prev + at, fixed)) return -1;
    f[i].pKey = p + (L.naKey[i] - at);
    f[i].nKey = L.naKeyLen[i];
    p += fixed;
    at = v + L.naValueLen[i];
    char mode = L.saMode[i];
    if (mode == 'c') {
      size_t len = L.naValueLen[i];
      if (static_cast<size_t>(end - p) < len || !Same(p, prev + v, len)) return -1;
      f[i].pValue = p;
      f[i].nValue = len;
      p += len;
      continue;
    }
    // A number ends at the next ',' or '}', a string at its closing quote.
    const char* ve = p;
    if (*p == '"') {
      for (++ve; ve < end && *ve != '"'; ++ve)
        if (*ve == '\\') ++ve;
      if (ve >= end) return -1;
      ++ve;
    } else if ((*p >= '0' && *p <= '9') || *p == '-') {
      while (ve < end && *ve != ',') ++ve;
    } else {
      ve = ValueEnd(p, end);
      if (ve == nullptr) return -1;
    }
    f[i].pValue = p;
    f[i].nValue = static_cast<size_t>(ve - p);
    p = ve;
  }
  if (static_cast<size_t>(line + n - p) != L.n - at || !Same(p, prev + at, L.n - at)) return -1;
  // The path: the same pieces, its numbers its own.
  const Field& path = f[L.iPath];
  if (path.nValue < 2 || path.pValue[0] != '"') return -1;
  const char* text = path.pValue + 1;
  size_t nText = path.nValue - 2;
  const char* was = prev + L.naValue[L.iPath] + 1;
  size_t nWas = L.naValueLen[L.iPath] - 2;
  if (nText == nWas && Same(text, was, nText) && L.nNums == 0) {
    plan.nNums = 0;
  } else {
    plan.nNums = CutPath(text, nText, plan.cut, plan.nums);
    if (plan.nNums != L.nNums) return -1;
    size_t from = 0, fromWas = 0;
    for (int j = 0; j <= plan.nNums; ++j) {
      size_t to = j < plan.nNums ? plan.cut[2 * j] : nText;
      size_t toWas = j < plan.nNums ? L.naCut[2 * j] : nWas;
      if (to - from != toWas - fromWas || !Same(text + from, was + fromWas, to - from)) return -1;
      if (j < plan.nNums) {
        from = plan.cut[2 * j + 1];
        fromWas = L.naCut[2 * j + 1];
      }
    }
  }
  // An index that was the path's numbers is this path's numbers.
  for (int i = 0; i < L.nKeys; ++i) {
    if (L.saMode[i] != 'i') continue;
    char list[kModelNumbers * 12 + 2];
    char* q = list;
    *q++ = '[';
    for (int j = 0; j < plan.nNums; ++j) {
      if (j) *q++ = ',';
      q = PutSigned(q, plan.nums[j]);
    }
    *q++ = ']';
    if (static_cast<size_t>(q - list) != f[i].nValue || memcmp(list, f[i].pValue, f[i].nValue) != 0)
      return -1;
  }
  if (!ParseCount(f[L.iOffset], &plan.lOffset)) return -1;
  plan.bSize = L.iSize >= 0;
  plan.lSize = 0;
  if (plan.bSize && !ParseCount(f[L.iSize], &plan.lSize)) return -1;
  plan.iPath = L.iPath;
  memcpy(plan.mode, L.saMode, static_cast<size_t>(L.nKeys));
  // The values rebuilt from the bytes must be rebuilt so again.
  const unsigned char* bytes = nullptr;
  char value[32], shown[40];
  size_t nValue = 0, nShown = 0;
  for (int i = 0; i < L.nKeys; ++i) {
    if (L.saMode[i] != 'b') continue;
    if (bytes == nullptr) {
      if (plan.lSize == 0) return -1;
      bytes = m.pBytes(m.pBytesData, plan.lOffset, plan.lSize);
      if (bytes == nullptr) return -1;
      if (L.iNumber >= 0) {
        const NumberType& t = kNumbers[L.iNumber];
        if (plan.lSize != static_cast<uint64_t>(t.nBytes)) return -1;
        NumberTexts(t, bytes, m.bMsb, value, &nValue, shown, &nShown);
      }
    }
    const Field& x = f[i];
    if (L.saRebuilt[i] == 't') {
      size_t len = plan.lSize;
      if (L.bAsciiz && bytes[len - 1] == 0) --len;
      if (!SameText(x.pValue, x.nValue, bytes, len)) return -1;
    } else if (L.saRebuilt[i] == 'v') {
      if (x.nValue != nValue || !Same(x.pValue, value, nValue)) return -1;
    } else if (x.nValue != nShown || !Same(x.pValue, shown, nShown)) {
      return -1;
    }
  }
  *k = L.nKeys;
  return L.iShape;
}

int FindShape(PageModel& m, const char* line, size_t n, Field* f, int* pk, Plan& plan,
              bool* madeNow);
void WriteCompact(PageModel& m, const char* line, size_t n, const Field* f, int k,
                  const Plan& plan, int s, bool madeNow);

void WriteEntry(PageModel& m, const char* line, size_t n) {
  if (WriteEndOfOpen(m, line, n)) return;
  Field f[kModelKeys];
  Plan plan;
  int k = 0;
  bool madeNow = false;
  int s = SameShapeAsLast(m, line, n, f, &k, plan);
  if (s < 0) s = FindShape(m, line, n, f, &k, plan, &madeNow);
  if (s < 0) {
    WriteAsItIs(m, line, n);
    return;
  }
  WriteCompact(m, line, n, f, k, plan, s, madeNow);
}

// The shape of an entry line read in full: found, or made; -1 where the
// line does not fit the compact form or the tables are full.
int FindShape(PageModel& m, const char* line, size_t n, Field* f, int* pk, Plan& plan,
              bool* madeNow) {
  int k = SplitLine(line, n, f);
  *pk = k;
  if (k < 0 || !PlanLine(m, f, k, plan)) return -1;
  char sig[kModelSignature];
  size_t nSig = Signature(sig, sizeof sig, f, k, plan);
  int s = nSig > 0 ? RecentShape(m, sig, nSig) : -1;
  if (s < 0) {
    s = MakeShape(m, f, k, plan, madeNow);
    if (s < 0) return -1;
    ModelShape& made = m.aShape[s];
    if (nSig > 0 && made.nSig == 0) {
      memcpy(made.saSig, sig, nSig);
      made.nSig = static_cast<uint16_t>(nSig);
    }
    if (nSig > 0) {
      memmove(m.waRecent + 1, m.waRecent, (kModelRecent - 1) * sizeof m.waRecent[0]);
      m.waRecent[0] = static_cast<int16_t>(s);
    }
  }
  KeepLine(m, line, n, f, k, plan, s);
  return s;
}

// Writes an entry of shape s: what was not foreseen, after the shape's line
// where the shape is new.
void WriteCompact(PageModel& m, const char* line, size_t n, const Field* f, int k,
                  const Plan& plan, int s, bool madeNow) {
  ModelShape& sh = m.aShape[s];
  // The entry line: what was not foreseen.
  static char out[kOutputBufferSize * 2];
  char* q = out + JsonUnsigned(out, static_cast<uint64_t>(s));
  // A BITS field after another starts at its offset and has its size.
  bool open = sh.bEnd && m.nOpen > 0, bits = sh.bBits && m.bLastBits;
  int64_t off = open ? m.laOpen[m.nOpen - 1] : bits ? m.lLastOffset : m.lCursor;
  int64_t size = open ? m.lCursor - off :
                 bits ? m.lLastBitsSize : static_cast<int64_t>(sh.lLastSize);
  int64_t actual = static_cast<int64_t>(plan.lOffset);
  if (actual != off) {
    *q++ = 'o';
    q = PutSigned(q, actual - off);
  }
  if (plan.bSize) {
    if (static_cast<int64_t>(plan.lSize) != size) {
      *q++ = 's';
      q += JsonUnsigned(q, plan.lSize);
    }
    sh.lLastSize = plan.lSize;
  }
  bool foreseen = true;
  for (int j = 0; j < plan.nNums; ++j) {
    int64_t d = plan.nums[j] - sh.laLast[j];
    if (d != (j == plan.nNums - 1 ? 1 : 0)) foreseen = false;
  }
  if (!foreseen) {
    *q++ = 'n';
    for (int j = 0; j < plan.nNums; ++j) {
      if (j) *q++ = ',';
      q = PutSigned(q, plan.nums[j] - sh.laLast[j]);
    }
  }
  for (int j = 0; j < plan.nNums; ++j) sh.laLast[j] = plan.nums[j];
  // Own values; one that repeats its shape's last is left empty, and empty
  // ones at the end are left out.
  char* lastFull = q;
  int slot = 0;
  for (int i = 0; i < k; ++i) {
    if (plan.mode[i] != 'r') continue;
    const Field& x = f[i];
    *q++ = '\t';
    bool same = sh.baRawLen[slot] != 0xFF && sh.baRawLen[slot] == x.nValue &&
                memcmp(sh.saRaw[slot], x.pValue, x.nValue) == 0 && x.nValue > 0;
    if (!same) {
      memcpy(q, x.pValue, x.nValue);
      q += x.nValue;
      lastFull = q;
    }
    if (x.nValue <= kModelStickyMax) {
      memcpy(sh.saRaw[slot], x.pValue, x.nValue);
      sh.baRawLen[slot] = static_cast<uint8_t>(x.nValue);
    } else {
      sh.baRawLen[slot] = 0xFF;
    }
    ++slot;
  }
  q = lastFull;
  size_t len = static_cast<size_t>(q - out);
  m.lCursor = actual + (plan.bSize ? static_cast<int64_t>(plan.lSize) : 0);
  m.bLastBits = sh.bBits;
  m.lLastOffset = actual;
  m.lLastBitsSize = static_cast<int64_t>(plan.lSize);
  // The decoder keeps the same levels (view.js: MODEL_DEPTH).
  if (sh.bRecord) {
    size_t type = 0;
    for (int i = 0; i < k; ++i)
      if (Is(f[i].pKey, f[i].nKey, "type")) type = static_cast<size_t>(f[i].pValue - line);
    OpenLevel(m, actual, s, line, n, type);
  } else if (sh.bEnd) {
    CloseLevel(m);
  }
  if (madeNow) {
    // A new shape's line; a short one stands for its first entry too where
    // that has no own values: what it does not foresee follows the head.
    FlushRepeats(m);
    m.nLast = 0;
    char number[24];
    size_t digits = JsonUnsigned(number, static_cast<uint64_t>(s));
    bool bare = gDef.bShort && memchr(out, '\t', len) == nullptr;
    OutChar(*m.pOut, gDef.bShort ? (bare ? '~' : '^') : '=');
    OutBytes(*m.pOut, gDef.sText, gDef.nHead);
    if (bare) OutBytes(*m.pOut, out + digits, len - digits);
    OutBytes(*m.pOut, gDef.sText + gDef.nHead, gDef.n - gDef.nHead);
    OutChar(*m.pOut, '\n');
    if (bare) {
      memcpy(m.saLast, out, len);
      m.nLast = len;
      return;
    }
  }
  WriteCode(m, out, len);
}

// Writes the header in short where it is only the file, the order and the
// size: "%" the order's first letter, the size (a number or null), a tab
// and the file's JSON string without its quotes. Returns whether it did.
bool WriteShortHeader(PageModel& m, const char* line, size_t n) {
  const char* end = line + n;
  const char* name = line + 8;
  const char* p = ValueEnd(name, end);
  static const char kOrder[] = ",\"order\":\"", kSize[] = "\",\"size\":";
  if (p == nullptr || *name != '"' || static_cast<size_t>(end - p) < 10 + 3 + 9 + 2 ||
      memcmp(p, kOrder, 10) != 0)
    return false;
  const char* order = p + 10;
  if (memcmp(order, "LSB", 3) != 0 && memcmp(order, "MSB", 3) != 0) return false;
  const char* size = order + 3;
  if (memcmp(size, kSize, 9) != 0) return false;
  size += 9;
  const char* q = size;
  while (q < end - 1 && *q >= '0' && *q <= '9') ++q;
  if (q == size && static_cast<size_t>(end - 1 - q) == 4 && memcmp(q, "null", 4) == 0) q += 4;
  if (q == size || q != end - 1 || *q != '}') return false;
  FlushRepeats(m);
  m.nLast = 0;
  OutChar(*m.pOut, '%');
  OutChar(*m.pOut, *order);
  OutBytes(*m.pOut, size, static_cast<size_t>(q - size));
  OutChar(*m.pOut, '\t');
  OutBytes(*m.pOut, name + 1, static_cast<size_t>(p - name - 2));
  OutChar(*m.pOut, '\n');
  return true;
}

void OneLine(PageModel& m, const char* line, size_t n) {
  if (n == 0) return;
  if (n > 11 && memcmp(line, "{\"offset\":", 10) == 0) {
    WriteEntry(m, line, n);
    return;
  }
  // The end line in short where it is only its kind and offset:
  // "!kind,offset".
  if (n > 20 && memcmp(line, "{\"end\":\"", 8) == 0) {
    size_t i = 8;
    while (i < n && line[i] >= 'a' && line[i] <= 'z') ++i;
    size_t kind = i;
    if (i > 8 && n - i > 12 && memcmp(line + i, "\",\"offset\":", 11) == 0) {
      i += 11;
      size_t d = i;
      while (i < n && line[i] >= '0' && line[i] <= '9') ++i;
      if (i > d && i + 1 == n && line[i] == '}') {
        FlushRepeats(m);
        m.nLast = 0;
        OutChar(*m.pOut, '!');
        OutBytes(*m.pOut, line + 8, kind - 8);
        OutChar(*m.pOut, ',');
        OutBytes(*m.pOut, line + d, i - d);
        OutChar(*m.pOut, '\n');
        return;
      }
    }
  }
  // The header's byte order decides how the bytes are read.
  if (n > 8 && memcmp(line, "{\"file\":", 8) == 0) {
    const char* msb = "\"order\":\"MSB\"";
    for (size_t i = 0; i + 13 <= n; ++i) {
      if (memcmp(line + i, msb, 13) == 0) m.bMsb = true;
    }
    if (WriteShortHeader(m, line, n)) return;
  }
  WriteAsItIs(m, line, n);
}

}  // namespace

void ModelInit(PageModel& m, Output& out, ModelBytes bytes, void* data) {
  m.pOut = &out;
  m.pBytes = bytes;
  m.pBytesData = data;
  m.bMsb = false;
  m.nCarry = 0;
  m.bCarryLost = false;
  m.nLast = 0;
  m.lRepeats = 0;
  m.lCursor = 0;
  m.nOpen = 0;
  m.nOpenText = 0;
  m.last.iShape = -1;
  m.bLastBits = false;
  m.lLastOffset = m.lLastBitsSize = 0;
  m.nShapes = m.nLayouts = 0;
  m.nLastPath = 0;
  memset(m.waRecent, 0xFF, sizeof m.waRecent);
  m.nPool = 0;
  memset(m.waSlot, 0xFF, sizeof m.waSlot);
  memset(m.waLayoutSlot, 0xFF, sizeof m.waLayoutSlot);
  for (const char* layout : kLayouts) {
    bool made;
    Intern(m, LayoutAt, &m.nLayouts, m.waLayoutSlot, 0, layout, strlen(layout), &made);
  }
}

void ModelLines(PageModel& m, const char* text, size_t n) {
  const char* end = text + n;
  while (text < end) {
    const char* nl = static_cast<const char*>(memchr(text, '\n', static_cast<size_t>(end - text)));
    if (nl == nullptr) {
      size_t rest = static_cast<size_t>(end - text);
      if (m.nCarry + rest <= sizeof m.saCarry) {
        memcpy(m.saCarry + m.nCarry, text, rest);
        m.nCarry += rest;
      } else {
        // Longer than any line the JSON sink writes: passed on as it is.
        FlushRepeats(m);
        m.nLast = 0;
        OutBytes(*m.pOut, m.saCarry, m.nCarry);
        OutBytes(*m.pOut, text, rest);
        m.nCarry = 0;
        m.bCarryLost = true;
      }
      return;
    }
    size_t len = static_cast<size_t>(nl - text);
    if (m.bCarryLost) {
      OutBytes(*m.pOut, text, len);
      OutChar(*m.pOut, '\n');
      m.bCarryLost = false;
    } else if (m.nCarry > 0) {
      if (m.nCarry + len <= sizeof m.saCarry) {
        memcpy(m.saCarry + m.nCarry, text, len);
        OneLine(m, m.saCarry, m.nCarry + len);
      } else {
        FlushRepeats(m);
        m.nLast = 0;
        OutBytes(*m.pOut, m.saCarry, m.nCarry);
        WriteAsItIs(m, text, len);
      }
      m.nCarry = 0;
    } else {
      OneLine(m, text, len);
    }
    text = nl + 1;
  }
}

void ModelFinish(PageModel& m) {
  if (m.nCarry > 0) OneLine(m, m.saCarry, m.nCarry);
  m.nCarry = 0;
  FlushRepeats(m);
}

}  // namespace vexlor
