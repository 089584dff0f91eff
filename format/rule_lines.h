// The three lines of a compiled rule file, defined once: the header, a rule
// line and a WHILE line, and the one writer of each. The compiler writes
// through these; the field order here is the order on the line.
#ifndef VEXLOR_FORMAT_RULE_LINES_H_
#define VEXLOR_FORMAT_RULE_LINES_H_

#include <cstdint>
#include <string>

#include "format/rule_format.h"

namespace vexlor {

/// "-1 name version count order": the marker -1, the rule source's name (one
/// token), kFormatVersion, the number of rules N, the byte order (ORDER_*).
struct HeaderLine {
  const char* name;
  unsigned count;
  int order;
};

/// "type label flags len size next", one per rule in index order. `len` is
/// the instance count (or a reference with FLAG_LEN_REF); `size` is the
/// per-kind record-size field (rule_format.h). Both are 32-bit values held
/// wider so that the writer can spell them as given: -1 stays -1, a value
/// from 0x80000000 up is written unsigned.
struct RuleLine {
  uint16_t type;
  const char* label;  // ".." for BEGIN and REPEAT, "." for rules without one
  uint16_t flags;     // FLAG_* bits
  int64_t len;
  int64_t size;
  int next;           // NEXT_END ends a chain; 0 leads back to rule 0
};

/// "op ref1 ref2 op1 op2", one per rule in index order; all zero for a rule
/// without a criterion. A nonzero ref makes its operand a rule reference.
struct WhileLine {
  uint16_t op;
  uint16_t ref1;
  uint16_t ref2;
  int64_t op1;
  int64_t op2;
};

/// Each appends one line ending in CR LF to `out`.
void WriteHeaderLine(std::string& out, const HeaderLine& line);
void WriteRuleLine(std::string& out, const RuleLine& line);
void WriteWhileLine(std::string& out, const WhileLine& line);

}  // namespace vexlor

#endif  // VEXLOR_FORMAT_RULE_LINES_H_
