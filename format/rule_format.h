// Codes of the compiled rule file: the one text that passes from the rule
// compiler (vexl4gl) to the file interpreter (vexlfi). Both tools include
// this header, so the two sides cannot drift apart.
//
// The file is white-space separated decimal numbers and name tokens: a
// header line, one rule line per rule, then one WHILE line per rule (the
// line layouts are in format/rule_lines.h). Counts, sizes and operands are
// 32-bit: written signed, or unsigned from 2147483648 up (a value the
// source gave in hexadecimal); a reader takes either spelling of the bits.
//
// A file whose source uses an addition of the language (expressions, LET,
// IF, SWITCH, CHECK, the newer types, ORDER, AT, NAMES) has version 1: the
// same three parts, whose rules may use the version-1 codes, flags and
// WHILE operator below, then three sections of its own: the expression
// programs, the texts and the names (format/rule_lines.h). A file without
// additions stays version 0, byte for byte as it always was.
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

/// A version-1 file: the additions of the language. Its rule tables grow
/// to 4,096 rules (a rule reference stays 16 bits, below the two special
/// references); a version-0 file keeps the limit of 300.
constexpr unsigned kFormatVersion1 = 1;
constexpr int kMaxRulesV1 = 4096;

/// The most rules a file of `version` may hold.
constexpr int MaxRulesIn(unsigned version) {
  return version == kFormatVersion1 ? kMaxRulesV1 : kMaxRules;
}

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
                          KIND_SEEK, KIND_BRANCH };
// KIND_BRANCH (version 1): IF, ELSE, SWITCH, CASE and DEFAULT, which hold
// member rules as a block does but list nothing and are no block for the
// control commands.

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
  NUM_EXACT,     // version 1: an exact integer, -2^63 to 2^64-1 (LET)
};

/// How a listing shows a field's value, and the display column beside it:
/// a decimal number with at least `digits` digits, "0x" and `digits`
/// hexadecimal digits, a float with at most `digits` fraction digits and
/// an exponent ("e", or "E" for FLOAT_UPPER), one character of a text run
/// (a byte that is no character as a decimal number of at least `digits`
/// digits), a dump of bytes, a zero-terminated text, a code's text, or a
/// text of characters.
enum ShownForm : uint8_t {
  SHOWN_NONE,         // not a field: blocks, control rules, seeks
  SHOWN_DECIMAL,      // signed or unsigned as the number kind says
  SHOWN_HEX,
  SHOWN_FLOAT,
  SHOWN_FLOAT_UPPER,
  SHOWN_CHAR,
  SHOWN_BYTES,
  SHOWN_TEXT,
  SHOWN_CODE,         // the text the walk found for the value (CODE)
  SHOWN_UTF,          // a text of characters (UTF8, UTF16LE, UTF16BE)
};

/// Rule types: X(code, keyword, kind, bytes per instance, number kind,
/// shown form, display digits).
/// The keyword is the rule-language command that produces the code (BEGIN
/// and REPEAT produce a block too). An ASCIIZ field reads up to its
/// terminator, so it has no fixed size (0 here). Every code not listed (8,
/// 11 to 14, 21 to 31, above 40) is not valid; a file of the first types
/// uses none from 32 on.
#define VEXLOR_RULE_TYPES(X)                       \
  X(0, RECORD, BLOCK, 0, NONE, NONE, 0)            \
  X(1, ASCII, FIELD, 1, SIGNED, CHAR, 1)           \
  X(2, TINY, FIELD, 1, SIGNED, DECIMAL, 1)         \
  X(3, SHORT, FIELD, 2, SIGNED, DECIMAL, 4)        \
  X(4, LONG, FIELD, 4, SIGNED, DECIMAL, 6)         \
  X(5, XTINY, FIELD, 1, SIGNED, HEX, 2)            \
  X(6, XSHORT, FIELD, 2, SIGNED, HEX, 4)           \
  X(7, XLONG, FIELD, 4, SIGNED, HEX, 8)            \
  X(9, SFLOAT, FIELD, 4, FLOAT, FLOAT, 6)          \
  X(10, DFLOAT, FIELD, 8, FLOAT, FLOAT_UPPER, 15)  \
  X(15, UNDEFINE, CONTROL, 0, NONE, NONE, 0)       \
  X(16, RETURN, CONTROL, 0, NONE, NONE, 0)         \
  X(17, NEXT, CONTROL, 0, NONE, NONE, 0)           \
  X(18, EXIT, CONTROL, 0, NONE, NONE, 0)           \
  X(19, BREAK, CONTROL, 0, NONE, NONE, 0)          \
  X(20, RESCIND, CONTROL, 0, NONE, NONE, 0)        \
  X(32, UTINY, FIELD, 1, UNSIGNED, DECIMAL, 1)     \
  X(33, USHORT, FIELD, 2, UNSIGNED, DECIMAL, 4)    \
  X(34, ULONG, FIELD, 4, UNSIGNED, DECIMAL, 6)     \
  X(35, QUAD, FIELD, 8, QUAD, DECIMAL, 6)          \
  X(36, UQUAD, FIELD, 8, UQUAD, DECIMAL, 6)        \
  X(37, XQUAD, FIELD, 8, UQUAD, HEX, 16)           \
  X(38, HEX, FIELD, 1, UNSIGNED, BYTES, 0)         \
  X(39, ASCIIZ, FIELD, 0, LENGTH, TEXT, 0)         \
  X(40, SEEK, SEEK, 0, NONE, NONE, 0)

