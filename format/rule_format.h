// Codes of the compiled rule file: the one text that passes from the rule
// compiler (vexl4gl) to the file interpreter (vexlfi). Both tools include
// this header, so the two sides cannot drift apart.
//
// The file is white-space separated decimal numbers and name tokens: a
// header line, one rule line per rule, then one WHILE line per rule (the
// line layouts are in format/rule_lines.h). Counts, sizes and operands are
// 32-bit: written signed, or unsigned from 2147483648 up (a value the
// source gave in hexadecimal); a reader takes either spelling of the bits.
#ifndef VEXLOR_FORMAT_RULE_FORMAT_H_
#define VEXLOR_FORMAT_RULE_FORMAT_H_

#include <cstdint>
#include <initializer_list>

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

/// What a rule is. A field reads bytes and lists a value; a block walks its
/// member rules; a control rule steers the walk and reads nothing; a seek
/// moves the offset forward, listing the bytes it passes as a gap.
enum RuleKind : uint8_t { KIND_INVALID, KIND_BLOCK, KIND_FIELD, KIND_CONTROL,
                          KIND_SEEK };

/// How a rule's latest value reads as a number (a count, size, SEEK target
/// or WHILE operand). NUM_SIGNED and NUM_FLOAT are the first types' readings,
/// compared as signed 32-bit numbers; a comparison with any other kind of
/// value is exact.
enum NumberKind : uint8_t {
  NUM_NONE,      // no value: blocks, control rules, seeks
  NUM_SIGNED,    // the bytes sign-extended to 32 bits (XTINY 0xFF is -1)
  NUM_FLOAT,     // truncated toward zero; must fit in 32 signed bits
  NUM_UNSIGNED,  // the bytes zero-extended
  NUM_QUAD,      // 8 bytes, signed
  NUM_UQUAD,     // 8 bytes, unsigned
  NUM_LENGTH,    // the bytes a run read (ASCIIZ: terminator included)
};

/// Rule types: X(code, keyword, kind, bytes per instance, number kind).
/// The keyword is the rule-language command that produces the code (BEGIN
/// and REPEAT produce a block too). An ASCIIZ field reads up to its
/// terminator, so it has no fixed size (0 here). Every code not listed (8,
/// 11 to 14, 21 to 31, above 40) is not valid; a file of the first types
/// uses none from 32 on.
#define VEXLOR_RULE_TYPES(X)                \
  X(0, RECORD, BLOCK, 0, NONE)              \
  X(1, ASCII, FIELD, 1, SIGNED)             \
  X(2, TINY, FIELD, 1, SIGNED)              \
  X(3, SHORT, FIELD, 2, SIGNED)             \
  X(4, LONG, FIELD, 4, SIGNED)              \
  X(5, XTINY, FIELD, 1, SIGNED)             \
  X(6, XSHORT, FIELD, 2, SIGNED)            \
  X(7, XLONG, FIELD, 4, SIGNED)             \
  X(9, SFLOAT, FIELD, 4, FLOAT)             \
  X(10, DFLOAT, FIELD, 8, FLOAT)            \
  X(15, UNDEFINE, CONTROL, 0, NONE)         \
  X(16, RETURN, CONTROL, 0, NONE)           \
  X(17, NEXT, CONTROL, 0, NONE)             \
  X(18, EXIT, CONTROL, 0, NONE)             \
  X(19, BREAK, CONTROL, 0, NONE)            \
  X(20, RESCIND, CONTROL, 0, NONE)          \
  X(32, UTINY, FIELD, 1, UNSIGNED)          \
  X(33, USHORT, FIELD, 2, UNSIGNED)         \
  X(34, ULONG, FIELD, 4, UNSIGNED)          \
  X(35, QUAD, FIELD, 8, QUAD)               \
  X(36, UQUAD, FIELD, 8, UQUAD)             \
  X(37, XQUAD, FIELD, 8, UQUAD)             \
  X(38, HEX, FIELD, 1, UNSIGNED)            \
  X(39, ASCIIZ, FIELD, 0, LENGTH)           \
  X(40, SEEK, SEEK, 0, NONE)

