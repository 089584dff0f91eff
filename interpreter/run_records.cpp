#include "interpreter/run_records.h"

#include <cstring>
#include <string_view>

#include "format/rule_format.h"
#include "interpreter/json_sink.h"
#include "interpreter/json_text.h"

namespace vexlor {
namespace {

// Each byte's two hex digits, as one table of pairs.
struct HexPairs {
  char pair[256][2];
  constexpr HexPairs() : pair() {
    constexpr char kDigits[] = "0123456789abcdef";
    for (int b = 0; b < 256; ++b) {
      pair[b][0] = kDigits[b >> 4];
      pair[b][1] = kDigits[b & 15];
    }
  }
};
constexpr HexPairs kHexPairs;

char* PutNumber(char* p, uint64_t v) {
  p += JsonUnsigned(p, v);
  *p++ = ' ';
  return p;
}

// A text field: its tag, its length, ':', its bytes and a blank.
char* PutText(char* p, char tag, const char* text, size_t n) {
  *p++ = tag;
  p += JsonUnsigned(p, n);
  *p++ = ':';
  memcpy(p, text, n);
  p += n;
  *p++ = ' ';
  return p;
}

// Reads a record's fields in order; `ok` turns false at the first one
// that is not as written.
struct Fields {
  const char* p;
  const char* end;
  bool ok = true;

