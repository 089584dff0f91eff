#include "interpreter/shown.h"

namespace vexlor {
namespace shown_detail {

size_t FormatDecimal64(char* p, bool negative, uint64_t m, int digits) {
  // The widths FormatDecimal takes its short ways for, at the sizes it
  // does: the same text, without a division a digit.
  if (m < 1000 && digits == 1)
    return FormatDecimal(p, negative ? -static_cast<int32_t>(m) : static_cast<int32_t>(m), 1);
  char tmp[20];
  int n = 0;
  // Most values fit 32 bits, whose division is the cheaper one.
  for (; m > 0xFFFFFFFFu; m /= 10) tmp[n++] = static_cast<char>('0' + m % 10);
  uint32_t v = static_cast<uint32_t>(m);
  do {
    tmp[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (n < digits) tmp[n++] = '0';
  size_t k = 0;
  if (negative) p[k++] = '-';
  while (n > 0) p[k++] = tmp[--n];
  return k;
}

}  // namespace shown_detail

size_t ShownNewerText(char* p, const Entry& e) {
  using namespace shown_detail;
  switch (static_cast<RuleTypeCode>(e.wType)) {
#define VEXLOR_SHOWN_CASE(code, name, ...) \
  case TYPE_##name: return ShownOf<code>(p, e);
    VEXLOR_RULE_TYPES(VEXLOR_SHOWN_CASE)
  }
  switch (static_cast<RuleTypeCodeV1>(e.wType)) {
    VEXLOR_RULE_TYPES_V1(VEXLOR_SHOWN_CASE)
#undef VEXLOR_SHOWN_CASE
  }
  return 0;
}

}  // namespace vexlor