/// The codes of version 1, in the same columns; valid only in a file of
/// version 1 (in a version-0 file each is an invalid code, as it always
/// was). Per-kind use of the rule fields (len, size) is given below at
/// "Version-1 rules". Codes 50 to 59 are the types of the next additions;
/// their columns are settled where they are built.
#define VEXLOR_RULE_TYPES_V1(X)                    \
  X(41, LET, CONTROL, 0, EXACT, DECIMAL, 1)        \
  X(42, IF, BRANCH, 0, NONE, NONE, 0)              \
  X(43, ELSE, BRANCH, 0, NONE, NONE, 0)            \
  X(44, SWITCH, BRANCH, 0, NONE, NONE, 0)          \
  X(45, CASE, BRANCH, 0, NONE, NONE, 0)            \
  X(46, DEFAULT, BRANCH, 0, NONE, NONE, 0)         \
  X(47, CHECK, CONTROL, 0, NONE, NONE, 0)          \
  X(48, ORDER, CONTROL, 0, NONE, NONE, 0)          \
  X(49, AT, BLOCK, 0, NONE, NONE, 0)               \
  X(50, BITS, FIELD, 0, UQUAD, DECIMAL, 1)         \
  X(51, CODE, FIELD, 0, UQUAD, CODE, 0)            \
  X(52, OCTAL, FIELD, 0, QUAD, DECIMAL, 1)         \
  X(53, DECIMAL, FIELD, 0, UQUAD, DECIMAL, 1)      \
  X(54, VLQ, FIELD, 0, UQUAD, DECIMAL, 1)          \
  X(55, LEB128, FIELD, 0, UQUAD, DECIMAL, 1)       \
  X(56, SLEB128, FIELD, 0, QUAD, DECIMAL, 1)       \
  X(57, UTF8, FIELD, 0, LENGTH, UTF, 0)            \
  X(58, UTF16LE, FIELD, 0, LENGTH, UTF, 0)         \
  X(59, UTF16BE, FIELD, 0, LENGTH, UTF, 0)

enum RuleTypeCode : uint16_t {
#define VEXLOR_RULE_ENUM(code, name, ...) TYPE_##name = code,
  VEXLOR_RULE_TYPES(VEXLOR_RULE_ENUM)
#undef VEXLOR_RULE_ENUM
};

/// The version-1 codes, apart until the walk switches over them.
enum RuleTypeCodeV1 : uint16_t {
#define VEXLOR_RULE_ENUM(code, name, ...) TYPE_##name = code,
  VEXLOR_RULE_TYPES_V1(VEXLOR_RULE_ENUM)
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
  ShownForm shown;  // how a listing shows the value
  uint8_t digits;   // its display column: see ShownForm
};