enum RuleTypeCode : uint16_t {
#define VEXLOR_RULE_ENUM(code, name, kind, size, number) TYPE_##name = code,
  VEXLOR_RULE_TYPES(VEXLOR_RULE_ENUM)
#undef VEXLOR_RULE_ENUM
};

/// A block: RECORD, BEGIN or REPEAT.
constexpr uint16_t TYPE_BLOCK = TYPE_RECORD;

/// One row of the type table.
struct TypeInfo {
  RuleKind kind;
  uint8_t size;  // bytes per instance of a field; 0 for everything else
  NumberKind number;
  bool bSizeBound;  // does not start once the enclosing block's size is
                    // used up (every kind but control rules)
};

namespace detail {
constexpr int kTypeCodes = 41;  // one past the highest code in the table
struct TypeTable {
  TypeInfo row[kTypeCodes];
};
constexpr TypeTable MakeTypeTable() {
  TypeTable t{};  // unlisted codes: KIND_INVALID
#define VEXLOR_RULE_ROW(code, name, k, bytes, num) \
  t.row[code] = {KIND_##k, bytes, NUM_##num, KIND_##k != KIND_CONTROL};
  VEXLOR_RULE_TYPES(VEXLOR_RULE_ROW)
#undef VEXLOR_RULE_ROW
  // Codes 8 and 11 to 14 stand among the first data types: reached in a
  // block whose size is used up, they are passed over as a field is, and
  // reported only where a field would start. Every other invalid code is
  // reported when reached, as a control rule would run.
  for (int code : {8, 11, 12, 13, 14}) t.row[code].bSizeBound = true;
  return t;
}
inline constexpr TypeTable kTypeTable = MakeTypeTable();
}  // namespace detail

/// Kind, size and number kind of any 16-bit type code; codes that are not
/// valid give KIND_INVALID.
constexpr TypeInfo TypeInfoOf(uint16_t code) {
  return code < detail::kTypeCodes ? detail::kTypeTable.row[code]
                                   : TypeInfo{KIND_INVALID, 0, NUM_NONE, false};
}

/// Whether a value of this type compares as the first types' values do
/// (signed 32-bit); any other value makes a comparison exact.
constexpr bool IsClassicNumber(NumberKind n) {
  return n == NUM_SIGNED || n == NUM_FLOAT;
}

/// Flag bits of a rule (RuleFlag). The compiler adds rule and record flags
/// into this one word.
constexpr uint16_t FLAG_LEN_REF = 1;   // RuleLen is a rule reference
constexpr uint16_t FLAG_SIZE_REF = 2;  // RecSize is a rule reference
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

/// Rule references are used through their low 16 bits. Two name no rule:
/// -1 (65535) is the current offset in the binary file, spelled .OFFSET in
/// the rule language; -2 (65534) is the unsigned byte at the current offset,
/// read without moving on, spelled .PEEK; at the end of the file it has no
/// value.
constexpr int32_t REF_OFFSET = -1;
constexpr int32_t REF_PEEK = -2;

/// The record-size field (RecSize) of each kind of rule: a block's size in
/// bytes (SIZE_NONE: none), an ASCIIZ field's most bytes, a SEEK's target
/// offset, an UNDEFINE's target rule; FLAG_SIZE_REF makes a size, most
/// bytes or target a rule reference. HEX's count, like every field's, is
/// its RuleLen: one instance per byte.

/// A RuleNext of -1 ends a block's member chain; 0 after the last top-level
/// rule links the top level back to rule 0.
constexpr int NEXT_END = -1;

/// Lengths and sizes of -1 mean "no limit" / "no size".
constexpr int32_t LEN_UNLIMITED = -1;
constexpr int32_t SIZE_NONE = -1;

}  // namespace vexlor

#endif  // VEXLOR_FORMAT_RULE_FORMAT_H_
