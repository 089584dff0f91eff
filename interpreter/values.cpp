#include "interpreter/values.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>

#include "interpreter/binary_file.h"
#include "interpreter/fatal.h"
#include "interpreter/program.h"
#include "interpreter/rules.h"

namespace vexlor {

uint32_t FieldSize(uint16_t wType) {
  switch (wType) {
    case TYPE_ASCII: case TYPE_TINY: case TYPE_XTINY: return 1;
    case TYPE_SHORT: case TYPE_XSHORT: return 2;
    case TYPE_LONG: case TYPE_XLONG: case TYPE_SFLOAT: return 4;
    case TYPE_DFLOAT: return 8;
    default: return 0;
  }
}

void Swap2(unsigned char* p) { std::swap(p[0], p[1]); }

void Swap4(unsigned char* p) {
  std::swap(p[0], p[3]);
  std::swap(p[1], p[2]);
}

void Swap8(unsigned char* p) {
  for (int i = 0; i < 4; ++i) std::swap(p[i], p[7 - i]);
}

uint32_t ReadField(uint16_t wIndex, bool* bZero) {
  Rule& rule = raRule[wIndex];
  uint32_t n = FieldSize(rule.wType);
  long r = BinaryRead(rule.uValue, n);
  if (wFileOrder != wHostOrder) {
    if (n == 2) Swap2(rule.uValue);
    if (n == 4) Swap4(rule.uValue);
    if (n == 8) Swap8(rule.uValue);
  }
  unsigned char any = 0;
  for (uint32_t i = 0; i < n; ++i) any |= rule.uValue[i];
  *bZero = any == 0;
  if (r < 0) {
    SetSysError(errno);
    Fatal("Cannot read %s", sBinaryName);
  }
  if (r == 0) EndListing();
  // Offsets are 32-bit: a file larger than 4 GiB is listed up to offset
  // 0xFFFFFFFF, and a field reaching past it is an error, never a wrap.
  if (static_cast<uint32_t>(r) > 0xFFFFFFFFu - lOffset)
    Fatal("Offsets beyond 0xFFFFFFFF cannot be listed (file too large)");
  if (static_cast<uint32_t>(r) < n) Fatal("Unexpected EOF on read");
  waDefined[wIndex] = VALUE_DEFINED;
  return n;
}

namespace {

int32_t FloatValue(double v, uint16_t wState) {
  double t = std::trunc(v);
  if (!(t <= 2147483647.0 && t >= -2147483648.0) ||
      wState == VALUE_NOT_FINITE)
    Fatal("Floating point conversion failed for %g", v);
  return static_cast<int32_t>(t);
}

}  // namespace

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

uint16_t RuleValue(uint16_t wRef, int32_t* lValue) {
  if (wRef == RefIndex(REF_OFFSET)) {
    *lValue = static_cast<int32_t>(lOffset);
    return VALUE_DEFINED;
  }
  if (wRef >= wRuleCount) Fatal("(internal) Invalid indirect index: %u", wRef);
  uint16_t wState = waDefined[wRef];
  if (wState == VALUE_UNDEFINED) return VALUE_UNDEFINED;
  const Rule& rule = raRule[wRef];
  switch (rule.wType) {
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
      *lValue = FloatValue(FloatField(rule), wState);
      break;
    default:
      Fatal("(internal) Invalid indirect type: %u", rule.wType);
  }
  return wState;
}

uint32_t InstanceCount(uint16_t wIndex) {
  const Rule& rule = raRule[wIndex];
  if (rule.wFlags & FLAG_LEN_REF) {
    int32_t lValue;
    if (RuleValue(RefIndex(rule.lLen), &lValue) == VALUE_UNDEFINED)
      return 0xFFFFFFFFu;
    return static_cast<uint32_t>(lValue);
  }
  return static_cast<uint32_t>(rule.lLen);
}

}  // namespace vexlor
