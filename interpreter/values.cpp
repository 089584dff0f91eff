#include "interpreter/values.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>

#include "interpreter/expressions.h"
#include "interpreter/run.h"

namespace vexlor {

void Swap2(unsigned char* p) { std::swap(p[0], p[1]); }

void Swap4(unsigned char* p) {
  std::swap(p[0], p[3]);
  std::swap(p[1], p[2]);
}

void Swap8(unsigned char* p) {
  for (int i = 0; i < 4; ++i) std::swap(p[i], p[7 - i]);
}

namespace {

// The end of the file came (at or before the size measured at the start,
// where its input stops): when the file now measures otherwise, it shrank
// or grew while it was listed. (Some files, such as those of /sys, give a
// size they do not hold; their end stands.)
bool FileChanged(RunState& run, uint64_t) {
  if (run.binary.fd < 0 || run.params.lSize == kUnknownSize) return false;
  struct stat st;
  if (fstat(run.binary.fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return static_cast<uint64_t>(st.st_size) != run.params.lSize;
}

// The slow path of ReadField: the field reaches past the bytes buffered.
long ReadSlow(RunState& run, unsigned char* dst, uint32_t n) {
  return InputRead(run.binary, dst, n);
}

}  // namespace

bool ReadField(RunState& run, uint16_t wIndex, uint32_t n, bool* bZero) {
  Rule& rule = run.rules.raRule[wIndex];
  Input& in = run.binary;
  long r;
  if (in.nLen - in.nPos >= n) {
    memcpy(rule.uValue, in.p + in.nPos, n);
    in.nPos += n;
    r = n;
  } else {
    r = ReadSlow(run, rule.uValue, n);
  }
  if (run.rules.wFileOrder != run.params.wHostOrder) {
    if (n == 2) Swap2(rule.uValue);
    if (n == 4) Swap4(rule.uValue);
    if (n == 8) Swap8(rule.uValue);
  }
  unsigned char any = 0;
  for (uint32_t i = 0; i < n; ++i) any |= rule.uValue[i];
  *bZero = any == 0;
  if (!ReadComplete(run, r, n, 0)) return false;
  run.rules.waDefined[wIndex] = VALUE_DEFINED;
  return true;
}

bool ReadComplete(RunState& run, long r, uint32_t n, uint32_t lBefore) {
  if (r < 0) {
    run.iSysError = errno;
    return Fail(run, "Cannot read %s", run.params.sBinaryName);
  }
  if (static_cast<uint32_t>(r) < n &&
      FileChanged(run, uint64_t{run.lOffset} + static_cast<uint32_t>(r)))
    return Fail(run, "File changed while it was listed");
  if (r == 0 && lBefore == 0) return EndAtEof(run);
  // Offsets are 32-bit: a file larger than 4 GiB is listed up to offset
  // 0xFFFFFFFF, and a field reaching past it is an error, never a wrap.
  if (static_cast<uint32_t>(r) > 0xFFFFFFFFu - run.lOffset)
    return Fail(run,
                "Offsets beyond 0xFFFFFFFF cannot be listed (file too large)");
  if (static_cast<uint32_t>(r) < n) return Fail(run, "Unexpected EOF on read");
  return true;
}

bool ReadBytes(RunState& run, unsigned char* dst, uint32_t n,
               uint32_t lBefore) {
  Input& in = run.binary;
  long r;
  if (in.nLen - in.nPos >= n) {
    memcpy(dst, in.p + in.nPos, n);
    in.nPos += n;
    r = n;
  } else {
    r = InputRead(in, dst, n);
  }
  return ReadComplete(run, r, n, lBefore);
}

namespace {

bool FloatValue(RunState& run, double v, uint16_t wState, int32_t* lValue) {
  double t = std::trunc(v);
  if (!(t <= 2147483647.0 && t >= -2147483648.0) ||
      wState == VALUE_NOT_FINITE)
    return Fail(run, "Floating point conversion failed for %g", v);
  *lValue = static_cast<int32_t>(t);
  return true;
}

// The value a rule of a newer number kind holds, exactly.
Number StoredNumber(const Rule& rule, NumberKind kind) {
  const unsigned char* v = rule.uValue;
  switch (kind) {
    case NUM_UNSIGNED:
      switch (TypeInfoOf(rule.wType).size) {
        case 1: return {false, v[0]};
        case 2: { uint16_t x; memcpy(&x, v, 2); return {false, x}; }
        default: { uint32_t x; memcpy(&x, v, 4); return {false, x}; }
      }
    case NUM_LENGTH: { uint32_t x; memcpy(&x, v, 4); return {false, x}; }
    case NUM_QUAD: { int64_t x; memcpy(&x, v, 8); return SignedNumber(x); }
    case NUM_UQUAD: { uint64_t x; memcpy(&x, v, 8); return {false, x}; }
    case NUM_NONE: case NUM_SIGNED: case NUM_FLOAT: case NUM_EXACT: break;
  }
  return {false, 0};
}

// A reference to a rule that holds no number.
uint16_t InvalidIndirectType(RunState& run, const Rule& rule) {
  Fail(run, "(internal) Invalid indirect type: %u", rule.wType);
  return VALUE_ERROR;
}

// RuleValue for .PEEK and the newer types: the exact value's low 32 bits.
uint16_t NewerValue(RunState& run, uint16_t wRef, int32_t* lValue);

}  // namespace

Number ShownNumber(const Rule& rule) {
  const unsigned char* v = rule.uValue;
  switch (rule.wType) {
    case TYPE_ASCII: case TYPE_TINY: { int8_t x; memcpy(&x, v, 1); return SignedNumber(x); }
    case TYPE_SHORT: { int16_t x; memcpy(&x, v, 2); return SignedNumber(x); }
    case TYPE_LONG: { int32_t x; memcpy(&x, v, 4); return SignedNumber(x); }
    case TYPE_XTINY: return {false, v[0]};
    case TYPE_XSHORT: { uint16_t x; memcpy(&x, v, 2); return {false, x}; }
    case TYPE_XLONG: { uint32_t x; memcpy(&x, v, 4); return {false, x}; }
  }
  return StoredNumber(rule, rule.info.number);
}

double FloatField(const Rule& rule) {
  if (rule.wType == TYPE_SFLOAT) {
    float v;
    memcpy(&v, rule.uValue, 4);
    return v;
  }
  double v;
  memcpy(&v, rule.uValue, 8);
  return v;
}

uint16_t RuleValue(RunState& run, uint16_t wRef, int32_t* lValue) {
  if (wRef == RefIndex(REF_OFFSET)) {
    *lValue = static_cast<int32_t>(run.lOffset);
    return VALUE_DEFINED;
  }
  if (wRef >= run.rules.wRuleCount) {
    if (wRef == RefIndex(REF_PEEK)) return NewerValue(run, wRef, lValue);
    Fail(run, "(internal) Invalid indirect index: %u", wRef);
    return VALUE_ERROR;
  }
  uint16_t wState = run.rules.waDefined[wRef];
  if (wState == VALUE_UNDEFINED) return VALUE_UNDEFINED;
  const Rule& rule = run.rules.raRule[wRef];
  if (rule.info.kind == KIND_FIELD && rule.wType > TYPE_SEEK)
    return NewerValue(run, wRef, lValue);
  // Any other code that is no type of the first files is checked here,
  // before the switch over them.
  if (TypeInfoOf(rule.wType).kind == KIND_INVALID)
    return InvalidIndirectType(run, rule);
  switch (static_cast<RuleTypeCode>(rule.wType)) {
    case TYPE_ASCII: case TYPE_TINY: case TYPE_XTINY: {
      int8_t v;
      memcpy(&v, rule.uValue, 1);
      *lValue = v;
      break;
    }
    case TYPE_SHORT: case TYPE_XSHORT: {
      int16_t v;
      memcpy(&v, rule.uValue, 2);
      *lValue = v;
      break;
    }
    case TYPE_LONG: case TYPE_XLONG:
      memcpy(lValue, rule.uValue, 4);
      break;
    case TYPE_SFLOAT: case TYPE_DFLOAT:
      if (!FloatValue(run, FloatField(rule), wState, lValue))
        return VALUE_ERROR;
      break;
    case TYPE_UTINY: case TYPE_USHORT: case TYPE_ULONG: case TYPE_QUAD:
    case TYPE_UQUAD: case TYPE_XQUAD: case TYPE_HEX: case TYPE_ASCIIZ:
      return NewerValue(run, wRef, lValue);
    case TYPE_RECORD: case TYPE_UNDEFINE: case TYPE_RETURN: case TYPE_NEXT:
    case TYPE_EXIT: case TYPE_BREAK: case TYPE_RESCIND: case TYPE_SEEK:
      return InvalidIndirectType(run, rule);
  }
  return wState;
}

uint16_t RuleNumber(RunState& run, uint16_t wRef, Number* value) {
  if (wRef == RefIndex(REF_PEEK)) {
    uint8_t b = 0;
    if (!PeekByte(run, &b)) return run.end.kind ? VALUE_ERROR : VALUE_UNDEFINED;
    *value = {false, b};
    return VALUE_DEFINED;
  }
  if (wRef < run.rules.wRuleCount) {
    const Rule& rule = run.rules.raRule[wRef];
    NumberKind kind = rule.info.number;
    if (kind != NUM_SIGNED && kind != NUM_FLOAT && kind != NUM_NONE) {
      uint16_t wState = run.rules.waDefined[wRef];
      if (wState == VALUE_NO_NUMBER) {
        Fail(run, "No number in %s", rule.sLabel);
        return VALUE_ERROR;
      }
      // A LET's value keeps its sign beside its 8 bytes.
      if (wState != VALUE_UNDEFINED)
        *value = kind == NUM_EXACT ? LetValue(run, wRef) : StoredNumber(rule, kind);
      return wState;
    }
  }
  int32_t lValue = 0;
  uint16_t wState = RuleValue(run, wRef, &lValue);
  if (wState != VALUE_UNDEFINED && wState != VALUE_ERROR)
    *value = SignedNumber(lValue);
  return wState;
}

uint16_t RuleValue32(RunState& run, uint16_t wRef, uint32_t* lValue,
                     bool* bLimited) {
  Number n;
  uint16_t wState = RuleNumber(run, wRef, &n);
  if (wState == VALUE_UNDEFINED || wState == VALUE_ERROR) return wState;
  bool bNewer = wRef == RefIndex(REF_PEEK) ||
                (wRef < run.rules.wRuleCount &&
                 !IsClassicNumber(run.rules.raRule[wRef].info.number));
  if (!bNewer) {
    // The first types' values keep their old meaning: -1 is no limit.
    *lValue = static_cast<uint32_t>(n.uBits);
    if (bLimited) *bLimited = !n.bNegative;
    return wState;
  }
  if (n.bNegative || n.uBits > 0xFFFFFFFFu) {
    Fail(run, "Value of %s does not fit in 32 bits",
         run.rules.raRule[wRef].sLabel);
    return VALUE_ERROR;
  }
  *lValue = static_cast<uint32_t>(n.uBits);
  if (bLimited) *bLimited = true;
  return wState;
}

bool PeekByte(RunState& run, uint8_t* value) {
  Input& in = run.binary;
  if (in.nPos == in.nLen) {
    long got = InputFill(in);
    if (got < 0) {
      run.iSysError = errno;
      return Fail(run, "Cannot read %s", run.params.sBinaryName);
    }
    if (got == 0) return false;
  }
  *value = in.p[in.nPos];
  return true;
}

bool NextFieldByte(RunState& run, uint32_t lDone, uint8_t* value) {
  Input& in = run.binary;
  if (in.nPos == in.nLen) {
    long got = InputFill(in);
    if (got < 0) {
      run.iSysError = errno;
      return Fail(run, "Cannot read %s", run.params.sBinaryName);
    }
    if (got == 0) {
      if (FileChanged(run, uint64_t{run.lOffset} + lDone)) {
        return Fail(run, "File changed while it was listed");
      }
      // The field ends with the file: a clean end before its first byte.
      if (lDone == 0) return EndAtEof(run);
      return Fail(run, "Unexpected EOF on read");
    }
  }
  if (lDone >= 0xFFFFFFFFu - run.lOffset) {
    return Fail(run, "Offsets beyond 0xFFFFFFFF cannot be listed (file too large)");
  }
  *value = in.p[in.nPos++];
  return true;
}

bool SkipBytes(RunState& run, uint32_t n) {
  long long got = InputSkip(run.binary, n);
  if (got < 0) {
    run.iSysError = errno;
    return Fail(run, "Cannot read %s", run.params.sBinaryName);
  }
  if (static_cast<uint64_t>(got) == n) return true;
  if (FileChanged(run, uint64_t{run.lOffset} + static_cast<uint64_t>(got)))
    return Fail(run, "File changed while it was listed");
  return Fail(run, "SEEK beyond the end of the file");
}

namespace {

uint16_t NewerValue(RunState& run, uint16_t wRef, int32_t* lValue) {
  Number n;
  uint16_t wState = RuleNumber(run, wRef, &n);
  if (wState != VALUE_UNDEFINED && wState != VALUE_ERROR)
    *lValue = static_cast<int32_t>(static_cast<uint32_t>(n.uBits));
  return wState;
}

}  // namespace

namespace {

// InstanceCount for a count given by a reference.
__attribute__((noinline)) bool CountByReference(RunState& run,
                                                const Rule& rule,
                                                uint32_t* lCount) {
  uint16_t wState = RuleValue32(run, RefIndex(rule.lLen), lCount, nullptr);
  if (wState == VALUE_ERROR) return false;
  if (wState == VALUE_UNDEFINED) *lCount = 0xFFFFFFFFu;
  return true;
}

}  // namespace

namespace {

// InstanceCount for an expression count. A computing rule's len is its
// expression (run once); a field's or block's is its count.
__attribute__((noinline)) bool CountByExpression(RunState& run, uint16_t wIndex,
                                                 uint32_t* lCount) {
  const Rule& rule = run.rules.raRule[wIndex];
  // One reference to a U or X value of up to 4 bytes that has been read:
  // always a count.
  uint16_t wRef = run.compute.waCountRef[wIndex];
  if (wRef != kNoLog && run.rules.waDefined[wRef] == VALUE_DEFINED) {
    const Rule& ref = run.rules.raRule[wRef];
    switch (ref.info.size) {
      case 1: *lCount = ref.uValue[0]; return true;
      case 2: { uint16_t v; memcpy(&v, ref.uValue, 2); *lCount = v; return true; }
      default: { uint32_t v; memcpy(&v, ref.uValue, 4); *lCount = v; return true; }
    }
  }
  if (rule.info.kind != KIND_FIELD && rule.info.kind != KIND_BLOCK) {
    *lCount = 1;
    return true;
  }
  return Evaluate32(run, static_cast<uint32_t>(rule.lLen), wIndex, PLACE_COUNT,
                    lCount);
}

}  // namespace

bool InstanceCount(RunState& run, uint16_t wIndex, uint32_t* lCount) {
  const Rule& rule = run.rules.raRule[wIndex];
  if (!(rule.wFlags & (FLAG_LEN_REF | FLAG_LEN_EXPR))) {
    *lCount = static_cast<uint32_t>(rule.lLen);
    return true;
  }
  if (rule.wFlags & FLAG_LEN_EXPR) return CountByExpression(run, wIndex, lCount);
  return CountByReference(run, rule, lCount);
}

bool CountIsLimited(const RunState& run, uint16_t wIndex, uint32_t lCount) {
  const Rule& rule = run.rules.raRule[wIndex];
  bool bNegative = static_cast<int32_t>(lCount) < 0;
  // An expression's count is a number of instances (never "no limit").
  if (rule.wFlags & FLAG_LEN_EXPR) return true;
  if (!(rule.wFlags & FLAG_LEN_REF)) return !bNegative;
  uint16_t wRef = RefIndex(rule.lLen);
  if (wRef >= run.rules.wRuleCount) return !bNegative;  // .OFFSET, .PEEK
  if (IsClassicNumber(run.rules.raRule[wRef].info.number))
    return !bNegative;
  return lCount != 0xFFFFFFFFu || run.rules.waDefined[wRef] != VALUE_UNDEFINED;
}

}  // namespace vexlor
