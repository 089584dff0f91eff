// Codes of the compiled rule file: the one text that passes from the rule
// compiler (vexl4gl) to the file interpreter (vexlfi). Both tools include
// this header, so the two sides cannot drift apart.
#ifndef VEXLOR_FORMAT_RULE_FORMAT_H_
#define VEXLOR_FORMAT_RULE_FORMAT_H_

#include <cstdint>

namespace vexlor {

/// Most rules a compiled rule file may hold, in both tools. Index 300 never
/// names a rule; the walk uses it as "no rule at all".
constexpr int kMaxRules = 300;

/// The version field of the header; anything else is a version mismatch.
constexpr unsigned kFormatVersion = 0;

/// Longest label the compiler writes, and the label field of a rule table
/// entry (17 characters plus the terminator).
constexpr int kMaxLabelWritten = 16;
constexpr int kLabelField = 18;

/// The header's name token: at most 143 characters plus the terminator.
constexpr int kNameField = 144;

/// Rule types: X(code, keyword). The keyword is the rule-language command
/// that produces the code (BEGIN and REPEAT produce a block too). Codes 8 and
/// 11 to 14, and every code above 20, are not valid.
#define VEXLOR_RULE_TYPES(X) \
  X(0, RECORD)               \
  X(1, ASCII)                \
  X(2, TINY)                 \
  X(3, SHORT)                \
  X(4, LONG)                 \
  X(5, XTINY)                \
  X(6, XSHORT)               \
  X(7, XLONG)                \
  X(9, SFLOAT)               \
  X(10, DFLOAT)              \
  X(15, UNDEFINE)            \
  X(16, RETURN)              \
  X(17, NEXT)                \
  X(18, EXIT)                \
  X(19, BREAK)               \
  X(20, RESCIND)

enum RuleTypeCode : uint16_t {
#define VEXLOR_RULE_ENUM(code, name) TYPE_##name = code,
  VEXLOR_RULE_TYPES(VEXLOR_RULE_ENUM)
#undef VEXLOR_RULE_ENUM
};

/// A block: RECORD, BEGIN or REPEAT.
constexpr uint16_t TYPE_BLOCK = TYPE_RECORD;
/// Codes below this one are data types; codes from it on are control rules.
constexpr uint16_t TYPE_FIRST_CONTROL = TYPE_UNDEFINE;

/// Flag bits of a rule (RuleFlag). The compiler adds rule and record flags
/// into this one word.
constexpr uint16_t FLAG_LEN_REF = 1;   // RuleLen is a rule reference
constexpr uint16_t FLAG_SIZE_REF = 2;  // a block's size is a rule reference
constexpr uint16_t FLAG_OMIT = 4;      // read and executed, never listed
constexpr uint16_t FLAG_OMIT0 = 8;     // a value of all zero bytes is hidden

/// WHILE operators: X(code, name, source spelling). Code 0 is "no criterion".
#define VEXLOR_WHILE_OPS(X) \
  X(1, EQ, "<=>")           \
  X(2, NE, "<>")            \
  X(3, GT, ">")             \
  X(4, GE, ">=")            \
  X(5, LT, "<")             \
  X(6, LE, "<=")

enum WhileOpCode : uint16_t {
  OP_NONE = 0,
#define VEXLOR_OP_ENUM(code, name, text) OP_##name = code,
  VEXLOR_WHILE_OPS(VEXLOR_OP_ENUM)
#undef VEXLOR_OP_ENUM
};

/// Byte orders (ByteForward): how the binary file stores numbers.
constexpr int ORDER_LSB = 0;   // least significant byte first
constexpr int ORDER_MSB = 1;   // most significant byte first
constexpr int ORDER_HOST = -1; // whatever the interpreting machine uses

/// A rule reference of -1 (65535 in its low 16 bits) is the current offset
/// in the binary file, spelled .OFFSET in the rule language.
constexpr int32_t REF_OFFSET = -1;

/// A RuleNext of -1 ends a block's member chain; 0 after the last top-level
/// rule links the top level back to rule 0.
constexpr int NEXT_END = -1;

/// Lengths and sizes of -1 mean "no limit" / "no size".
constexpr int32_t LEN_UNLIMITED = -1;
constexpr int32_t SIZE_NONE = -1;

}  // namespace vexlor

#endif  // VEXLOR_FORMAT_RULE_FORMAT_H_
