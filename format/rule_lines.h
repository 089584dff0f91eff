// The lines of a compiled rule file, defined once: the header, a rule line
// and a WHILE line, and the three sections of a version-1 file, with the
// one writer and the one reader of each. The field order here is the order
// on the line. The compiler writes through these and the interpreter reads
// through them.
//
// A version-1 file, after its N WHILE lines:
//   X <n>           the expression section: n programs, numbered from 0,
//   <k> <op> <ref> <value> ...   one line each: k instructions (1 or more)
//   T <n>           the text section: n texts, numbered from 0,
//   "<text>"        one line each, as one token (WriteTextLine)
//   N <n>           the names section: n names (NAMES lines),
//   <rule> <value> <text>        one line each: the value of that rule
//                                listed with that text
// Every section is written, empty ones as "X 0", "T 0", "N 0".
#ifndef VEXLOR_FORMAT_RULE_LINES_H_
#define VEXLOR_FORMAT_RULE_LINES_H_

#include <cstdint>
#include <string>

#include "format/rule_format.h"

namespace vexlor {

/// "-1 name version count order": the marker -1, the rule source's name (one
/// token), the version (0, or 1 for a file that uses additions), the number
/// of rules N, the byte order (ORDER_*).
struct HeaderLine {
  char name[kNameField];
  unsigned count;
  int order;
  unsigned version = kFormatVersion;  // kFormatVersion or kFormatVersion1
};

/// "type label flags len size next", one per rule in index order. `len` is
/// the instance count (or a reference with FLAG_LEN_REF); `size` is the
/// per-kind record-size field (rule_format.h). Both are 32-bit values held
/// wider so that they keep their spelling: -1 stays -1, and a value from
/// 0x80000000 up is written (and read back) unsigned.
struct RuleLine {
  uint16_t type;
  char label[kLabelField];  // ".." for BEGIN and REPEAT, "." for rules
                            // without a label
  uint16_t flags;           // FLAG_* bits
  int64_t len;
  int64_t size;
  uint16_t next;            // 65535 (written -1) ends a chain; 0 after the
                            // last top-level rule leads back to rule 0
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

/// The bytes of a compiled rule file as the reader takes them: `next` gives
/// the next byte, or -1 at the end of the file or on a read error.
struct RuleSource {
  int (*next)(void* context);
  void* context;
};

/// What reading a compiled rule file can find wrong, in the order of the
/// checks. RuleReadMessage gives each one's message.
enum RuleReadError : uint8_t {
  READ_OK,
  READ_BAD_HEADER,  // header missing, malformed, no rules, unknown order
  READ_VERSION,     // a version other than 0 and 1
  READ_TOO_MANY,    // more than kMaxRules rules
  READ_BAD_RULE,    // a rule line with fewer than six fields
  READ_BAD_WHILE,   // a WHILE line with fewer than five fields
  // Version 1 only:
  READ_BAD_EXPR,    // the expression section, or a program in it, is bad
  READ_BAD_TEXT,    // the text section is bad
  READ_BAD_NAME,    // the names section is bad
};

const char* RuleReadMessage(RuleReadError error);

/// The reader is token-based: fields are separated by any white space, and
/// where lines break does not matter. A 16-bit field takes -32768 to 65535,
/// a 32-bit field -2147483648 to 4294967295, each as its bits; a token too
/// long for any field is refused, so garbage never grows a buffer. Each
/// routine reads one line's fields.
RuleReadError ReadHeaderLine(RuleSource& in, HeaderLine& line);
RuleReadError ReadRuleLine(RuleSource& in, RuleLine& line);
RuleReadError ReadWhileLine(RuleSource& in, WhileLine& line);

/// A section head of a version-1 file: `marker` ('X', 'T' or 'N') and a
/// count of at most `max`. `error` is what a bad head is.
void WriteSectionHead(std::string& out, char marker, unsigned count);
RuleReadError ReadSectionHead(RuleSource& in, char marker, unsigned max,
                              RuleReadError error, unsigned* count);

/// One program: its length, then "op ref value" per instruction, the value
/// as a signed decimal number (-2^63 to 2^64-1).
void WriteExprLine(std::string& out, const ExprOp* code, unsigned n);
/// Reads one program into `code`, which has room for `room` instructions;
/// `n` gets its length. Only the line's form is checked here (CheckProgram
/// checks what it computes).
RuleReadError ReadExprLine(RuleSource& in, ExprOp* code, unsigned room,
                           unsigned* n);

/// One text as one token: in double quotes, each byte outside "!" to "~",
/// and the quote and the backslash, as \xNN (two upper-case hex digits).
void WriteTextLine(std::string& out, const char* text, size_t n);
/// Reads one text into `text` (room for kMaxTextBytes and a terminator);
/// `n` gets its length.
RuleReadError ReadTextLine(RuleSource& in, char* text, size_t* n);

/// One name: the rule whose value it names, the value (exact), the text.
struct NameLine {
  uint16_t rule;
  bool bNegative;
  uint64_t uValue;
  uint16_t text;
};
void WriteNameLine(std::string& out, const NameLine& line);
RuleReadError ReadNameLine(RuleSource& in, NameLine& line);

/// Whether `code` (n instructions) is a program the walk can run: every
/// code known, references below `rules` (or .OFFSET, .PEEK), the stack never
/// below what an instruction pops nor above kExprStack, jumps forward within
/// the program and meeting the depth they leave, exactly one value at the
/// end. `scratch` has room for n entries. `depth` (when given) gets the
/// deepest stack.
bool CheckProgram(const ExprOp* code, unsigned n, unsigned rules,
                  int16_t* scratch, int* depth);

/// A 32-bit field's value as the signed number its bits make.
inline int32_t Fold32(int64_t value) {
  return static_cast<int32_t>(static_cast<uint32_t>(value));
}

}  // namespace vexlor

#endif  // VEXLOR_FORMAT_RULE_LINES_H_