namespace detail {
constexpr int kTypeCodes = 41;  // one past the highest code of version 0
constexpr int kTypeCodesV1 = 60;  // one past the highest code of version 1
struct TypeTable {
  TypeInfo row[kTypeCodesV1];
};
constexpr TypeTable MakeTypeTable() {
  TypeTable t{};  // unlisted codes: KIND_INVALID
#define VEXLOR_RULE_ROW(code, name, k, bytes, num, show, digits)          \
  t.row[code] = {KIND_##k, bytes, NUM_##num, KIND_##k != KIND_CONTROL, \
                 SHOWN_##show, digits};
  VEXLOR_RULE_TYPES(VEXLOR_RULE_ROW)
#undef VEXLOR_RULE_ROW
  // Codes 8 and 11 to 14 stand among the first data types: reached in a
  // block whose size is used up, they are passed over as a field is, and
  // reported only where a field would start. Every other invalid code is
  // reported when reached, as a control rule would run.
  for (int code : {8, 11, 12, 13, 14}) t.row[code].bSizeBound = true;
  return t;
}
// Version 1: the same rows, and the newer codes. A branch, like a control
// rule, runs when its block's size is used up (its fields do not).
constexpr TypeTable MakeTypeTableV1() {
  TypeTable t = MakeTypeTable();
#define VEXLOR_RULE_ROW(code, name, k, bytes, num, show, digits)          \
  t.row[code] = {KIND_##k, bytes, NUM_##num,                            \
                 KIND_##k != KIND_CONTROL && KIND_##k != KIND_BRANCH,   \
                 SHOWN_##show, digits};
  VEXLOR_RULE_TYPES_V1(VEXLOR_RULE_ROW)
#undef VEXLOR_RULE_ROW
  return t;
}
inline constexpr TypeTable kTypeTable = MakeTypeTable();
inline constexpr TypeTable kTypeTableV1 = MakeTypeTableV1();
}  // namespace detail

/// Kind, size and number kind of any 16-bit type code in a version-0 file;
/// codes that are not valid give KIND_INVALID.
constexpr TypeInfo TypeInfoOf(uint16_t code) {
  return code < detail::kTypeCodes ? detail::kTypeTable.row[code]
                                   : TypeInfo{KIND_INVALID, 0, NUM_NONE, false, SHOWN_NONE, 0};
}

/// The same for a file of `version`: version 1 knows the newer codes too.
constexpr TypeInfo TypeInfoIn(uint16_t code, unsigned version) {
  if (version != kFormatVersion1) return TypeInfoOf(code);
  return code < detail::kTypeCodesV1
             ? detail::kTypeTableV1.row[code]
             : TypeInfo{KIND_INVALID, 0, NUM_NONE, false, SHOWN_NONE, 0};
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
// Version 1 only (a version-0 file's other bits mean nothing, as before):
constexpr uint16_t FLAG_LEN_EXPR = 16;   // RuleLen is an expression index
constexpr uint16_t FLAG_SIZE_EXPR = 32;  // RecSize is an expression index
constexpr uint16_t FLAG_KEEP = 64;       // the rule keeps the value of every
                                         // instance (LABEL[i] reads them)
constexpr uint16_t FLAG_MEASURE = 128;   // the rule keeps the instance count
                                         // of its latest visit and the bytes
                                         // of its latest instance (COUNT,
                                         // SIZEOF)
/// The flag bits a file of `version` may give meaning to.
constexpr uint16_t FlagsIn(unsigned version) {
  return version == kFormatVersion1 ? 0xFF : 0x0F;
}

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
  // Version 1: WHILE (expression). The WHILE line is "7 0 0 e 0": op1 is
  // the index of the expression; it holds while the value is not zero, and
  // where a reference has no value. In a version-0 file 7 is no operator.
  OP_EXPR = 7,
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

// ---------------------------------------------------------------------------
// Version-1 rules. A field written here as "e" holds an expression index
// (an entry of the expression section) and carries FLAG_LEN_EXPR (len) or
// FLAG_SIZE_EXPR (size). Any count, size (END), SEEK target, ASCIIZ most
// bytes or HEX count of the first types may be an expression this way.
// Branch rules hold members as a block does: the first member is the next
// rule in the table, members chain through `next`, the last one's is -1.
//
//   type     label   len                     size
//   LET      name    e: the value            the rule that holds the value:
//                                            its own index, or the first LET
//                                            of the label on its level
//   CHECK    "."     e: the condition        text index of the message
//   IF       "."     e: the condition        index of its ELSE rule, or -1
//   ELSE     "."     1                       0
//   SWITCH   "."     e: the selector         -1; its members are its CASE
//                                            and DEFAULT rules only
//   CASE     "."     e: its values, a        0
//                    program of CONST only
//   DEFAULT  "."     1                       0
//   ORDER    "."     1                       ORDER_LSB or ORDER_MSB
//   AT       ".."    the count, as a block's e: the target offset
//
// An IF's members are its then-branch; `next` of the IF leads past its
// END, and its ELSE (when there is one) stands after the then-branch, its
// own members after it, `next` of the ELSE being -1 (it is reached only
// through the IF's size field). CASE, DEFAULT and ELSE carry no WHILE.
// A label defined twice on one level by LET is one value: references name
// the first LET, and each LET stores into the rule its size names.

/// Expression programs: postfix code for a small stack machine, each
/// instruction X(code, name, pops, pushes). `ref` and `value` are the
/// instruction's two operands (a rule reference, a jump target within the
/// same program, a constant). An ITEM pops one index per bit of `value`
/// besides; AND and OR pop one on the way on and keep it on a jump.
#define VEXLOR_EXPR_OPS(X)                                                    \
  X(0, CONST, 0, 1)     /* value: the number                              */ \
  X(1, REF, 0, 1)       /* ref: a rule, REF_OFFSET or REF_PEEK            */ \
  X(2, ITEM, 0, 1)      /* ref: a rule; value: a mask of its levels, bit 0 \
                           the rule, bit d its d-th named RECORD above; one \
                           index is popped per bit, the innermost last     */ \
  X(3, COUNT, 0, 1)     /* ref: a rule with FLAG_MEASURE                  */ \
  X(4, SIZEOF, 0, 1)    /* ref: a rule with FLAG_MEASURE                  */ \
  X(5, INDEX, 0, 1)     /* the instance number of the innermost block     */ \
  X(6, FILESIZE, 0, 1)  /* the binary file's size                         */ \
  X(7, NEG, 1, 1)                                                             \
  X(8, BNOT, 1, 1)      /* ~                                              */ \
  X(9, LNOT, 1, 1)      /* !                                              */ \
  X(10, MUL, 2, 1)                                                            \
  X(11, DIV, 2, 1)                                                            \
  X(12, MOD, 2, 1)                                                            \
  X(13, ADD, 2, 1)                                                            \
  X(14, SUB, 2, 1)                                                            \
  X(15, SHL, 2, 1)                                                            \
  X(16, SHR, 2, 1)                                                            \
  X(17, LT, 2, 1)                                                             \
  X(18, LE, 2, 1)                                                             \
  X(19, GT, 2, 1)                                                             \
  X(20, GE, 2, 1)                                                             \
  X(21, EQ, 2, 1)                                                             \
  X(22, NE, 2, 1)                                                             \
  X(23, BAND, 2, 1)                                                           \
  X(24, BXOR, 2, 1)                                                           \
  X(25, BOR, 2, 1)                                                            \
  X(26, AND, 1, 0)      /* ref: target; top 0: it stays 0, jump; else pop */ \
  X(27, OR, 1, 0)       /* ref: target; top not 0: it becomes 1, jump;     \
                           else pop                                        */ \
  X(28, BOOL, 1, 1)     /* 0 stays 0, anything else becomes 1             */

enum ExprOpCode : uint8_t {
#define VEXLOR_EXPR_ENUM(code, name, pops, pushes) EX_##name = code,
  VEXLOR_EXPR_OPS(VEXLOR_EXPR_ENUM)
#undef VEXLOR_EXPR_ENUM
};
constexpr int kExprOpCodes = 29;  // one past the highest code

/// One instruction as both tools hold it. A constant is an exact integer
/// from -2^63 to 2^64-1: `bNegative` with `uValue` in two's complement.
struct ExprOp {
  uint8_t op;       // ExprOpCode
  bool bNegative;   // CONST: the value is below zero
  uint16_t ref;     // REF, ITEM, COUNT, SIZEOF: the rule; AND, OR: target
  uint64_t uValue;  // CONST: the number; ITEM: the level mask
};

/// Limits of the expression section, fixed so that both tools hold it in
/// fixed tables: a program evaluates on a stack of kExprStack numbers.
constexpr int kMaxExpressions = 16384;  // programs in one file
constexpr int kMaxExprCode = 32768;     // instructions of all programs
constexpr int kExprStack = 32;          // deepest stack a program may need

/// Texts (CHECK messages, NAMES names): at most kMaxTextBytes bytes each,
/// kMaxTexts in a file, kTextPool bytes in all.
constexpr int kMaxTextBytes = 255;
constexpr int kMaxTexts = 8192;
constexpr int kTextPool = 65536;

/// Names of values (NAMES lines): a rule, a value, a text index.
constexpr int kMaxNames = 8192;

/// Instances a rule with FLAG_KEEP keeps from its latest visit.
constexpr uint32_t kMaxKept = 65536;

}  // namespace vexlor

#endif  // VEXLOR_FORMAT_RULE_FORMAT_H_
