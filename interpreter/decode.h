// Decoders of the values that are not plain binary numbers: bit fields,
// numbers written as text, variable-length integers, UTF-8 and UTF-16 text.
// Pure routines on bytes already read: the walk reads, these only decode,
// so each can be tested on a few bytes without a file.
#ifndef VEXLOR_INTERPRETER_DECODE_H_
#define VEXLOR_INTERPRETER_DECODE_H_

#include <cstddef>
#include <cstdint>

namespace vexlor {

// ---- Bit fields ----

/// Bytes a field of `n` bits (1 to 64) touches when it starts at bit
/// `bit` (0 to 7) of its first byte: at most 9.
constexpr uint32_t BitBytes(unsigned bit, unsigned n) {
  return (bit + n + 7) / 8;
}

/// `n` bits (1 to 64) from bit `bit` (0 to 7) of p[0] on, over
/// BitBytes(bit, n) bytes. Most significant first: bit 0 is a byte's top
/// bit and the first bit taken is the value's top bit. Least significant
/// first: bit 0 is a byte's lowest bit and the first bit taken is the
/// value's lowest bit.
/// (Inline: a bit field of one bit should cost no more than a TINY.)
inline uint64_t TakeBits(const unsigned char* p, unsigned bit, unsigned n,
                         bool bMsbFirst);

// ---- Numbers written as text ----

/// A number read from text: none when the text holds no number.
struct TextNumber {
  bool bValue;     // digits were found and the number fits in 64 bits
  bool bNegative;  // only tar's negative base-256 form
  uint64_t uBits;  // the value; a negative one in two's complement
};

/// An octal number in `n` bytes: leading blanks and zeros, the digits,
/// then a blank, a zero byte or the end of the field; what follows the
/// end is not looked at. A first byte of 0x80 is tar's positive base-256
/// form (the other bytes, most significant first), 0xFF its negative one
/// (all the bytes, two's complement). Anything else before the end, no
/// digit at all, or a value beyond 64 bits (signed for base-256 negative)
/// is no number.
TextNumber ReadOctalText(const unsigned char* p, uint32_t n);

/// A decimal number in `n` bytes, read as ReadOctalText reads one without
/// the base-256 forms.
TextNumber ReadDecimalText(const unsigned char* p, uint32_t n);

// ---- Variable-length integers ----

/// Most bytes a variable-length integer takes.
constexpr uint32_t kVarMaxBytes = 10;

enum VarForm : uint8_t {
  VAR_VLQ,     // 7 bits a byte, most significant group first (MIDI)
  VAR_LEB128,  // 7 bits a byte, least significant group first, unsigned
  VAR_SLEB128, // as LEB128, the last group's top bit the sign
};

enum VarStatus : uint8_t {
  VAR_MORE,      // a byte with its high bit set: another follows
  VAR_DONE,      // the last byte: uBits holds the value
  VAR_TOO_LONG,  // an 11th byte would be needed
  VAR_TOO_BIG,   // the value does not fit in 64 bits
};

/// A variable-length integer being read, one byte at a time.
struct VarNumber {
  uint64_t uBits;   // so far; at VAR_DONE the value (SLEB128: two's
                    // complement, sign-extended)
  uint32_t nBytes;  // bytes taken
};

/// Takes the next byte `b` of a number in form `form`; `v` starts zeroed.
VarStatus VarStep(VarNumber& v, VarForm form, uint8_t b);

// ---- UTF-8 and UTF-16 ----

/// One character decoded, or one byte (UTF-8) or unit (UTF-16) that is not
/// part of a valid sequence.
struct DecodedChar {
  uint32_t cp;      // the code point; when !bValid, 0
  uint8_t nBytes;   // bytes taken (1 to 4)
  bool bValid;
};

/// The character at p[0..n) (n >= 1): a well-formed UTF-8 sequence (no
/// overlong forms, no surrogates, nothing above U+10FFFF, not cut by n);
/// otherwise the one byte p[0], not valid.
DecodedChar Utf8Char(const unsigned char* p, size_t n);

/// The character at p[0..n) (n >= 1) in UTF-16 of either byte order: a
/// unit, or a high surrogate followed by a low one; otherwise a lone
/// surrogate's two bytes, or a last odd byte alone, not valid.
DecodedChar Utf16Char(const unsigned char* p, size_t n, bool bBigEndian);

/// Bytes of the longest start of p[0..n) that holds whole characters: a
/// piece cut there never splits a valid sequence. n itself when p[0..n)
/// ends with a whole character or an invalid byte; fewer when it ends
/// inside a sequence that may yet be completed (the caller gives it more
/// bytes, or, at the end of the text, takes the rest as invalid bytes).
size_t WholeChars(const unsigned char* p, size_t n, bool bUtf16,
                  bool bBigEndian);

/// Most bytes ShowChar writes ("\xNN\xNN\xNN\xNN").
constexpr size_t kShownCharMax = 16;

/// A decoded character as the text listing shows it inside quotes: a
/// printable one as its UTF-8, \\ and \" escaped, U+0000 to U+001F and
/// U+007F as \xNN, U+0080 to U+009F as \u00NN; an invalid one as \xNN for
/// each of its bytes `raw`. Returns the length.
size_t ShowChar(char* out, DecodedChar c, const unsigned char* raw);

/// The UTF-8 of code point `cp` (at most U+10FFFF, no surrogate): 1 to 4
/// bytes.
size_t Utf8Encode(char* out, uint32_t cp);

inline uint64_t TakeBits(const unsigned char* p, unsigned bit, unsigned n,
                  bool bMsbFirst) {
  uint32_t nBytes = BitBytes(bit, n);
  uint64_t v = 0;
  if (bMsbFirst) {
    // The bytes as one big number, most significant first, then the field
    // cut out of it; 9 bytes hold up to 72 bits, so the first byte's bits
    // above the field are dropped before they would fall off the top.
    unsigned char first = static_cast<unsigned char>(p[0] & (0xFFu >> bit));
    v = first;
    for (uint32_t i = 1; i < nBytes; ++i) {
      unsigned tail = i + 1 == nBytes ? 8 - (8 * nBytes - bit - n) : 8;
      v = (v << tail) | (static_cast<unsigned>(p[i]) >> (8 - tail));
    }
    if (nBytes == 1) v >>= 8 - bit - n;
  } else {
    // The bytes as one number, least significant first, shifted down by
    // the bits already taken of the first byte.
    v = static_cast<uint64_t>(p[0]) >> bit;
    unsigned have = 8 - bit;
    for (uint32_t i = 1; i < nBytes; ++i, have += 8)
      v |= static_cast<uint64_t>(p[i]) << have;
  }
  return n == 64 ? v : v & ((uint64_t{1} << n) - 1);
}

}  // namespace vexlor

#endif  // VEXLOR_INTERPRETER_DECODE_H_
