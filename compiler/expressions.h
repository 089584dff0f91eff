// Expressions of the rule language: a parenthesised count, size, target or
// condition (or the rest of a LET line) compiled into a program of the
// compiled file's expression section (format/rule_format.h, ExprOp).
//
// Grammar, loosest first, with C's precedence; blanks are optional:
//   or     := and { "||" and }
//   and    := bor { "&&" bor }
//   bor    := bxor { "|" bxor }
//   bxor   := band { "^" band }
//   band   := eq { "&" eq }
//   eq     := rel { ("==" | "!=" | "<=>" | "<>") rel }
//   rel    := shift { ("<" | "<=" | ">" | ">=") shift }
//   shift  := sum { ("<<" | ">>") sum }
//   sum    := term { ("+" | "-") term }
//   term   := unary { ("*" | "/" | "%") unary }
//   unary  := ("-" | "~" | "!") unary | operand
//   operand:= number | code | "(" or ")" | COUNT(path) | SIZEOF(path)
//           | .OFFSET | .PEEK | .INDEX | .FILESIZE | path
//   path   := part { "." part },  part := label [ "[" or "]" ]
#ifndef VEXLOR_COMPILER_EXPRESSIONS_H_
#define VEXLOR_COMPILER_EXPRESSIONS_H_

#include <cstdint>
#include <string_view>

#include "compiler/state.h"

namespace vexlor::compiler {

/// Compiles `text` (after the last line, when every label is known) into a
/// new program and returns its index; marks the rules it reads with
/// FLAG_KEEP or FLAG_MEASURE. Errors name line `line`.
int64_t CompileExpression(Compilation& c, std::string_view text, Count line);

/// A number or quoted code standing alone (a CASE value): decimal up to
/// 18446744073709551615 with an optional minus down to -2^63, "0x" and up
/// to 16 hexadecimal digits, or '"' 1 to 8 bytes '"'. False when `text` is
/// none of them; `code` is set when it had the form of a code but not its
/// length.
bool ParseConstant(std::string_view text, bool* bNegative, uint64_t* value,
                   bool* code);

/// The bytes of a quoted text ('"' ... '"', with \" and \\ as the only
/// escapes); false when `text` is not one.
bool Unquote(std::string_view text, std::string* bytes);

}  // namespace vexlor::compiler

#endif  // VEXLOR_COMPILER_EXPRESSIONS_H_