  // A decimal number ended by `stop`.
  uint64_t Number(char stop = ' ') {
    uint64_t v = 0;
    const char* from = p;
    while (p < end && *p >= '0' && *p <= '9' && p - from < 20)
      v = v * 10 + static_cast<uint64_t>(*p++ - '0');
    if (p == from || p >= end || *p != stop) ok = false;
    ++p;
    return v;
  }
  std::string_view Text(char tag) {
    if (!ok || p >= end || *p != tag) {
      ok = false;
      return {};
    }
    ++p;
    uint64_t n = Number(':');
    if (!ok || n >= static_cast<uint64_t>(end - p) || p[n] != ' ') {
      ok = false;
      return {};
    }
    std::string_view t(p, static_cast<size_t>(n));
    p += n + 1;
    return t;
  }
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A record's fields, as JsonRunRecord wrote them.
struct Record {
  uint32_t n, step, type, offset, instance, rule, indent, flags, pass;
  std::string_view label, path, index, hex;
};

bool ReadRecord(const char* p, size_t n, Record& r) {
  if (!IsRunRecord(p, n) || n < 3 || p[2] != ' ') return false;
  Fields f{p + 3, p + n};
  uint64_t v[9];
  for (uint64_t& x : v) x = f.Number();
  r.label = f.Text('L');
  r.path = f.Text('P');
  r.index = f.Text('I');
  if (!f.ok) return false;
  r.hex = std::string_view(f.p, static_cast<size_t>(f.end - f.p));
  for (uint64_t x : v)
    if (x > 0xFFFFFFFFu) return false;
  r.n = static_cast<uint32_t>(v[0]);
  r.step = static_cast<uint32_t>(v[1]);
  r.type = static_cast<uint32_t>(v[2]);
  r.offset = static_cast<uint32_t>(v[3]);
  r.instance = static_cast<uint32_t>(v[4]);
  r.rule = static_cast<uint32_t>(v[5]);
  r.indent = static_cast<uint32_t>(v[6]);
  r.flags = static_cast<uint32_t>(v[7]);
  r.pass = static_cast<uint32_t>(v[8]);
  return r.step >= 1 && r.step <= 8 && r.hex.size() == size_t{r.n} * r.step * 2 &&
         r.rule <= 0xFFFF && r.indent <= 0xFFFF && r.type <= 0xFFFF &&
         r.label.size() <= kLabelField * kJsonByteMax && r.path.size() <= kJsonPathMax &&
         r.index.size() <= kJsonIndexMax;
}

}  // namespace

// Out of line: the JSON run path stays as small as it was, and with it
// where the compiler puts the text listing's run loop.
[[gnu::noinline]] uint32_t JsonRunRecord(JsonSink& j, Output& out, const ValueRun& r) {
  const Entry& e = r.first;
  // One path and one set of keys for every value: no bits, no order key,
  // no name.
  if (e.bLabelFailed || r.bBits != 0 || j.bOtherOrder || e.sName != nullptr ||
      r.lValues == 0 || r.lStep == 0 || r.lStep > 8)
    return 0;
  char label[kLabelField * kJsonByteMax];
  size_t nLabel = JsonName(label, sizeof label, e.sLabel);
  uint16_t d = e.wIndent < kMaxRulesV1 ? e.wIndent : kMaxRulesV1;
  size_t nPath = j.waPathEnd[d], nIndex = j.waIndexEnd[d];
  size_t nBytes = size_t{r.lValues} * r.lStep;
  // Ten numbers of up to ten digits, three texts with their tags and
  // lengths, the hex and the line end.
  size_t need = 3 + 10 * 11 + 3 * 8 + nLabel + nPath + nIndex + 2 * nBytes + 1;
  if (need > kOutputBufferSize) return 0;
  char* start = OutSpace(out, need);
  char* p = start;
  memcpy(p, "#R ", 3);
  p += 3;
  p = PutNumber(p, r.lValues);
  p = PutNumber(p, r.lStep);
  p = PutNumber(p, e.wType);
  p = PutNumber(p, e.lOffset);
  p = PutNumber(p, e.lInstance);
  p = PutNumber(p, e.wRule);
  p = PutNumber(p, e.wIndent);
  p = PutNumber(p, (r.bVisits ? 1u : 0u) | (e.bNumbered ? 2u : 0u) | (e.bRepeats ? 4u : 0u) |
                       (j.bNewer ? 8u : 0u));
  p = PutNumber(p, *j.pPass);
  p = PutText(p, 'L', label, nLabel);
  p = PutText(p, 'P', j.saPath, nPath);
  p = PutText(p, 'I', j.saIndex, nIndex);
  for (size_t i = 0; i < nBytes; ++i, p += 2) memcpy(p, kHexPairs.pair[r.pValues[i]], 2);
  *p++ = '\n';
  OutCommit(out, static_cast<size_t>(p - start));
  return r.lValues;
}

uint32_t RunRecordValues(const char* p, size_t n) {
  Record r;
  return ReadRecord(p, n, r) ? r.n : 0;
}

bool ExpandRunRecord(const char* p, size_t n, std::string& lines, uint32_t from, uint32_t to) {
  Record r;
  if (!ReadRecord(p, n, r)) return false;
  if (to > r.n) to = r.n;
  // The JSON sink's state as the child's stood for the run: the path and
  // the instance numbers of the enclosing blocks at the entry's level, the
  // rule's label, the pass. Only what the objects of numbers read is set.
  static JsonSink* sink = new JsonSink();
  static uint32_t pass;
  JsonSink& j = *sink;
  pass = r.pass;
  j.bSchema2 = 1;
  j.bRepeatMask = 1;
  j.pPass = &pass;
  uint16_t d = r.indent < kMaxRulesV1 ? static_cast<uint16_t>(r.indent) : kMaxRulesV1;
  memcpy(j.saPath, r.path.data(), r.path.size());
  j.waPathEnd[d] = static_cast<uint16_t>(r.path.size());
  memcpy(j.saIndex, r.index.data(), r.index.size());
  j.waIndexEnd[d] = static_cast<uint16_t>(r.index.size());
  uint16_t slot = r.rule < kMaxRulesV1 ? static_cast<uint16_t>(r.rule) : kMaxRulesV1 - 1;
  memcpy(j.saLabel[slot], r.label.data(), r.label.size());
  j.baLabelLen[slot] = static_cast<uint8_t>(r.label.size());
  j.baLabelMade[slot] = 1;
  j.baHeadLen[slot] = 0;
  j.bInRun = 0;
  j.bNewer = (r.flags & 8) != 0;
  j.bOutOfLine = true;
  j.bOtherOrder = false;
  j.bRunRecords = false;
  Entry e{};
  e.sLabel = "";
  e.wRule = static_cast<uint16_t>(r.rule);
  e.wType = static_cast<uint16_t>(r.type);
  e.wIndent = static_cast<uint16_t>(r.indent);
  e.wShown = SHOW_LISTED;
  e.lSize = r.step;
  e.bNumbered = (r.flags & 2) != 0;
  e.bRepeats = (r.flags & 4) != 0;
  static Output o;
  size_t had = lines.size();
  InitOutput(o, -1, &lines);
  unsigned char value[16];
  for (uint32_t i = from; i < to; ++i) {
    memset(value, 0, sizeof value);
    for (uint32_t k = 0; k < r.step; ++k) {
      const char* h = r.hex.data() + 2 * (size_t{i} * r.step + k);
      int hi = HexValue(h[0]), lo = HexValue(h[1]);
      if (hi < 0 || lo < 0) {
        lines.resize(had);
        return false;
      }
      value[k] = static_cast<unsigned char>(hi << 4 | lo);
    }
    e.pValue = value;
    e.lOffset = r.offset + i * r.step;
    e.lInstance = r.instance + ((r.flags & 1) != 0 ? 0 : i);
    JsonListField(j, o, e);
  }
  FlushOutput(o);
  return true;
}

}  // namespace vexlor
