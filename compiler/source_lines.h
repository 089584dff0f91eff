// Source lines and the command tables: how a line becomes fields, which
// keywords exist, what a label and a number look like.
#ifndef VEXLOR_COMPILER_SOURCE_LINES_H_
#define VEXLOR_COMPILER_SOURCE_LINES_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "compiler/state.h"

namespace vexlor::compiler {

/// Prepares `line` from a raw line without its line feed: drops a carriage
/// return at its end, shows control characters other than tab in caret form
/// (so no message can carry a NUL or a terminal escape; no keyword, label or
/// number contains either, so every check gives the same verdict), and
/// splits it into fields at blanks and tabs outside parentheses and quotes:
/// "(" to its matching ")" and '"' to the next unescaped '"' stay in one
/// field. A line that ends inside either is not `balanced`.
void ReadFields(std::string_view raw, SourceLine& line);

/// Keyword to rule type code (RuleXlat), or -1 when `word` is none.
int RuleXlat(std::string_view word);
/// BEGIN to 1, REPEAT to -1 (the block's instance count); 0 for other words.
int BlockXlat(std::string_view word);
/// WHILE operator to its code (IfXlat), or OP_NONE.
uint16_t IfXlat(std::string_view word);
/// LSB to 0, MSB to 1 (Order), or -2 when `word` is neither.
int Order(std::string_view word);

/// A letter or underscore, then letters, digits and underscores.
bool IsLabelForm(std::string_view label);

/// An optional sign and one or more decimal digits whose value fits in a
/// signed 32-bit number. A value outside that range is refused rather than
/// cut down, so the interpreter never sees a number the user did not write.
bool ParseNumber(std::string_view text, int32_t* value);

/// Ends the run with "Illegal number of arguments" unless the current line
/// has between `min` and `max` fields.
/// A number as a count, size, SEEK target or WHILE operand may give it: a
/// decimal number (ParseNumber), or "0x" (or "0X") and hexadecimal digits
/// of either case up to 0xFFFFFFFF, without a sign. The value keeps the
/// spelling's meaning: decimal -1 is -1, 0xFFFFFFFF is 4294967295.
bool ParseValue(std::string_view text, int64_t* value);

/// An exact number (a NAMES value): decimal from -9223372036854775808 to
/// 18446744073709551615, or "0x" and up to 16 hexadecimal digits. A negative
/// number is given in two's complement in `value`.
bool ParseExactValue(std::string_view text, bool* negative, uint64_t* value);

void RequireFields(const Compilation& c, int min, int max);

}  // namespace vexlor::compiler

#endif  // VEXLOR_COMPILER_SOURCE_LINES_H_
