// The decoders of bit fields, numbers as text, variable-length integers
// and UTF text, each on a table of byte strings at its edges.
#include "interpreter/decode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace vexlor {
namespace {

// A byte string from a literal, zero bytes included.
template <size_t N>
std::string B(const char (&s)[N]) {
  // N counts the terminator the compiler adds, so N - 1 drops just that one and keeps zero bytes
  // written in the literal: "0000644\0" gives 8 bytes. Building the string from the bare pointer
  // would stop at the first zero.
  return std::string(s, N - 1);
}

const unsigned char* U(const std::string& s) {
  // The pointer is into the string's own buffer, so the string must outlive its use; the rows and
  // Shown's parameter do.
  return reinterpret_cast<const unsigned char*>(s.data());
}

// Bit numbers count from the top bit of the first byte when msb is set, else from its low bit.
// From bit 4 of AB CD, 12 bits are therefore BCD in the first order, and CDAB shifted right by 4,
// CDA, in the second. A field of 64 bits that starts at bit 7 ends at bit 70 and so needs a ninth
// byte, which is more than one 64-bit load holds.
TEST(Decode, BitsInBothOrdersAcrossByteSeams) {
  struct Row {
    const char* name;
    std::string bytes;
    unsigned bit, n;
    bool msb;
    uint64_t expected;
  } rows[] = {
      {"msb top bit", B("\x80"), 0, 1, true, 1},
      {"msb low bit", B("\x01"), 7, 1, true, 1},
      {"msb nibbles", B("\x45"), 0, 4, true, 4},
      {"msb low nibble", B("\x45"), 4, 4, true, 5},
      {"msb across a seam", B("\x01\x80"), 7, 2, true, 3},
      {"msb 12 bits from bit 4", B("\xAB\xCD"), 4, 12, true, 0xBCD},
      {"msb 64 bits aligned", B("\x01\x23\x45\x67\x89\xAB\xCD\xEF"), 0, 64, true,
       0x0123456789ABCDEFull},
      {"msb 64 bits from bit 7, nine bytes",
       B("\x01\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x00"), 7, 64, true,
       0xFFFFFFFFFFFFFF80ull},
      {"lsb low bit", B("\x01"), 0, 1, false, 1},
      {"lsb top bit", B("\x80"), 7, 1, false, 1},
      {"lsb nibbles", B("\x45"), 0, 4, false, 5},
      {"lsb high nibble", B("\x45"), 4, 4, false, 4},
      {"lsb across a seam", B("\x80\x01"), 7, 2, false, 3},
      {"lsb 12 bits from bit 4", B("\xAB\xCD"), 4, 12, false, 0xCDA},
      {"lsb 64 bits aligned", B("\xEF\xCD\xAB\x89\x67\x45\x23\x01"), 0, 64,
       false, 0x0123456789ABCDEFull},
      {"lsb 64 bits from bit 7, nine bytes",
       B("\x80\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F"), 7, 64, false,
       0xFFFFFFFFFFFFFFFFull},
      {"lsb 64 bits from bit 1", B("\x02\x00\x00\x00\x00\x00\x00\x00\x01"), 1,
       64, false, 0x8000000000000001ull},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Each row gives exactly the bytes its field touches, so this checks BitBytes as well: bit 7
    // and 2 bits make 9 bits, 2 bytes. It is an ASSERT because TakeBits would read past the string
    // if the sizes differed.
    ASSERT_EQ(BitBytes(r.bit, r.n), r.bytes.size());
    EXPECT_EQ(TakeBits(U(r.bytes), r.bit, r.n, r.msb), r.expected);
  }
}

// Besides plain digits, the octal reader takes a base-256 form, whose rows start with 0x80 for a
// positive and 0xFF for a negative number. Only the last 8 of 12 bytes fit the result: a 1 in the
// fourth byte is already 2^64 and gives no value. Negative results are kept as two's complement
// bits, so -1 is UINT64_MAX with bNegative set, which tells it apart from 2^64-1.
TEST(Decode, NumbersAsText) {
  struct Row {
    const char* name;
    std::string text;
    bool octal;
    bool value;
    bool negative;
    uint64_t expected;
  } rows[] = {
      {"tar mode", B("0000644\0"), true, true, false, 0644},
      {"tar size with blank", B("00000001750 "), true, true, false, 01750},
      {"leading blanks", B("   17 "), true, true, false, 017},
      {"ended by the width", B("777"), true, true, false, 0777},
      {"after the end is not looked at", B("12\0xyz"), true,
       true, false, 012},
      {"zeros only", B("0000"), true, true, false, 0},
      {"no digits: blanks", B("    "), true, false, false, 0},
      {"no digits: zero bytes", B("\0\0\0"), true, false, false,
       0},
      {"not an octal digit", B("0128"), true, false, false, 0},
      {"a letter inside", B("12a4"), false, false, false, 0},
      {"decimal ar size", B("1234      "), false, true, false, 1234},
      {"decimal 2^64-1", B("18446744073709551615"), false, true, false,
       UINT64_MAX},
      {"decimal beyond 64 bits", B("18446744073709551616"), false, false, false,
       0},
      {"octal 2^64-1", B("1777777777777777777777"), true, true, false,
       UINT64_MAX},
      {"octal beyond 64 bits", B("2000000000000000000000"), true, false, false,
       0},
      {"base-256 positive", B("\x80\0\0\0\0\0\0\x02\0\0\0\0"),
       true, true, false, 0x200000000ull},
      {"base-256 positive 2^64-1",
       B("\x80\0\0\0\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"), true,
       true, false, UINT64_MAX},
      {"base-256 positive beyond 64 bits",
       B("\x80\0\0\x01\0\0\0\0\0\0\0\0"), true, false, false, 0},
      {"base-256 negative -1", B("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"), true, true,
       true, UINT64_MAX},
      {"base-256 negative -256", B("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x00"), true,
       true, true, static_cast<uint64_t>(-256)},
      {"base-256 negative -2^63",
       B("\xFF\xFF\xFF\xFF\x80\0\0\0\0\0\0\0"), true, true,
       true, uint64_t{1} << 63},
      {"base-256 negative below -2^63",
       B("\xFF\xFF\xFF\xFF\x7F\xFF\xFF\xFF\xFF\xFF\xFF\xFF"),
       true, false, true, 0},
      {"base-256 is octal only", B("\x80\x01"), false, false, false, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    uint32_t n = static_cast<uint32_t>(r.text.size());
    TextNumber t = r.octal ? ReadOctalText(U(r.text), n)
                           : ReadDecimalText(U(r.text), n);
    EXPECT_EQ(t.bValue, r.value);
    // Without a value the other two members are not part of what is checked, so the negative and
    // expected columns of such rows have no effect.
    if (!r.value) continue;
    EXPECT_EQ(t.bNegative, r.negative);
    EXPECT_EQ(t.uBits, r.expected);
  }
}

// Seven bits a byte make nine bytes 63 bits, so the tenth has room for one more. In VLQ the first
// byte is the highest: 0x81 puts its 1 at bit 63 and fits, 0x82 at bit 64 and does not. In LEB128
// the last byte is the highest, so there 0x01 fits and 0x02 does not. In SLEB128 that byte must
// also agree with the sign, which leaves 0x00 and 0x7F; 0x01 is too big.
TEST(Decode, VariableLengthIntegers) {
  struct Row {
    const char* name;
    std::string bytes;
    VarForm form;
    VarStatus status;  // at the last byte given
    uint64_t expected;
  } rows[] = {
      {"vlq one byte", B("\0"), VAR_VLQ, VAR_DONE, 0},
      {"vlq 0x7F", B("\x7F"), VAR_VLQ, VAR_DONE, 0x7F},
      {"vlq two bytes", B("\x81\x00"), VAR_VLQ, VAR_DONE, 0x80},
      {"vlq midi 0x0FFFFFFF", B("\xFF\xFF\xFF\x7F"), VAR_VLQ, VAR_DONE,
       0x0FFFFFFF},
      {"vlq ten bytes, 2^64-1", B("\x81\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F"),
       VAR_VLQ, VAR_DONE, UINT64_MAX},
      {"vlq ten bytes beyond 64 bits",
       B("\x82\x80\x80\x80\x80\x80\x80\x80\x80\x00"), VAR_VLQ, VAR_TOO_BIG, 0},
      {"vlq ten bytes, more to come",
       B("\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80"), VAR_VLQ, VAR_TOO_LONG, 0},
      {"leb one byte", B("\x7F"), VAR_LEB128, VAR_DONE, 0x7F},
      {"leb 624485", B("\xE5\x8E\x26"), VAR_LEB128, VAR_DONE, 624485},
      {"leb ten bytes, 2^64-1", B("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x01"),
       VAR_LEB128, VAR_DONE, UINT64_MAX},
      {"leb ten bytes beyond 64 bits",
       B("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x02"), VAR_LEB128, VAR_TOO_BIG, 0},
      {"leb padded zero, ten bytes",
       B("\x80\x80\x80\x80\x80\x80\x80\x80\x80\x00"),
       VAR_LEB128, VAR_DONE, 0},
      {"leb ten bytes, more to come",
       B("\x80\x80\x80\x80\x80\x80\x80\x80\x80\x81"), VAR_LEB128, VAR_TOO_LONG, 0},
      {"leb eleventh byte needed",
       B("\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80"), VAR_LEB128, VAR_TOO_LONG,
       0},
      {"sleb -1", B("\x7F"), VAR_SLEB128, VAR_DONE, UINT64_MAX},
      {"sleb 63", B("\x3F"), VAR_SLEB128, VAR_DONE, 63},
      {"sleb -123456", B("\xC0\xBB\x78"), VAR_SLEB128, VAR_DONE,
       static_cast<uint64_t>(-123456)},
      {"sleb -2^63", B("\x80\x80\x80\x80\x80\x80\x80\x80\x80\x7F"), VAR_SLEB128,
       VAR_DONE, uint64_t{1} << 63},
      {"sleb 2^63-1", B("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x00"), VAR_SLEB128,
       VAR_DONE, INT64_MAX},
      {"sleb ten bytes beyond 64 bits",
       B("\x80\x80\x80\x80\x80\x80\x80\x80\x80\x01"), VAR_SLEB128, VAR_TOO_BIG,
       0},
      {"sleb ten bytes, more to come",
       B("\x80\x80\x80\x80\x80\x80\x80\x80\x80\xFF"), VAR_SLEB128, VAR_TOO_LONG,
       0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    VarNumber v{0, 0};
    VarStatus s = VAR_MORE;
    for (size_t i = 0; i < r.bytes.size(); ++i) {
      s = VarStep(v, r.form, static_cast<uint8_t>(r.bytes[i]));
      // Before the last byte the status must still be VAR_MORE. So the ten-byte VLQ that starts
      // with 0x82 is reported as too big only at its end, not at the byte that causes it.
      if (i + 1 < r.bytes.size()) {
        ASSERT_EQ(s, VAR_MORE) << "byte " << i;
      }
    }
    EXPECT_EQ(s, r.status);
    // The byte count is checked for failed numbers too: bytes taken before a failure still count.
    EXPECT_EQ(v.nBytes, r.bytes.size());
    if (s == VAR_DONE) {
      EXPECT_EQ(v.uBits, r.expected);
    }
  }
}

// The characters of `bytes` as the text listing shows them.
std::string Shown(const std::string& bytes, int form) {
  std::string out;
  size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char* p = U(bytes) + i;
    size_t n = bytes.size() - i;
    // Any form but 8 and 16 is read as UTF-16LE. The decoder gets the number of bytes left, so a
    // sequence cut at the end can be told from a whole one.
    DecodedChar c = form == 8 ? Utf8Char(p, n) : Utf16Char(p, n, form == 16);
    char text[kShownCharMax];
    out.append(text, ShowChar(text, c, p));
    // The loop ends only if each decoded character, a malformed one included, covers at least one
    // byte.
    i += c.nBytes;
  }
  return out;
}

// In the shown column "\\xC0" is four characters of escape text, while "\xC3" is one raw byte of
// UTF-8 output. The UTF-16 rows come out as UTF-8: D83D DE00 is U+1F600, four bytes. A lone
// surrogate is escaped as its two bytes and must not swallow what follows, so the A after it still
// appears.
TEST(Decode, Utf8AndUtf16Text) {
  struct Row {
    const char* name;
    std::string bytes;
    int form;  // 8: UTF-8, 16: UTF-16BE, -16: UTF-16LE
    const char* shown;
  } rows[] = {
      {"ascii with escapes", B("a\"b\\\t"), 8, "a\\\"b\\\\\\x09"},
      {"two, three and four bytes", B("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), 8,
       "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"lone continuation byte", B("a\x80z"), 8, "a\\x80z"},
      {"overlong slash", B("\xC0\xAF"), 8, "\\xC0\\xAF"},
      {"overlong three bytes", B("\xE0\x80\xAF"), 8, "\\xE0\\x80\\xAF"},
      {"encoded surrogate", B("\xED\xA0\x80"), 8, "\\xED\\xA0\\x80"},
      {"above U+10FFFF", B("\xF4\x90\x80\x80"), 8, "\\xF4\\x90\\x80\\x80"},
      {"cut at the end", B("\xE2\x82"), 8, "\\xE2\\x82"},
      {"C1 control", B("\xC2\x85"), 8, "\\u0085"},
      {"delete", B("\x7F"), 8, "\\x7F"},
      {"utf16le ascii and e acute", B("A\0\xE9\0"), -16,
       "A\xC3\xA9"},
      {"utf16be pair", B("\xD8\x3D\xDE\x00"), 16, "\xF0\x9F\x98\x80"},
      {"utf16le pair", B("\x3D\xD8\x00\xDE"), -16, "\xF0\x9F\x98\x80"},
      {"utf16be lone high", B("\xD8\x3D\0A"), 16, "\\xD8\\x3DA"},
      {"utf16be lone low", B("\xDE\x00\0A"), 16, "\\xDE\\x00A"},
      {"utf16le high at the end", B("\x3D\xD8"), -16, "\\x3D\\xD8"},
      {"utf16 odd last byte", B("\0A\x41"), 16, "A\\x41"},
      {"utf16 control", B("\0\x0A"), 16, "\\x0A"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(Shown(r.bytes, r.form), r.shown);
  }
}

// A piece may end only where no character is left open. E2 82 could still be completed by the next
// bytes, so "a" E2 82 is cut to 1. A stray 80 or a C0 can begin nothing that more bytes would
// complete, so it stays in the piece and the length is 3. In UTF-16 an odd byte or a last high
// surrogate is held back, a low surrogate is not.
TEST(Decode, PiecesAreCutAtWholeCharacters) {
  struct Row {
    const char* name;
    std::string bytes;
    int form;
    size_t whole;
  } rows[] = {
      {"ascii", B("abc"), 8, 3},
      {"ends with a whole sequence", B("a\xE2\x82\xAC"), 8, 4},
      {"ends inside a three-byte sequence", B("a\xE2\x82"), 8, 1},
      {"ends on a lead byte", B("ab\xF0"), 8, 2},
      {"ends on a stray continuation byte", B("ab\x80"), 8, 3},
      {"ends on a byte that leads nothing", B("ab\xC0"), 8, 3},
      {"utf16 odd", B("abc"), 16, 2},
      {"utf16 high surrogate last", B("ab\xD8\x3D"), 16, 2},
      {"utf16le high surrogate last", B("ab\x3D\xD8"), -16, 2},
      {"utf16 low surrogate last", B("ab\xDC\x00"), 16, 4},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The third argument selects UTF-16 and the fourth its big-endian order, which makes form -16
    // true and then false.
    EXPECT_EQ(WholeChars(U(r.bytes), r.bytes.size(), r.form != 8, r.form == 16),
              r.whole);
  }
}

}  // namespace
}  // namespace vexlor
