// The compiled form of a pattern: a 0-terminated string of one-byte
// operators, some followed by operands. compile.cpp writes it and match.cpp
// reads it; both take the codes from here so that they stay in step.
#ifndef VEXLOR_MATCHER_FORM_H_
#define VEXLOR_MATCHER_FORM_H_

namespace vexlor::form {

enum Op : unsigned char {
  kChar = 'c',    // c x: the character x
  kAny = '.',     // any one character
  kEnd = '$',     // empty, only at the end of the text
  kBegin = '^',   // empty, only when the attempt began at offset 0
  kIn = '[',      // [ n m1..mn: one character that is one of the n members
  kNotIn = ']',   // ] n m1..mn: one character that is none of the members
  kStar = '*',    // * n x1..xn: the n-byte operand, zero or more times
  kPlus = '+',    // + n x1..xn: the operand, one or more times
  kOpt = '?',     // ? n x1..xn: the operand or nothing
  kBar = '|',     // starts an alternative that has another one after it
  kAltEnd = 'e',  // ends an alternative; matches the empty string
  // Starts a group that stands inside an alternative of a larger alternation.
  // A group ends with one "e" more than it has "|", so without this opener the
  // scan for the end of the enclosing alternative would stop inside the group.
  // Matches the empty string.
  kGroup = '(',
};

/// Count and length bytes are one unsigned byte.
constexpr int kMaxOperand = 255;

}  // namespace vexlor::form

#endif  // VEXLOR_MATCHER_FORM_H_
