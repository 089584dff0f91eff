// JSON text pieces of the JSON Lines listing: strings and numbers written
// into a caller's buffer, without allocation. Every writer returns the
// number of bytes it wrote.
#ifndef VEXLOR_INTERPRETER_JSON_TEXT_H_
#define VEXLOR_INTERPRETER_JSON_TEXT_H_

#include <cstddef>
#include <cstdint>

namespace vexlor {

/// Most bytes one input byte becomes inside a JSON string ("\u001F").
constexpr size_t kJsonByteMax = 6;

/// Most bytes JsonNumber writes: "-9223372036854775808" or a float's
/// shortest form ("-2.2250738585072014e-308") or "\"-Infinity\"".
constexpr size_t kJsonNumberMax = 32;

/// One byte of file text inside a JSON string: \" and \\, \u00XX for the
/// control bytes 0x00 to 0x1F and 0x7F to 0x9F (U+0085 ends a line for
/// some readers), the other bytes below 0x80 as they are, and 0xA0 to 0xFF
/// as the UTF-8 of U+00A0 to U+00FF, so that every byte can be recovered
/// from the string as U+0000 to U+00FF. `out` has room for
/// kJsonByteMax bytes.
size_t JsonTextByte(char* out, unsigned char byte);

/// `n` bytes of file text, as JsonTextByte does each (at most
/// kJsonByteMax * n bytes).
size_t JsonText(char* out, const unsigned char* bytes, size_t n);

/// A name given by the user or the rule file (a file name, a label, a
/// message) inside a JSON string: well-formed UTF-8 sequences as they
/// are, but U+0080 to U+009F, U+2028 and U+2029 as \u escapes; other
/// bytes of 0x80 and more as U+0080 to U+00FF, with the same escapes as
/// JsonTextByte. Writes at most `room` bytes and never splits
/// an escape or a character; returns what it wrote.
size_t JsonName(char* out, size_t room, const char* name);

/// Decimal integers.
size_t JsonSigned(char* out, int64_t value);
size_t JsonUnsigned(char* out, uint64_t value);

/// The decimal digits of `m`, written backwards so that they end just
/// before `end` (at most 20); returns where they start.
char* JsonDigitsBack(char* end, uint64_t m);

/// A float as a JSON number in its shortest form that reads back as the
/// same value (of single precision when `single`), or one of the strings
/// "NaN", "Infinity" and "-Infinity", which JSON has no numbers for.
size_t JsonFloat(char* out, double value, bool single);

}  // namespace vexlor

#endif  // VEXLOR_INTERPRETER_JSON_TEXT_H_
