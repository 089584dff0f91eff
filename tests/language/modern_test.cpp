// What modern formats hold, from rule source to listing, in all three
// outputs: each row is a rule source, the bytes of data.bin and the
// parameters, the exact text listing, standard error and exit code, and the
// JSON objects of the same run (the HTML view's model is checked to be that
// JSON listing). BITS, CODE, OCTAL and DECIMAL, NAMES, VLQ and LEB128,
// UTF-8 and UTF-16, ORDER and AT, each at its edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "interpreter/listing.h"
#include "interpreter/tests/e2e_support.h"
#include "tests/language/language_cases.h"
#include "tests/support/run_program.h"

namespace vexlor::test {
namespace {

// An AT's .OFFSET line, "(AT)" or "(back)".
std::string At(uint32_t offset, int indent, const char* what) {
  // The longest text, with "(back)", takes 27 characters and a terminator, so it fits.
  char text[48];
  snprintf(text, sizeof text, ".OFFSET:  0x%08X %s", offset, what);
  // The line starts with a line break and is indented three spaces for each level of the AT. For a
  // visit inside a record, indent is 1.
  return "\n" + std::string(3 * indent, ' ') + text + "\n";
}

// The lines of a one-bit field G, one per bit given.
std::string Gs(const std::string& bits) {
  // Each bit is its own pass through the REPEAT and so its own line: Gs("10") is a line for 1 and
  // a line for 0.
  std::string lines;
  for (char b : bits) lines += Line(0, "G", std::string(1, b)) + "\n";
  return lines;
}

// In MSB order a field takes the highest free bits first: AB CD gives A the nibble 0xA, 10, and B
// the remaining 0xBCD, 3021. In LSB order it takes the lowest: 95 5D is 0x5D95, whose low 5 bits
// are 21, the next 4 are 12 and the top 7 are 46. In JSON, "bit" is where the field starts within
// its first byte and "size" the number of bytes it touches, so B, 12 bits from bit 4, has size 2.
std::vector<Case> BitsCases() {
  // The 64-bit rows start at bit 7 and so touch nine bytes. In MSB order B is 57 ones and then 7
  // zeros, 2^64 - 128; in LSB order the ones are the low bits, 2^57 - 1. In the RECORD row the
  // second R moves on to byte 1, but the REPEAT goes on from bit 1 of that byte: seven zeros, then
  // the eight bits of 0xA0. SIZEOF(B) is 2, the bytes touched by 12 bits, and a LET after a partly
  // used byte has the offset of the next whole one, 3. An empty list of objects means that they
  // are not compared with the row.
  return {
      {"MSB order: nibbles, a field across a seam, one bit",
       Src({"ORDER MSB", "BITS A 4", "BITS B 12", "BITS C 1", "BITS D 7",
            "TINY T", "EXIT"}),
       B("\xAB\xCD\x80\x05"), {},
       X + Line(0, "A", "10") + "\n" + Line(0, "B", "3021") + "\n" +
           Line(0, "C", "1") + "\n" + Line(0, "D", "0") + "\n" +
           Line(0, "T", "5") + "\n\n",
       "", 0,
       {R"({"offset":0,"size":1,"path":"A","type":"BITS","value":10,"shown":"10","bit":0,"bits":4,"order":"MSB"})",
        R"({"offset":0,"size":2,"path":"B","type":"BITS","value":3021,"shown":"3021","bit":4,"bits":12,"order":"MSB"})",
        R"({"offset":2,"size":1,"path":"C","type":"BITS","value":1,"shown":"1","bit":0,"bits":1,"order":"MSB"})",
        R"({"offset":2,"size":1,"path":"D","type":"BITS","value":0,"shown":"0","bit":1,"bits":7,"order":"MSB"})",
        R"({"offset":3,"size":1,"path":"T","type":"TINY","value":5,"shown":"5","order":"MSB"})"}},
      {"LSB order: a FAT date, least significant bits first",
       Src({"(ORDER) LSB", "BITS DAY 5", "BITS MONTH 4", "BITS YEAR 7", "EXIT"}),
       B("\x95\x5D"), {},
       X + Line(0, "DAY", "21") + "\n" + Line(0, "MONTH", "12") + "\n" +
           Line(0, "YEAR", "46") + "\n\n",
       "", 0,
       {R"({"offset":0,"size":1,"path":"DAY","type":"BITS","value":21,"shown":"21","bit":0,"bits":5})",
        R"({"offset":0,"size":2,"path":"MONTH","type":"BITS","value":12,"shown":"12","bit":5,"bits":4})",
        R"({"offset":1,"size":1,"path":"YEAR","type":"BITS","value":46,"shown":"46","bit":1,"bits":7})"}},
      {"64 bits from bit 7 touch nine bytes, MSB",
       Src({"(ORDER) MSB", "BITS A 7", "BITS B 64", "BITS C 1", "EXIT"}),
       B("\x01\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x01"), {},
       Head("MSB") + Off(0) + Line(0, "A", "0") + "\n" +
           Line(0, "B", "18446744073709551488") + "\n" + Line(0, "C", "1") +
           "\n\n",
       "", 0,
       {R"({"offset":0,"size":1,"path":"A","type":"BITS","value":0,"shown":"0","bit":0,"bits":7})",
        R"({"offset":0,"size":9,"path":"B","type":"BITS","value":18446744073709551488,"shown":"18446744073709551488","bit":7,"bits":64})",
        R"({"offset":8,"size":1,"path":"C","type":"BITS","value":1,"shown":"1","bit":7,"bits":1})"}},
      {"64 bits from bit 7, LSB",
       Src({"(ORDER) LSB", "BITS A 7", "BITS B 64", "BITS C 1", "EXIT"}),
       B("\x80\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x00"), {},
       X + Line(0, "A", "0") + "\n" + Line(0, "B", "144115188075855871") + "\n" +
           Line(0, "C", "0") + "\n\n",
       "", 0, {}},
      {"a RECORD instance starts at a whole byte, a REPEAT's does not",
       Src({"(ORDER) MSB", "RECORD R 2", "BITS F 1", "END", "REPEAT",
            "BITS G 1", "END"}),
       B("\x80\x80\xA0"), {"L3"},
       Head("MSB") + Off(0) + Line(0, "R(00)", "") + "\n" + Line(1, "F", "1") +
           "\n" + Line(0, "R(01)", "") + "\n" + Line(1, "F", "1") + "\n" +
           Gs("0000000" "10100000") + "\n",
       "", 0, {}},
      {"a bit field's values are kept and measured for expressions",
       Src({"(ORDER) MSB", "BITS A 8", "BITS B 12", "LET K B[0]",
            "LET Z SIZEOF(B)", "EXIT"}),
       B("\x12\x34\x56"), {},
       Head("MSB") + Off(0) + Line(0, "A", "18") + "\n" + Line(0, "B", "837") +
           "\n" + Line(0, "K", "837") + Line(0, "Z", "2") + "\n",
       "", 0,
       {R"({"offset":0,"size":1,"path":"A","type":"BITS","value":18,"shown":"18","bit":0,"bits":8})",
        R"({"offset":1,"size":2,"path":"B","type":"BITS","value":837,"shown":"837","bit":0,"bits":12})",
        R"({"offset":3,"size":0,"path":"K","type":"LET","value":837,"shown":"837"})",
        R"({"offset":3,"size":0,"path":"Z","type":"LET","value":2,"shown":"2"})"}},
      {"the file ends inside a bit field", Src({"BITS A 4", "BITS B 8"}),
       B("\x0F"), {}, X + Line(0, "A", "15") + "\n\n",
       Error("1", "Unexpected EOF on read"), 3, {}},
      {"bits that end at a whole byte end at the end of the file",
       Src({"(ORDER) MSB", "BITS A 4"}), B("\x12"), {},
       Head("MSB") + Off(0) + Line(0, "A", "1") + "\n" + Line(0, "A", "2") +
           "\n\n",
       "", 0, {}},
      {"(OMIT0) hides zero bits, S the bits before it",
       Src({"(ORDER) MSB", "BITS A 4", "BITS B 4", "BITS C 8", "(OMIT0) A",
            "EXIT"}),
       B("\x05\x07"), {"S1"},
       "\n" + Head("MSB") + Off(1) + Line(0, "C", "7") + "\n\n", "", 0, {}},
  };
}

// A CODE is read with its first byte as the most significant, whatever the order: under LSB, "fmt
// " is still 0x666D7420, 1718449184. This is what lets a rule compare ID with 0x49484452 for
// "IHDR". The eight-byte code has its top bit set, and its JSON value must come out as a positive
// 64-bit number.
std::vector<Case> CodeAndTextNumberCases() {
  // OCTAL turns its digits into a number: 644 is 6*64 + 4*8 + 4 = 420. Blanks and a zero byte
  // around the digits are passed over. If the first byte has its top bit set, the field is binary:
  // 0x02 with four bytes after it is 2 * 2^32, and FF ... FF 00 is -256. Text without a valid
  // number is listed quoted and is null in JSON; that is no error until it is used as a count. The
  // literals are split after \0 because digits right behind it would become part of the escape.
  return {
      {"codes of 1 and 8 characters, first byte most significant",
       Src({"(ORDER) LSB", "CODE A 1", "CODE B 8", "CODE C 4", "EXIT"}),
       B("Z\x89PNG\r\n\x1A\nfmt "), {},
       X + Line(0, "A", "\"Z\"") + "\n" +
           Line(0, "B", "\"\\x89PNG\\x0D\\x0A\\x1A\\x0A\"") + "\n" +
           Line(0, "C", "\"fmt \"") + "\n\n",
       "", 0,
       {R"({"offset":0,"size":1,"path":"A","type":"CODE","value":90,"text":"Z"})",
        R"({"offset":1,"size":8,"path":"B","type":"CODE","value":9894494448401390090,"text":"\u0089PNG\r\n\u001a\n"})",
        R"({"offset":9,"size":4,"path":"C","type":"CODE","value":1718449184,"text":"fmt "})"}},
      {"a code compares exactly with a number",
       Src({"CODE ID 4", "WHILE ID <=> 0x49484452", "TINY HIT", "EXIT"}),
       B("IHDR\x01"), {},
       X + Line(0, "ID", "\"IHDR\"") + "\n" + Line(0, "HIT", "1") + "\n\n", "",
       0, {}},
      {"octal with zeros, blanks and a zero byte; decimal",
       Src({"OCTAL MODE 8", "OCTAL SIZE 12", "OCTAL UID 8", "DECIMAL N 10",
            "EXIT"}),
       B("0000644\0" "00000002000 " "   17   " "1234      "), {},
       X + Line(0, "MODE", "420") + "\n" + Line(0, "SIZE", "1024") + "\n" +
           Line(0, "UID", "15") + "\n" + Line(0, "N", "1234") + "\n\n",
       "", 0,
       {R"({"offset":0,"size":8,"path":"MODE","type":"OCTAL","value":420,"shown":"420","text":"0000644\u0000"})",
        R"({"offset":8,"size":12,"path":"SIZE","type":"OCTAL","value":1024,"shown":"1024","text":"00000002000 "})",
        R"({"offset":20,"size":8,"path":"UID","type":"OCTAL","value":15,"shown":"15","text":"   17   "})",
        R"({"offset":28,"size":10,"path":"N","type":"DECIMAL","value":1234,"shown":"1234","text":"1234      "})"}},
      {"tar's base-256, positive and negative",
       Src({"OCTAL BIG 12", "OCTAL NEG 8", "EXIT"}),
       B("\x80\0\0\0\0\0\0\x02\0\0\0\0" "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x00"), {},
       X + Line(0, "BIG", "8589934592") + "\n" + Line(0, "NEG", "-256") +
           "\n\n",
       "", 0, {}},
      {"no digits: listed as its text; no number in JSON",
       Src({"OCTAL SIZE 4", "DECIMAL N 4", "EXIT"}), B("    12x4"), {},
       X + Line(0, "SIZE", "\"    \"") + "\n" + Line(0, "N", "\"12x4\"") +
           "\n\n",
       "", 0,
       {R"({"offset":0,"size":4,"path":"SIZE","type":"OCTAL","value":null,"text":"    "})",
        R"({"offset":4,"size":4,"path":"N","type":"DECIMAL","value":null,"text":"12x4"})"}},
      {"a size written in decimal counts the text after it",
       Src({"DECIMAL LEN 3", "ASCII T LEN", "EXIT"}), B("05 Hello"), {},
       X + Line(0, "LEN", "5") + "\n" + Line(0, "T(00)", "\"Hello\"") + "\n\n",
       "", 0, {}},
      {"a text without a number used as a count",
       Src({"DECIMAL LEN 3", "ASCII T LEN"}), B("   Hello"), {},
       X + Line(0, "LEN", "\"   \"") + "\n\n",
       Error("3", "No number in LEN"), 3, {}},
  };
}

// A name follows the value in the text and is a "name" member in JSON; a value without one, such
// as T(01) with 7, has neither. A second NAMES for TYPE adds to the first: value 2 is still EXEC
// after 3 was given a name.
std::vector<Case> NamesCases() {
  // Names match the value, not the way it is written: 0x80 names the FLAG listed as 128, -1 names
  // the byte 0xFF of a signed TINY, and "IHDR" in quotes names the code with those characters. S
  // is 2 >> 1 = 1 and then 1 + 1 = 2, so each setting of a LET looks up its own name.
  return {
      {"names on a field, a BITS and a negative value; a value without one",
       Src({"(ORDER) LSB", "XSHORT TYPE", "NAMES TYPE 1 REL 2 EXEC",
            "NAMES TYPE 3 DYN", "BITS FLAG 8", "NAMES FLAG 0x80 \"high bit\"",
            "TINY T 2", "NAMES T -1 minus", "EXIT"}),
       B("\x02\x00\x80\xFF\x07"), {},
       X + Line(0, "TYPE", "0x0002 EXEC") + "\n" +
           Line(0, "FLAG", "128 high bit") + "\n" +
           Line(0, "T(00)", "-1 minus") + Line(0, "T(01)", "7") + "\n\n",
       "", 0,
       {R"({"offset":0,"size":2,"path":"TYPE","type":"XSHORT","value":2,"shown":"0x0002","name":"EXEC"})",
        R"({"offset":2,"size":1,"path":"FLAG","type":"BITS","value":128,"shown":"128","bit":0,"bits":8,"name":"high bit"})",
        R"({"offset":3,"size":1,"path":"T[0]","type":"TINY","value":-1,"shown":"-1","name":"minus"})",
        R"({"offset":4,"size":1,"path":"T[1]","type":"TINY","value":7,"shown":"7"})"}},
      {"names on a LET, also where it is set again",
       Src({"UTINY K", "LET S K >> 1", "LET S S + 1", "NAMES S 1 one 2 two", "EXIT"}),
       B("\x02"), {},
       X + Line(0, "K", "2") + "\n" + Line(0, "S", "1 one") + Line(0, "S", "2 two") + "\n",
       "", 0,
       {R"({"offset":0,"size":1,"path":"K","type":"UTINY","value":2,"shown":"2"})",
        R"({"offset":1,"size":0,"path":"S","type":"LET","value":1,"shown":"1","name":"one"})",
        R"({"offset":1,"size":0,"path":"S","type":"LET","value":2,"shown":"2","name":"two"})"}},
      {"a code named by a quoted code",
       Src({"CODE CHUNK 4", "NAMES CHUNK \"IHDR\" header \"IEND\" end"}),
       B("IHDRIEND"), {},
       X + Line(0, "CHUNK", "\"IHDR\" header") + "\n" +
           Line(0, "CHUNK", "\"IEND\" end") + "\n\n",
       "", 0, {}},
  };
}

// Each byte carries seven bits, and its top bit says that another follows. VLQ puts the most
// significant group first, LEB128 the least: E5 8E 26 is 0x65 + (0x0E << 7) + (0x26 << 14) =
// 624485. SLEB128 extends the sign from bit 6 of the last byte, so a lone 0x7F is -1 where VLQ
// reads 127.
std::vector<Case> VarNumberCases() {
  // Ten bytes hold 70 bits, so the limits are tested separately. A first group of 1 before nine
  // full ones fills exactly 64 bits; a first group of 2 would need a 65th and is an error although
  // it takes ten bytes. A tenth byte that still announces another is refused for its length. Each
  // error gives the offset where the value starts. In the last row 81 00 is 128; its text listing
  // is left empty and so not compared, but standard error, the exit code and the view are still
  // checked.
  return {
      {"one byte and ten bytes",
       Src({"VLQ A", "VLQ B", "LEB128 C", "LEB128 D", "SLEB128 E", "SLEB128 F",
            "EXIT"}),
       B("\x7F" "\x81\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F" "\xE5\x8E\x26"
         "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x01" "\x7F"
         "\x80\x80\x80\x80\x80\x80\x80\x80\x80\x7F"),
       {},
       X + Line(0, "A", "127") + "\n" + Line(0, "B", "18446744073709551615") +
           "\n" + Line(0, "C", "624485") + "\n" +
           Line(0, "D", "18446744073709551615") + "\n" + Line(0, "E", "-1") +
           "\n" + Line(0, "F", "-9223372036854775808") + "\n\n",
       "", 0,
       {R"({"offset":0,"size":1,"path":"A","type":"VLQ","value":127,"shown":"127"})",
        R"({"offset":1,"size":10,"path":"B","type":"VLQ","value":18446744073709551615,"shown":"18446744073709551615"})",
        R"({"offset":11,"size":3,"path":"C","type":"LEB128","value":624485,"shown":"624485"})",
        R"({"offset":14,"size":10,"path":"D","type":"LEB128","value":18446744073709551615,"shown":"18446744073709551615"})",
        R"({"offset":24,"size":1,"path":"E","type":"SLEB128","value":-1,"shown":"-1"})",
        R"({"offset":25,"size":10,"path":"F","type":"SLEB128","value":-9223372036854775808,"shown":"-9223372036854775808"})"}},
      {"more than ten bytes", Src({"TINY T", "LEB128 L"}),
       B("\x01\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x01"), {},
       X + Line(0, "T", "1") + "\n\n",
       Error("1", "Value of L takes more than 10 bytes"), 3, {}},
      {"beyond 64 bits", Src({"VLQ V"}),
       B("\x82\x80\x80\x80\x80\x80\x80\x80\x80\x00"), {}, "\n",
       Error("0", "Value of V does not fit in 64 bits"), 3, {}},
      {"cut by the end of the file", Src({"VLQ V"}), B("\x05\x81"), {},
       X + Line(0, "V", "5") + "\n\n", Error("1", "Unexpected EOF on read"), 3,
       {}},
      {"a MIDI delta time as a count", Src({"VLQ N", "HEX D N", "EXIT"}),
       B("\x81\x00") + std::string(128, 'a'), {"W1"}, "", "", 0, {}},
  };
}

std::vector<Case> UtfCases() {
  std::string text;
  // The text is 700 characters of three bytes each, so bytes and characters cannot be confused
  // without the listing changing.
  for (int i = 0; i < 700; ++i) text += "\xE2\x82\xAC";  // 2100 bytes
  std::string euros;
  // A full line holds 35 of these characters, and 20 such lines make the 700. A line broken early
  // where one piece of the text meets the next would differ from the expected ones.
  for (int i = 0; i < 35; ++i) euros += "\xE2\x82\xAC";
  std::string listed;
  for (int line = 0; line < 20; ++line)
    listed += Line(0, "T", "\"" + euros + "\"");
  // Bytes that are no valid text appear as \xNN in the listing and as U+FFFD in JSON. In UTF-8
  // that is one for each byte, so an encoded surrogate gives three; in UTF-16 a lone surrogate
  // gives one for its two bytes, and an odd last byte gives one. A size of -1 reads up to a zero,
  // which counts in "size" but not in the text. Sizes are in bytes but W is in characters: with W3
  // the seven bytes split after "abé", four bytes, and "cde". Literals are split where a letter
  // would otherwise extend a \x escape.
  return {
      {"UTF-8: valid, invalid and an encoded surrogate; up to a zero",
       Src({"UTF8 A 9", "UTF8 B -1", "UTF8 C 3", "EXIT"}),
       B("Jos\xC3\xA9\x80\xC0\xAF!" "\xF0\x9F\x98\x80\0" "\xED\xA0\x80"), {},
       X + Line(0, "A", "\"Jos\xC3\xA9\\x80\\xC0\\xAF!\"") + "\n" +
           Line(0, "B", "\"\xF0\x9F\x98\x80\"") + "\n" +
           Line(0, "C", "\"\\xED\\xA0\\x80\"") + "\n\n",
       "", 0,
       {R"({"offset":0,"size":9,"path":"A","type":"UTF8","text":"José\ufffd\ufffd\ufffd!"})",
        R"({"offset":9,"size":5,"path":"B","type":"UTF8","text":"😀"})",
        R"({"offset":14,"size":3,"path":"C","type":"UTF8","text":"\ufffd\ufffd\ufffd"})"}},
      {"UTF-16 both orders: a pair, lone surrogates, an odd byte",
       Src({"UTF16LE A 6", "UTF16BE B -1", "UTF16BE C 5", "EXIT"}),
       B("A\0\x3D\xD8\x00\xDE" "\xD8\x3D\0B\0\0" "\xDC\x00\0Cx"), {},
       X + Line(0, "A", "\"A\xF0\x9F\x98\x80\"") + "\n" +
           Line(0, "B", "\"\\xD8\\x3DB\"") + "\n" +
           Line(0, "C", "\"\\xDC\\x00C\\x78\"") + "\n\n",
       "", 0,
       {R"({"offset":0,"size":6,"path":"A","type":"UTF16LE","text":"A😀"})",
        R"({"offset":6,"size":6,"path":"B","type":"UTF16BE","text":"\ufffdB"})",
        R"({"offset":12,"size":5,"path":"C","type":"UTF16BE","text":"\ufffdC\ufffd"})"}},
      {"W characters a line; size by reference",
       Src({"TINY N", "UTF8 T N", "EXIT"}), B("\x07" "ab\xC3\xA9" "cde"),
       {"W3"},
       X + Line(0, "N", "7") + "\n" + Line(0, "T", "\"ab\xC3\xA9\"") +
           Line(0, "T", "\"cde\"") + "\n\n",
       "", 0, {}},
      {"a text longer than a piece goes on across it",
       Src({"UTF8 T 2100", "EXIT"}), text, {}, X + listed + "\n\n", "", 0,
       {}},
      {"an empty text lists nothing; a text cut by the end of the file",
       Src({"UTF8 E 0", "UTF16LE T -1"}), B("a\0b"), {}, "\n",
       Error("0", "Unexpected EOF on read"), 3, {}},
  };
}

// The byte pair 00 01 is 1 in MSB order and 256 in LSB, so each value shows which order was in
// force. A is 1 inside R, B is 256 again after R's END, and C is 1 after the second ORDER. B is
// 256 in the second pass too, so that ORDER did not outlast its pass. A third R opens at the end
// of the file, at offset 12, and has no END object.
std::vector<Case> OrderCases() {
  // The "order" member is there where ORDER has changed the order from the one in the header; B in
  // the first row, read in the header's order, has none. A one-byte UTINY carries it too, although
  // its value does not depend on it. In the last row the WHILE holds because BO is 0x4D4D, so
  // ORDER runs and 00 2A is read as 42; in LSB order it would be 10752.
  return {
      {"ORDER lasts to the END of its RECORD, and to the end of the pass",
       Src({"(ORDER) LSB", "RECORD R", "ORDER MSB", "SHORT A", "END",
            "SHORT B", "ORDER MSB", "SHORT C"}),
       B("\x00\x01\x00\x01\x00\x01" "\x00\x01\x00\x01\x00\x01"), {},
       X + Line(0, "R", "") + "\n" + Line(1, "A", "0001") + "\n" +
           Line(0, "B", "0256") + "\n" + Line(0, "C", "0001") + "\n" +
           Line(0, "R", "") + "\n" + Line(1, "A", "0001") + "\n" +
           Line(0, "B", "0256") + "\n" + Line(0, "C", "0001") + "\n" +
           Line(0, "R", "") + "\n\n",
       "", 0,
       {R"({"offset":0,"path":"R","type":"RECORD"})",
        R"({"offset":0,"size":2,"path":"R.A","type":"SHORT","value":1,"shown":"0001","order":"MSB"})",
        R"({"offset":0,"path":"R","type":"END","size":2})",
        R"({"offset":2,"size":2,"path":"B","type":"SHORT","value":256,"shown":"0256"})",
        R"({"offset":4,"size":2,"path":"C","type":"SHORT","value":1,"shown":"0001","order":"MSB"})",
        R"({"offset":6,"path":"R","type":"RECORD"})",
        R"({"offset":6,"size":2,"path":"R.A","type":"SHORT","value":1,"shown":"0001","order":"MSB"})",
        R"({"offset":6,"path":"R","type":"END","size":2})",
        R"({"offset":8,"size":2,"path":"B","type":"SHORT","value":256,"shown":"0256"})",
        R"({"offset":10,"size":2,"path":"C","type":"SHORT","value":1,"shown":"0001","order":"MSB"})",
        R"({"offset":12,"path":"R","type":"RECORD"})"}},
      {"values listed together in a REPEAT carry the order, one by one",
       Src({"(ORDER) LSB", "ORDER MSB", "REPEAT", "SHORT V", "END"}),
       B("\x01\x02\x03\x04\xFF\xFE"), {},
       X + Line(0, "V", "0258") + "\n" + Line(0, "V", "0772") + "\n" +
           Line(0, "V", "-0002") + "\n\n",
       "", 0,
       {R"({"offset":0,"size":2,"path":"V","type":"SHORT","value":258,"shown":"0258","order":"MSB"})",
        R"({"offset":2,"size":2,"path":"V","type":"SHORT","value":772,"shown":"0772","order":"MSB"})",
        R"({"offset":4,"size":2,"path":"V","type":"SHORT","value":-2,"shown":"-0002","order":"MSB"})"}},
      {"each of a field's repeated values read in the other order says so",
       Src({"(ORDER) LSB", "ORDER MSB", "USHORT A 3", "UTINY B 2", "EXIT"}),
       B("\x00\x01\x00\x02\x00\x03\x07\x08"), {},
       X + Line(0, "A(00)", "0001") + Line(0, "A(01)", "0002") +
           Line(0, "A(02)", "0003") + "\n" + Line(0, "B(00)", "7") +
           Line(0, "B(01)", "8") + "\n\n",
       "", 0,
       {R"({"offset":0,"size":2,"path":"A[0]","type":"USHORT","value":1,"shown":"0001","order":"MSB"})",
        R"({"offset":2,"size":2,"path":"A[1]","type":"USHORT","value":2,"shown":"0002","order":"MSB"})",
        R"({"offset":4,"size":2,"path":"A[2]","type":"USHORT","value":3,"shown":"0003","order":"MSB"})",
        R"({"offset":6,"size":1,"path":"B[0]","type":"UTINY","value":7,"shown":"7","order":"MSB"})",
        R"({"offset":7,"size":1,"path":"B[1]","type":"UTINY","value":8,"shown":"8","order":"MSB"})"}},
      {"a value read chooses the order (TIFF's II and MM)",
       Src({"(ORDER) LSB", "CODE BO 2", "WHILE BO <=> 0x4D4D", "ORDER MSB",
            "USHORT MAGIC", "EXIT"}),
       B("MM\x00\x2A"), {},
       X + Line(0, "BO", "\"MM\"") + "\n" + Line(0, "MAGIC", "0042") + "\n\n",
       "", 0, {}},
  };
}

// AT reads at another offset and then returns, so the bytes of a visit do not move the position of
// the rules around it.
std::vector<Case> AtCases() {
  // A directory of offsets, each visited for a zero-terminated name.
  const std::string dir = Src({"(ORDER) LSB", "TINY COUNT", "RECORD ENTRY COUNT",
                               "TINY OFF", "AT ENTRY.OFF", "ASCIIZ NAME 16",
                               "END", "END", "TINY AFTER", "EXIT"});
  // COUNT is 2, the two offsets 6 and 10 point at "one" and "two", and AFTER is the 0x2A at offset
  // 3. B keeps the zero written after "two", which ASCIIZ needs as its terminator.
  const std::string data = B("\x02\x06\x0A\x2A\0\0one\0two\0");
  // Each "(back)" line gives the position the listing returns to, just after the OFF that was
  // read: 2 for the first entry and 3 for the second. This is also why each ENTRY has size 1 in
  // JSON, without the four bytes of its name.
  const std::string listed =
      X + Line(0, "COUNT", "2") + "\n" + Line(0, "ENTRY(00)", "") + "\n" +
      Line(1, "OFF", "6") + "\n" + At(6, 1, "(AT)") + Line(1, "NAME", "\"one\"") +
      "\n" + At(2, 1, "(back)") + Line(0, "ENTRY(01)", "") + "\n" +
      Line(1, "OFF", "10") + "\n" + At(10, 1, "(AT)") +
      Line(1, "NAME", "\"two\"") + "\n" + At(3, 1, "(back)") +
      Line(0, "AFTER", "42") + "\n\n";
  // Whether a visit is listed depends on the position it is made from, not on its target. The
  // first is made from 2 and the second from 3, so S2 lists both and S3 only the second, and under
  // L2 the names at 6 and 10 are listed although the range ends at 4. Visiting the same target
  // again from the same position is an error, which also stops rules that only visit from running
  // for ever. From another position it is allowed: in the NEXT row offset 3 is visited from 1 and
  // from 2. NEXT also skips W, so the second R starts at offset 1.
  return {
      {"forward visits from a directory, back after each", dir, data, {},
       listed, "", 0,
       {R"({"offset":0,"size":1,"path":"COUNT","type":"TINY","value":2,"shown":"2"})",
        R"({"offset":1,"path":"ENTRY[0]","type":"RECORD"})",
        R"({"offset":1,"size":1,"path":"ENTRY[0].OFF","type":"TINY","value":6,"shown":"6"})",
        R"({"offset":6,"size":4,"path":"ENTRY[0].NAME","type":"ASCIIZ","text":"one"})",
        R"({"offset":1,"path":"ENTRY[0]","type":"END","size":1})",
        R"({"offset":2,"path":"ENTRY[1]","type":"RECORD"})",
        R"({"offset":2,"size":1,"path":"ENTRY[1].OFF","type":"TINY","value":10,"shown":"10"})",
        R"({"offset":10,"size":4,"path":"ENTRY[1].NAME","type":"ASCIIZ","text":"two"})",
        R"({"offset":2,"path":"ENTRY[1]","type":"END","size":1})",
        R"({"offset":3,"size":1,"path":"AFTER","type":"TINY","value":42,"shown":"42"})"}},
      {"a visit made from S on is listed, past L too; one before S is not",
       dir, data, {"S2", "L2"},
       "\n" + Head() + At(6, 1, "(AT)") + Line(1, "NAME", "\"one\"") + "\n" +
           At(2, 1, "(back)") + Line(0, "ENTRY(01)", "") + "\n" +
           Line(1, "OFF", "10") + "\n" + At(10, 1, "(AT)") +
           Line(1, "NAME", "\"two\"") + "\n" + At(3, 1, "(back)") +
           Line(0, "AFTER", "42") + "\n",
       "", 0, {}},
      {"a visit made before S is not listed, one made at S is", dir, data,
       {"S3"},
       "\n" + Head() + At(10, 1, "(AT)") + Line(1, "NAME", "\"two\"") + "\n" +
           At(3, 1, "(back)") + Line(0, "AFTER", "42") + "\n\n",
       "", 0, {}},
      {"backward and nested, a SEEK inside a visit",
       Src({"ASCII A 2", "TINY P", "AT 0", "TINY X", "AT P", "SEEK 4",
            "TINY Y", "END", "END", "TINY Z", "EXIT"}),
       B("ab\x03\x07\x08"), {},
       X + Line(0, "A(00)", "\"ab\"") + "\n" + Line(0, "P", "3") + "\n" +
           At(0, 0, "(AT)") + Line(0, "X", "97") + "\n" + At(3, 0, "(AT)") +
           Off(4) + Line(0, "Y", "8") + "\n" + At(1, 0, "(back)") +
           At(3, 0, "(back)") + Line(0, "Z", "7") + "\n\n",
       "", 0, {}},
      {"repeated with a count: the same target again is an error",
       Src({"AT 1 2", "TINY A", "END"}), B("xyz"), {},
       Head() + At(1, 0, "(AT)") + Line(0, "A", "121") + "\n" +
           At(0, 0, "(back)") + "\n",
       Error("0", "AT visits offset 0x1 again"), 3, {}},
      {"a pass that only visits is caught, not listed for ever",
       Src({"AT 0", "TINY A", "END"}), B("x"), {},
       Head() + At(0, 0, "(AT)") + Line(0, "A", "120") + "\n" +
           At(0, 0, "(back)") + "\n",
       Error("0", "AT visits offset 0x0 again"), 3, {}},
      {"an expression gives the target; a size of a text by expression",
       Src({"(ORDER) LSB", "TINY P", "AT (P + 1)", "TINY A", "END",
            "UTF8 U (P - 2)", "TINY Q", "WHILE (Q == 0x62)", "ORDER MSB",
            "SHORT S", "EXIT"}),
       B("\x03" "ab\x07\x05\x00\x01"), {},
       X + Line(0, "P", "3") + "\n" + At(4, 0, "(AT)") + Line(0, "A", "5") +
           "\n" + At(1, 0, "(back)") + Line(0, "U", "\"a\"") + "\n" +
           Line(0, "Q", "98") + "\n" + Line(0, "S", "1797") + "\n\n",
       "", 0, {}},
      {"beyond the end of the file", Src({"TINY T", "AT 9", "TINY A", "END"}),
       B("\x01\x02"), {}, X + Line(0, "T", "1") + "\n\n",
       Error("1", "AT beyond the end of the file"), 3, {}},
      {"NEXT in a visit ends the instance of the RECORD around the AT",
       Src({"RECORD R 2", "TINY V", "AT 3", "NEXT", "END", "TINY W", "END",
            "EXIT"}),
       B("\x01\x02\x03\x04"), {},
       X + Line(0, "R(00)", "") + "\n" + Line(1, "V", "1") + "\n" +
           At(3, 1, "(AT)") + At(1, 1, "(back)") + Line(0, "R(01)", "") +
           "\n" + Line(1, "V", "2") + "\n" + At(3, 1, "(AT)") +
           At(2, 1, "(back)") + "\n",
       "", 0, {}},
  };
}

std::vector<Case> AllCases() {
  std::vector<Case> all;
  // Rows are numbered in this order, and RowTestName adds that number to each test's name, which
  // keeps names unique where two row names turn into the same text.
  for (auto group : {BitsCases, CodeAndTextNumberCases, NamesCases,
                     VarNumberCases, UtfCases, OrderCases, AtCases})
    for (auto& c : group()) all.push_back(c);
  return all;
}

// The page line of a page's model: "#first,start,stop,covered,uncovered,
// more", then ",outside" where a visit's values lie outside its bytes.
std::string PageLine(const std::string& page) {
  // The model follows this attribute in the page. If it or the line is not found, the result is
  // empty and the caller's count of commas fails.
  const std::string open = "id=\"model\">";
  size_t from = page.find(open);
  if (from == std::string::npos) return "";
  std::string model = page.substr(from + open.size());
  // Looking for the line break together with # finds only a line that starts with #, not a #
  // inside a listed value.
  from = model.find("\n#");
  if (from == std::string::npos) return "";
  // from is at the line break before the #, so the length leaves out that break and the next one:
  // in "x\n#1,2\n" from is 1 and the next break 6, which gives the four characters "#1,2".
  return model.substr(from + 1, model.find('\n', from + 1) - from - 1);
}

// The same rows serve two tests, so a failure tells whether the text or the JSON and view are
// wrong.
class Modern : public ::testing::TestWithParam<Case> {};

TEST_P(Modern, TextListing) { ExpectTextListing(GetParam()); }

// Without Node this test is reported as skipped, but only after the row's JSON has been checked.
TEST_P(Modern, JsonAndTheViewsModel) { ExpectJsonAndView(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Table, Modern, ::testing::ValuesIn(AllCases()),
                         RowTestName<Case>);

// The view counts a visit's values that lie outside its bytes.
TEST(ModernView, VisitsOutsideThePageAreCounted) {
  compiler::Outcome compiled =
      compiler::Compile("SAMPLE.RUL", Src({"ULONG P", "AT P", "TINY A", "END",
                                           "TINY B", "EXIT"}));
  ASSERT_EQ(compiled.status, 0);
  // P is 0x300000, read least significant byte first, and the x's reach past that offset, so the
  // visit has a byte to read. L16 keeps the listing itself to the first 16 bytes, which puts the
  // value of A far outside the page's bytes.
  std::string data = B("\x00\x00\x30\x00\x05") + std::string(0x300000, 'x');
  MemoryListing page = ListInMemory(compiled.rules, data, {"L16"}, SINK_HTML);
  std::string line = PageLine(page.listing);
  // The six numbers that each page line has are parted by five commas; a sixth comma means that
  // the count of outside values was added.
  EXPECT_EQ(std::count(line.begin(), line.end(), ','), 6) << line;
  // The last member must be exactly 1: A is the only value read outside, while P and B lie at
  // offsets 0 and 4.
  EXPECT_EQ(line.substr(line.rfind(',')), ",1") << line;
  MemoryListing near = ListInMemory(compiled.rules, B("\x05\0\0\0\x07"), {},
                                    SINK_HTML);
  line = PageLine(near.listing);
  // Five commas mean that the line ends with its sixth number and has no count of outside values.
  EXPECT_EQ(std::count(line.begin(), line.end(), ','), 5) << line;
}

// AT needs a file that can be read again: on a pipe the first AT reached
// ends the listing, after what was listed before it.
TEST(ModernPrograms, AtOnAPipe) {
  // T moves the position to 1, so the error must name offset 0x1. The -q leaves standard error
  // with nothing but the error, which can then be compared whole, without AfterPreamble.
  RunResult r = ListFromAPipe("TINY T\nAT 0\nTINY A\nEND\n", "\x05xyz", {"-q"});
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 3);
  std::string head = ".FILE:    /dev/fd/3\n.ORDER:   LSB\n";
  // T was listed before the AT was reached and must stay in the output; there is no "(AT)" line,
  // since the visit never starts.
  EXPECT_EQ(r.out, head + Off(0) + Line(0, "T", "5") + "\n\n");
  EXPECT_EQ(r.err, "\nERROR(offset 0x1): AT needs a file that can be read again\n");
}

}  // namespace
}  // namespace vexlor::test
