// End-to-end tables of vexlfi: each row is a compiled rule file, the bytes of
// the binary file "data.bin", the parameters, and the exact standard output,
// standard error (after the banner and notice) and exit code.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "interpreter/listing.h"
#include "interpreter/tests/e2e_support.h"
#include "interpreter/tests/json_compare.h"
#include "tests/support/run_program.h"
#include "tests/support/twin_runs.h"

namespace vexlor::test {
namespace {

// One row drives up to three parameterized tests below: the real program, the in-memory entry
// point, and that entry point's JSON output. They share the same expectations, so a changed row
// has to hold for every test that takes it. The row is plain data and owns its strings, so byte
// strings with embedded zeros survive copying.
struct Case {
  // Becomes the last part of the test's name, so it must be unique across all groups and use
  // letters, digits and underscores, as GoogleTest requires.
  std::string name;
  std::string rules;              // standard input
  std::string data;               // written to data.bin
  // The binary file's name comes first, then the L, S and W parameters. An empty list stands for a
  // call with no argument at all.
  std::vector<std::string> args;  // after the program name
  std::string out;
  std::string err;  // after the preamble; "" for none
  // The rows use 0 for a normal end, 1 for the usage text and 3 for a message built by Error().
  // The JSON test branches on 3 and then takes err apart, so a row with code 3 needs an err in
  // that form.
  int code;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in failure
// messages instead of a dump of the object's bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const std::vector<std::string> kDefault = {"data.bin"};
// Spelled out: ".FILE:    data.bin", ".ORDER:   LSB", an empty line, then ".OFFSET:  0x00000000"
// and a line break. Line() starts with a break of its own, which gives the empty line before the
// first label. The constants below that use X must stay after it, because namespace-scope objects
// of one source file are initialized from top to bottom.
const std::string X = Head() + Off(0);  // how every listing from 0 starts

// The offset is hexadecimal text without leading zeros, such as "10000" for byte 65536. The text
// before it, from the line break through "0x", is 16 characters long. The JSON test cuts the
// offset out at that position, so the two must change together.
std::string Error(const std::string& offset, const std::string& message) {
  return "\nERROR(offset 0x" + offset + "): " + message + "\n";
}

// The compiled form of: (ORDER) LSB, TINY COUNT, RECORD ITEM COUNT,
// SHORT VALUE, END.
const std::string kCountItem = Rules({"-1 SAMPLE.RUL 0 3 0", "2 COUNT 0 1 0 1",
                                      "0 ITEM 1 0 -1 0", "3 VALUE 0 1 0 -1",
                                      "0 0 0 0 0", "0 0 0 0 0", "0 0 0 0 0"});
// No byte here is zero, so the plain literal keeps its full length. Data with a zero byte needs
// the std::string constructor that takes a length, as other rows do, or it would end at the first
// zero.
const std::string kCountItemData = "\x02\x34\x12\x78\x56";
// COUNT is 2, so two ITEMs follow: 34 12 is 0x1234 = 4660 and 78 56 is 0x5678 = 22136, low byte
// first. A field that reaches its count ends with a line break of its own, and the listing adds
// one more at its end, hence the two breaks after the last value.
const std::string kCountItemOut =
    X + Line(0, "COUNT", "2") + "\n" + Line(0, "ITEM(00)", "") + "\n" +
    Line(1, "VALUE", "4660") + "\n" + Line(0, "ITEM(01)", "") + "\n" +
    Line(1, "VALUE", "22136") + "\n\n";

// XTINY A, unlimited, over 01 02 03 04: the parameter cases.
const std::string kHex = Rules({"-1 T 0 1 0", "5 A 0 -1 0 0", "0 0 0 0 0"});
const std::string kHexData = "\x01\x02\x03\x04";
// A has no count to reach, so the end of the data stops it and no break of its own is written.
// That leaves the single line break that ends the listing, unlike kCountItemOut with its two.
const std::string kHexAll = X + Line(0, "A(00)", "0x01") +
                            Line(0, "A(01)", "0x02") + Line(0, "A(02)", "0x03") +
                            Line(0, "A(03)", "0x04") + "\n";
// Expected for a length of 2, however the number is written. A field stopped by the length limit
// ends like one stopped by the end of the file, with a single line break.
const std::string kHexTwo =
    X + Line(0, "A(00)", "0x01") + Line(0, "A(01)", "0x02") + "\n";

std::vector<Case> WorkedExamples() {
  return {
      {"count_item_value", kCountItem, kCountItemData, kDefault, kCountItemOut,
       "", 0},
      {"name_omit0_merges_text",
       Rules({"-1 T 0 1 0", "1 NAME 8 8 0 0", "0 0 0 0 0"}),
       std::string("Hi\0\0Yo!\n", 8), kDefault,
       X + Line(0, "NAME(00)", "\"Hi\"") + Off(4, 0, false) +
           Line(0, "NAME(04)", "\"Yo!\"") + Line(0, "NAME(07)", "10") + "\n\n",
       "", 0},
  };
}

// kHexData has four bytes, so S3 is the last start that lists something; S4 and beyond give an
// empty output and exit code 0, without even a line break. Refused parameters give a lone line
// break on standard output and an error at offset 0. The rows also fix the order of checks: the
// file is opened before parameters are examined, and the first bad parameter is the one reported.
std::vector<Case> CommandLine() {
  const std::string usage =
      "Usage:  vexlfi  <binary file>  [L<length>]  [S<start>]  [W<width>]\n";
  // Puts one parameter after the usual file name; rows with several parameters, or another file,
  // write their list out.
  auto with = [](std::string p) { return std::vector<std::string>{"data.bin", p}; };
  // In start_and_length_range the bytes equal their offsets. Start 10 with length 5 covers offsets
  // 10 to 14: the SHORTs at 10, 12 and 14 read 0x0B0A = 2826, 0x0D0C = 3340 and 0x0F0E = 3854. The
  // last one begins inside the range and is listed whole although it ends beyond it. Instance
  // numbers count from the start of the file, so the first label is A(05).
  return {
      {"no_argument_usage", kHex, kHexData, {}, "", usage, 1},
      {"five_arguments_usage", kHex, kHexData,
       {"data.bin", "L1", "S1", "W1", "L2"}, "", usage, 1},
      // The binary file is the rules' own input: refused, not listed as
      // the rules.
      {"binary_file_is_standard_input", kHex, kHexData, {"/dev/stdin"}, "\n",
       Error("0", "Cannot list /dev/stdin: it is standard input, where the rules "
                  "are read from"), 3},
      {"length_hex", kHex, kHexData, with("L0x2"), kHexTwo, "", 0},
      {"length_decimal_lower_case", kHex, kHexData, with("l2"), kHexTwo, "", 0},
      {"length_beyond_file", kHex, kHexData, with("L100"), kHexAll, "", 0},
      {"length_zero", kHex, kHexData, with("L0"), "\n",
       Error("0", "Invalid length parameter"), 3},
      {"start_trailing_x", kHex, kHexData, with("S12x"), "\n",
       Error("0", "Invalid start parameter"), 3},
      // Every unsigned 32-bit start and length, in decimal or hexadecimal.
      {"start_4294967295_beyond_the_file", kHex, kHexData, with("S4294967295"),
       "", "", 0},
      {"start_hex_above_31_bits_beyond_the_file", kHex, kHexData,
       with("S0xFFFFFFF8"), "", "", 0},
      {"start_above_32_bits", kHex, kHexData, with("S4294967296"), "\n",
       Error("0", "Invalid start parameter"), 3},
      {"length_0xFFFFFFFF_no_limit", kHex, kHexData, with("L0xFFFFFFFF"),
       kHexAll, "", 0},
      {"length_2147483648", kHex, kHexData, {"data.bin", "S1", "L2147483648"},
       Head() + Off(1) + Line(0, "A(01)", "0x02") + Line(0, "A(02)", "0x03") +
           Line(0, "A(03)", "0x04") + "\n",
       "", 0},
      {"length_above_32_bits", kHex, kHexData, with("L0x100000000"), "\n",
       Error("0", "Invalid length parameter"), 3},
      {"start_at_last_byte", kHex, kHexData, with("S3"),
       Head() + Off(3) + Line(0, "A(03)", "0x04") + "\n", "", 0},
      {"start_at_size_lists_nothing", kHex, kHexData, with("S4"), "", "", 0},
      {"start_negative_lists_nothing", kHex, kHexData, with("S-1"), "", "", 0},
      {"last_value_counts", kHex, kHexData, {"data.bin", "S2", "S0"}, kHexAll,
       "", 0},
      {"width_zero", kHex, kHexData, with("W0"), "\n",
       Error("0", "Invalid width parameter"), 3},
      {"width_not_a_number", kHex, kHexData, with("Wide"), "\n",
       Error("0", "Invalid width parameter"), 3},
      {"width_1024", kHex, kHexData, with("W1024"), kHexAll, "", 0},
      {"width_1025", kHex, kHexData, with("W1025"), "\n",
       Error("0", "Width cannot be greater than 1024"), 3},
      {"width_negative", kHex, kHexData, with("W-1"), "\n",
       Error("0", "Width cannot be greater than 1024"), 3},
      {"unknown_letter", kHex, kHexData, with("Q5"), "\n",
       Error("0", "Unrecognizable parameter:  Q5"), 3},
      {"first_bad_parameter_wins", kHex, kHexData, {"data.bin", "W0", "Q5"},
       "\n", Error("0", "Invalid width parameter"), 3},
      {"file_checked_before_parameters", kHex, kHexData, {"missing.bin", "Q5"},
       "\n", Error("0", "Cannot open missing.bin: No such file or directory"),
       3},
      {"directory", kHex, kHexData, {"."}, "\n",
       Error("0", "Cannot open .: Is a directory"), 3},
      {"start_and_length_range",
       Rules({"-1 T 0 1 0", "3 A 0 -1 0 0", "0 0 0 0 0"}),
       std::string("\0\1\2\3\4\5\6\7\10\11\12\13\14\15\16\17\20\21\22\23", 20),
       {"data.bin", "L5", "S10"},
       Head() + Off(10) + Line(0, "A(05)", "2826") + Line(0, "A(06)", "3340") +
           Line(0, "A(07)", "3854") + "\n",
       "", 0},
  };
}

// The second row would fail twice over with a file that has bytes: "garbage" is no rule file and
// L0 is an invalid length. With an empty file both go unnoticed, and the run ends with exit code 0
// and no output.
std::vector<Case> EmptyFile() {
  // Nothing to list whatever the range says; the rules are not even read.
  return {
      {"empty_file", kHex, "", kDefault, "", "", 0},
      {"empty_file_with_start_and_length", "garbage", "",
       {"data.bin", "S1", "L0"}, "", "", 0},
  };
}

// Builds a valid rule file with the given number of one-byte rules, each leading to the next and
// the last back to rule 0. ManyRules(2) gives the header, "2 R0 0 1 0 1", "2 R1 0 1 0 0" and two
// WHILE lines. With one byte of data just R0 is listed, so the expected text stays short even at
// 300 rules. Its lines end in LF alone, while Rules() writes CR LF, so both endings are read.
std::string ManyRules(int count) {
  std::string text = "-1 T 0 " + std::to_string(count) + " 0\n";
  for (int i = 0; i < count; ++i)
    text += "2 R" + std::to_string(i) + " 0 1 0 " +
            std::to_string(i + 1 == count ? 0 : i + 1) + "\n";
  // The WHILE lines form a block of their own after the last rule, one per rule; too few of them
  // is a reading error, as while_lines_missing shows.
  for (int i = 0; i < count; ++i) text += "0 0 0 0 0\n";
  return text;
}

// Follows the error line on standard error, and the JSON test expects the same text, less its
// final line break, as the end line's note. It must therefore stay a single piece that ends in
// exactly one line break.
const std::string kRuleSourceHint =
    "Standard input holds a rule source: compile it with vexl4gl first "
    "(vexl4gl rules.rul > rules.cmp), or list with vexlor (vexlor rules.rul data.bin)\n";

// Rows where two things are wrong fix the order of the header checks: version 2 with 5000 rules
// reports the version, and 301 rules with byte order 5 reports the count. Limits are tested from
// both sides, such as 300 and 301 rules. The byte_order_host row expects LSB, so it holds on a
// little-endian machine, where 01 02 reads as 0x0201 = 513.
std::vector<Case> RuleFile() {
  const std::string one = "\x07";
  const std::string listed = X + Line(0, "A", "7") + "\n\n";
  // The longest label and the longest rule file name that are accepted. The rows add one character
  // to each to reach the first refused length, 18 and 144.
  const std::string label17(17, 'L'), name143(143, 'n');
  return {
      {"empty_input", "", one, kDefault, "\n",
       Error("0", "Error reading rule information"), 3},
      {"binary_garbage", std::string("\0\xff\x13garbage\x80", 12), one,
       kDefault, "\n", Error("0", "Error reading rule information"), 3},
      {"marker_missing", "1 T 0 1 0\n", one, kDefault, "\n",
       Error("0", "Error reading rule information"), 3},
      // A rule source in place of its compiled rules gets a hint; text that
      // does not start as a rule source does not.
      {"rule_source_given", "(ORDER) LSB\nTINY COUNT\n", one, kDefault, "\n",
       Error("0", "Error reading rule information") + kRuleSourceHint, 3},
      {"rule_source_with_comment_first", "\r\n# items\r\nTINY A\r\n", one,
       kDefault, "\n", Error("0", "Error reading rule information") + kRuleSourceHint, 3},
      {"text_that_is_no_rule_source", "hello\n", one, kDefault, "\n",
       Error("0", "Error reading rule information"), 3},
      {"header_short", "-1 T 0 1\n", one, kDefault, "\n",
       Error("0", "Error reading rule information"), 3},
      {"version_before_count", "-1 T 2 5000 0\n", one, kDefault, "\n",
       Error("0", "Version mismatch"), 3},
      {"rule_count_301", ManyRules(301), one, kDefault, "\n",
       Error("0", "Too many rules"), 3},
      {"rule_count_300", ManyRules(300), one, kDefault,
       X + Line(0, "R0", "7") + "\n\n", "", 0},
      {"rule_count_0", "-1 T 0 0 0\n", one, kDefault, "\n",
       Error("0", "Error reading rule information"), 3},
      {"byte_order_5", "-1 T 0 1 5\n2 A 0 1 0 0\n0 0 0 0 0\n", one, kDefault,
       "\n", Error("0", "Error reading rule information"), 3},
      {"too_many_rules_before_byte_order_5", "-1 T 0 301 5\n", one, kDefault,
       "\n", Error("0", "Too many rules"), 3},
      {"byte_order_host", "-1 T 0 1 -1\n3 A 0 1 0 0\n0 0 0 0 0\n", "\x01\x02",
       kDefault, X + Line(0, "A", "0513") + "\n\n", "", 0},
      {"rule_line_short", "-1 T 0 1 0\n2 A 0 1 0\n", one, kDefault, "\n",
       Error("0", "Error reading rule(s)"), 3},
      {"rule_number_overflow", "-1 T 0 1 0\n2 A 0 99999999999 0 0\n0 0 0 0 0\n",
       one, kDefault, "\n", Error("0", "Error reading rule(s)"), 3},
      {"rule_number_not_decimal", "-1 T 0 1 0\n2 A 0 1x 0 0\n0 0 0 0 0\n", one,
       kDefault, "\n", Error("0", "Error reading rule(s)"), 3},
      {"while_lines_missing", "-1 T 0 1 0\n2 A 0 1 0 0\n", one, kDefault, "\n",
       Error("0", "Error reading WHILE(s)"), 3},
      {"while_line_short", "-1 T 0 1 0\n2 A 0 1 0 0\n0 0 0 0\n", one, kDefault,
       "\n", Error("0", "Error reading WHILE(s)"), 3},
      {"label_17_characters",
       "-1 T 0 1 0\n2 " + label17 + " 0 1 0 0\n0 0 0 0 0\n", one, kDefault,
       X + Line(0, label17, "7") + "\n\n", "", 0},
      {"label_18_characters",
       "-1 T 0 1 0\n2 " + label17 + "M 0 1 0 0\n0 0 0 0 0\n", one, kDefault,
       "\n", Error("0", "Error reading rule(s)"), 3},
      {"name_143_characters",
       "-1 " + name143 + " 0 1 0\n2 A 0 1 0 0\n0 0 0 0 0\n", one, kDefault,
       listed, "", 0},
      {"name_144_characters",
       "-1 " + name143 + "n 0 1 0\n2 A 0 1 0 0\n0 0 0 0 0\n", one, kDefault,
       "\n", Error("0", "Error reading rule information"), 3},
      {"one_token_per_line",
       "-1\nT\n0\n1\n0\n2\nA\n0\n1\n0\n0\n0\n0\n0\n0\n0\n", one, kDefault,
       listed, "", 0},
      {"all_on_one_line", "-1 T 0 1 0 2 A 0 1 0 0 0 0 0 0 0", one, kDefault,
       listed, "", 0},
      {"text_after_last_while_ignored",
       "-1 T 0 1 0\n2 A 0 1 0 0\n0 0 0 0 0\nanything \xff at all", one,
       kDefault, listed, "", 0},
  };
}

// Covers how control moves from rule to rule: blocks, repeats, WHILE conditions and the control
// rules. In the first row B's block size of 3 stops T after three of its five instances, yet the
// rule after T still runs and ends the listing with seven of the ten bytes unread.
std::vector<Case> Walk() {
  // The escapes are octal, so \10, \11 and \12 are the bytes 8, 9 and 10.
  const std::string bytes1to10 = "\1\2\3\4\5\6\7\10\11\12";
  // In count_reference_reevaluated_per_instance, R's count is the latest N. N = 3 lets a second
  // instance follow, whose N = 1 then ends R after two. On the next pass the count is 1, so the
  // label is a bare "R"; it reads N = 5, which asks for more instances, and R(01) is written
  // before the data turns out to be used up. A RECORD label needs no byte, which is why a label
  // can stand last in a listing.
  return {
      {"block_size_stops_count_control_still_runs",
       Rules({"-1 T 0 3 0", "0 B 0 1 3 0", "2 T 0 5 0 2", "18 . 0 1 0 -1",
              "0 0 0 0 0", "0 0 0 0 0", "0 0 0 0 0"}),
       bytes1to10, kDefault,
       X + Line(0, "B", "") + "\n" + Line(1, "T(00)", "1") +
           Line(1, "T(01)", "2") + Line(1, "T(02)", "3") + "\n\n",
       "", 0},
      {"repeat_to_exact_end",
       Rules({"-1 T 0 2 0", "0 .. 0 -1 -1 0", "2 V 0 1 0 -1", "0 0 0 0 0",
              "0 0 0 0 0"}),
       "\1\2\3", kDefault,
       X + Line(0, "V", "1") + "\n" + Line(0, "V", "2") + "\n" +
           Line(0, "V", "3") + "\n\n",
       "", 0},
      {"repeat_field_cut_short",
       Rules({"-1 T 0 2 0", "0 .. 0 -1 -1 0", "3 V 0 1 0 -1", "0 0 0 0 0",
              "0 0 0 0 0"}),
       std::string("\1\0\2", 3), kDefault, X + Line(0, "V", "0001") + "\n\n",
       Error("2", "Unexpected EOF on read"), 3},
      {"block_size_leftover_not_skipped",
       Rules({"-1 T 0 3 0", "0 R 0 2 10 0", "4 A 0 1 0 2", "3 B 0 1 0 -1",
              "0 0 0 0 0", "0 0 0 0 0", "0 0 0 0 0"}),
       std::string("\1\0\0\0\2\0\3\0\0\0\4\0", 12), kDefault,
       X + Line(0, "R(00)", "") + "\n" + Line(1, "A", "000001") + "\n" +
           Line(1, "B", "0002") + "\n" + Line(0, "R(01)", "") + "\n" +
           Line(1, "A", "000003") + "\n" + Line(1, "B", "0004") + "\n" +
           Line(0, "R(00)", "") + "\n\n",
       "", 0},
      {"repeat_while_member_nonzero_then_skipped",
       Rules({"-1 T 0 3 0", "0 .. 0 -1 -1 2", "2 X 0 1 0 -1", "2 Y 0 1 0 0",
              "2 1 0 1 0", "0 0 0 0 0", "0 0 0 0 0"}),
       std::string("\5\3\0\7\10", 5), kDefault,
       X + Line(0, "X", "5") + "\n" + Line(0, "X", "3") + "\n" +
           Line(0, "X", "0") + "\n" + Line(0, "Y", "7") + "\n" +
           Line(0, "Y", "8") + "\n\n",
       "", 0},
      {"next_skips_rest_of_instance",
       Rules({"-1 T 0 4 0", "0 .. 0 -1 -1 0", "2 A 0 1 0 2", "17 . 0 1 0 3",
              "2 B 0 1 0 -1", "0 0 0 0 0", "0 0 0 0 0", "1 1 0 1 1",
              "0 0 0 0 0"}),
       "\1\2\3\1", kDefault,
       X + Line(0, "A", "1") + "\n" + Line(0, "A", "2") + "\n" +
           Line(0, "B", "3") + "\n" + Line(0, "A", "1") + "\n\n",
       "", 0},
      {"break_ends_block_conditional_break_does_nothing",
       Rules({"-1 T 0 5 0", "0 .. 0 -1 -1 4", "2 A 0 1 0 2", "19 . 0 1 0 3",
              "2 B 0 1 0 -1", "2 C 0 1 0 0", "0 0 0 0 0", "0 0 0 0 0",
              "1 1 0 1 1", "0 0 0 0 0", "0 0 0 0 0"}),
       "\2\3\1\11", kDefault,
       X + Line(0, "A", "2") + "\n" + Line(0, "B", "3") + "\n" +
           Line(0, "A", "1") + "\n" + Line(0, "C", "9") + "\n\n",
       "", 0},
      {"rescind_ends_begin_and_repeat",
       Rules({"-1 T 0 6 0", "0 .. 0 -1 -1 5", "0 .. 0 1 -1 4", "2 A 0 1 0 3",
              "20 . 0 1 0 -1", "2 B 0 1 0 -1", "2 C 0 1 0 0", "0 0 0 0 0",
              "0 0 0 0 0", "0 0 0 0 0", "1 1 0 2 1", "0 0 0 0 0",
              "0 0 0 0 0"}),
       "\2\7\1\11", kDefault,
       X + Line(0, "A", "2") + "\n" + Line(0, "B", "7") + "\n" +
           Line(0, "A", "1") + "\n" + Line(0, "C", "9") + "\n\n",
       "", 0},
      {"return_starts_again_at_rule_0",
       Rules({"-1 T 0 3 0", "2 A 0 1 0 1", "16 . 0 1 0 2", "2 B 0 1 0 0",
              "0 0 0 0 0", "1 1 0 0 1", "0 0 0 0 0"}),
       "\1\2\3\4", kDefault,
       X + Line(0, "A", "1") + "\n" + Line(0, "A", "2") + "\n" +
           Line(0, "B", "3") + "\n" + Line(0, "A", "4") + "\n\n",
       "", 0},
      {"no_rule_matches_on_second_pass",
       Rules({"-1 T 0 1 0", "2 A 0 1 0 0", "3 0 0 1 2"}), "\1", kDefault, "\n",
       Error("0", "No rule(s) match"), 3},
      {"undefine_makes_count_unlimited",
       Rules({"-1 T 0 3 0", "2 N 0 1 0 1", "15 . 0 1 0 2", "2 V 1 0 0 0",
              "0 0 0 0 0", "0 0 0 0 0", "0 0 0 0 0"}),
       "\2\5\6\7", kDefault,
       X + Line(0, "N", "2") + "\n" + Line(0, "V(00)", "5") +
           Line(0, "V(01)", "6") + Line(0, "V(02)", "7") + "\n",
       "", 0},
      {"count_reference_reevaluated_per_instance",
       Rules({"-1 T 0 2 0", "0 R 1 1 -1 0", "2 N 0 1 0 -1", "0 0 0 0 0",
              "0 0 0 0 0"}),
       "\3\1\5", kDefault,
       X + Line(0, "R(00)", "") + "\n" + Line(1, "N", "3") + "\n" +
           Line(0, "R(01)", "") + "\n" + Line(1, "N", "1") + "\n" +
           Line(0, "R", "") + "\n" + Line(1, "N", "5") + "\n" +
           Line(0, "R(01)", "") + "\n\n",
       // The end of the file cuts R's count of 5 short after one instance.
       "Note: the file ends after 1 of 5 instances of R\n", 0},
      {"offset_reference_in_while",
       Rules({"-1 T 0 1 0", "2 A 0 -1 0 0", "5 1 0 -1 2"}), "\1\2\3", kDefault,
       X + Line(0, "A(00)", "1") + Line(0, "A(01)", "2") + "\n\n",
       Error("2", "No rule(s) match"), 3},
      {"undefine_offset_does_nothing",
       Rules({"-1 T 0 2 0", "15 . 0 1 -1 1", "2 A 0 1 0 0", "0 0 0 0 0",
              "0 0 0 0 0"}),
       "\1", kDefault, X + Line(0, "A", "1") + "\n\n", "", 0},
  };
}

// Covers how bytes become numbers, as listed values and as counts. F4 FF is 0xFFF4, listed as
// -0012 with at least four digits. A float used as a count loses its fraction, so 3.99 gives three
// instances; 3e+10 and infinity cannot become a count and fail at the offset after the float. In
// the last row 65537 bytes hold 16384 four-byte fields and one spare byte, so the error comes at
// 65536, written 10000 in hexadecimal.
std::vector<Case> Values() {
  return {
      {"short_msb_first", Rules({"-1 T 0 1 1", "3 A 0 1 0 0", "0 0 0 0 0"}),
       "\x12\x34", kDefault, Head("MSB") + Off(0) + Line(0, "A", "4660") + "\n\n",
       "", 0},
      {"xlong_same_order_not_reversed",
       Rules({"-1 T 0 1 0", "7 A 0 1 0 0", "0 0 0 0 0"}), "\x78\x56\x34\x12",
       kDefault, X + Line(0, "A", "0x12345678") + "\n\n", "", 0},
      {"negative_numbers",
       Rules({"-1 T 0 3 0", "2 A 0 1 0 1", "3 B 0 1 0 2", "4 C 0 1 0 0",
              "0 0 0 0 0", "0 0 0 0 0", "0 0 0 0 0"}),
       std::string("\xff\xf4\xff\x00\x00\x00\x80", 7), kDefault,
       X + Line(0, "A", "-1") + "\n" + Line(0, "B", "-0012") + "\n" +
           Line(0, "C", "-2147483648") + "\n\n",
       "", 0},
      {"dfloat_msb_reversed_whole",
       Rules({"-1 T 0 1 1", "10 D 0 1 0 0", "0 0 0 0 0"}),
       std::string("\x3f\xf8\0\0\0\0\0\0", 8), kDefault,
       Head("MSB") + Off(0) + Line(0, "D", "1.5E+000") + "\n\n", "", 0},
      {"sfloat_nearest_tenth",
       Rules({"-1 T 0 1 0", "9 F 0 1 0 0", "0 0 0 0 0"}), "\xcd\xcc\xcc\x3d",
       kDefault, X + Line(0, "F", "1.0e-001") + "\n\n", "", 0},
      {"tiny_0x80_in_while_is_minus_128",
       Rules({"-1 T 0 2 0", "2 N 0 1 0 1", "2 V 0 1 0 0", "0 0 0 0 0",
              "1 1 0 0 -128"}),
       "\x80\x05", kDefault,
       X + Line(0, "N", "-128") + "\n" + Line(0, "V", "5") + "\n\n", "", 0},
      {"sfloat_count_truncates",
       Rules({"-1 T 0 2 0", "9 F 0 1 0 1", "2 T 1 0 0 0", "0 0 0 0 0",
              "0 0 0 0 0"}),
       "\x29\x5c\x7f\x40\1\2\3", kDefault,
       X + Line(0, "F", "3.99e+000") + "\n" + Line(0, "T(00)", "1") +
           Line(0, "T(01)", "2") + Line(0, "T(02)", "3") + "\n\n",
       "", 0},
      {"sfloat_count_too_large",
       Rules({"-1 T 0 2 0", "9 F 0 1 0 1", "2 T 1 0 0 0", "0 0 0 0 0",
              "0 0 0 0 0"}),
       "\x76\x84\xdf\x50\1", kDefault,
       X + Line(0, "F", "3.000000e+010") + "\n\n",
       Error("4", "Floating point conversion failed for 3e+10"), 3},
      {"infinite_dfloat_count",
       Rules({"-1 T 0 2 0", "10 F 0 1 0 1", "2 T 1 0 0 0", "0 0 0 0 0",
              "0 0 0 0 0"}),
       std::string("\0\0\0\0\0\0\xf0\x7f\1", 9), kDefault,
       X + Line(0, "F", "INF") + "\n\n",
       Error("8", "Floating point conversion failed for inf"), 3},
      {"short_over_three_bytes",
       Rules({"-1 T 0 1 0", "3 A 0 -1 0 0", "0 0 0 0 0"}),
       std::string("\1\0\2", 3), kDefault, X + Line(0, "A(00)", "0001") + "\n",
       Error("2", "Unexpected EOF on read"), 3},
      {"short_over_four_bytes",
       Rules({"-1 T 0 1 0", "3 A 0 -1 0 0", "0 0 0 0 0"}),
       std::string("\1\0\2\0", 4), kDefault,
       X + Line(0, "A(00)", "0001") + Line(0, "A(01)", "0002") + "\n", "", 0},
      {"error_offset_shows_all_digits",
       Rules({"-1 T 0 1 0", "7 A 4 -1 0 0", "0 0 0 0 0"}),
       std::string(65537, '\0'), kDefault, "\n",
       Error("10000", "Unexpected EOF on read"), 3},
  };
}

std::string Nested(int levels) {
  // RECORDs L0 > L1 > ... each holding the next, the innermost a TINY V.
  std::string text = "-1 T 0 " + std::to_string(levels + 1) + " 0\n";
  // L0 leads back to rule 0 and the inner RECORDs carry -1, which ends the block around them.
  // Nested(2) gives "0 L0 0 1 -1 0", "0 L1 0 1 -1 -1" and then V.
  for (int i = 0; i < levels; ++i)
    text += "0 L" + std::to_string(i) + " 0 1 -1 " + (i == 0 ? "0" : "-1") +
            "\n";
  text += "2 V 0 1 0 -1\n";
  // Runs once more than the number of RECORDs, because V needs a WHILE line too.
  for (int i = 0; i <= levels; ++i) text += "0 0 0 0 0\n";
  return text;
}

std::vector<Case> Listing() {
  // The labels of the five RECORDs at indentation 0 to 4. The row uses them twice: once V has
  // taken the single byte, rule 0 starts over and the labels are written again before V finds no
  // data. At level 5 the label column ends at 3 * 5 + 30 = 45, past column 42, so the value
  // follows without padding.
  std::string labels;
  for (int i = 0; i < 5; ++i)
    labels += Line(i, "L" + std::to_string(i), "") + "\n";
  // Instance numbers have at least two digits and grow when needed: A(00), A(99), A(100). The
  // label column is still filled to 30, so the values stay aligned.
  std::string hundred;
  for (int i = 0; i <= 100; ++i) {
    char label[16];
    snprintf(label, sizeof label, "A(%02d)", i);
    hundred += Line(0, label, "0");
  }
  // In start_inside_third_field the start, 5, falls inside C, which covers bytes 4 and 5. C is
  // listed whole, so the header says offset 4: 04 05 is 0x0504 = 1284, and D is 0x0706 = 1798. In
  // the text row, bytes that cannot be shown in quotes are listed as signed numbers, so 0xE9
  // becomes -23, and each one ends the quoted run before it.
  return {
      {"nesting_level_5_value_follows_label", Nested(5), "\x07", kDefault,
       X + labels + Line(5, "V", "7") + "\n" + labels + "\n", "", 0},
      {"instance_numbers_to_100",
       Rules({"-1 T 0 1 0", "2 A 0 -1 0 0", "0 0 0 0 0"}),
       std::string(101, '\0'), kDefault, X + hundred + "\n", "", 0},
      {"width_10_splits_text",
       Rules({"-1 T 0 1 0", "1 S 0 25 0 0", "0 0 0 0 0"}),
       "ABCDEFGHIJKLMNOPQRSTUVWXY", {"data.bin", "W10"},
       X + Line(0, "S(00)", "\"ABCDEFGHIJ\"") +
           Line(0, "S(10)", "\"KLMNOPQRST\"") + Line(0, "S(20)", "\"UVWXY\"") +
           "\n\n",
       "", 0},
      {"text_breaks_at_control_and_high_bytes",
       Rules({"-1 T 0 1 0", "1 C 0 4 0 0", "0 0 0 0 0"}), "a\t\xe9z", kDefault,
       X + Line(0, "C(00)", "\"a\"") + Line(0, "C(01)", "9") +
           Line(0, "C(02)", "-23") + Line(0, "C(03)", "\"z\"") + "\n\n",
       "", 0},
      {"start_inside_third_field",
       Rules({"-1 T 0 4 0", "3 A 0 1 0 1", "3 B 0 1 0 2", "3 C 0 1 0 3",
              "3 D 0 1 0 0", "0 0 0 0 0", "0 0 0 0 0", "0 0 0 0 0",
              "0 0 0 0 0"}),
       std::string("\0\1\2\3\4\5\6\7", 8), {"data.bin", "S5"},
       // The line break before the header is B's, written after the last
       // discard.
       "\n" + Head() + Off(4) + Line(0, "C", "1284") + "\n" + Line(0, "D", "1798") +
           "\n\n",
       "", 0},
      {"omit_between_listed_rules",
       Rules({"-1 T 0 3 0", "2 A 0 1 0 1", "2 B 4 1 0 2", "2 C 0 1 0 0",
              "0 0 0 0 0", "0 0 0 0 0", "0 0 0 0 0"}),
       "\1\2\3", kDefault,
       X + Line(0, "A", "1") + "\n" + Off(2) + Line(0, "C", "3") + "\n\n", "",
       0},
      {"omit0_zero_dfloat_hidden",
       Rules({"-1 T 0 3 0", "2 A 0 1 0 1", "10 D 8 1 0 2", "2 C 0 1 0 0",
              "0 0 0 0 0", "0 0 0 0 0", "0 0 0 0 0"}),
       std::string("\1\0\0\0\0\0\0\0\0\3", 10), kDefault,
       X + Line(0, "A", "1") + "\n\n" + Off(9) + Line(0, "C", "3") + "\n\n",
       "", 0},
      {"omitted_block_indents_members",
       Rules({"-1 T 0 3 0", "2 A 0 1 0 1", "0 R 4 1 -1 0", "2 V 0 1 0 -1",
              "0 0 0 0 0", "0 0 0 0 0", "0 0 0 0 0"}),
       "\1\2", kDefault,
       X + Line(0, "A", "1") + "\n" + Line(1, "V", "2") + "\n\n", "", 0},
  };
}

// Starts far into a file, across many input buffers: what comes before the
// start is read, not listed, and what is listed is as if all of it had been
// listed and dropped.
std::vector<Case> StartFarIn() {
  std::string bytes;
  // The pattern repeats every 251 bytes, a prime, so bytes 256 or any larger power of two apart
  // differ. Data taken from the wrong input buffer therefore shows up as wrong values.
  for (int i = 0; i < 30000; ++i) bytes += static_cast<char>(i % 251);
  // B's count in the second row. The pattern would put 214 here, which a TINY reads as -42. This
  // must come before the expected texts are built, since the lambdas below read bytes by
  // reference.
  bytes[8999] = 5;
  // Goes through unsigned char so that a byte of 0x80 or more is not sign-extended, which would
  // fill the upper bits when sh combines two bytes.
  auto at = [&](int i) { return static_cast<unsigned char>(bytes[i]); };
  auto tiny = [&](int i) { return std::to_string(static_cast<int8_t>(at(i))); };
  // Rebuilds a SHORT as the listing shows it: low byte first, signed, at least four digits. At
  // 24998 the bytes are 149 and 150, so 0x9695 = 38549 becomes -26987.
  auto sh = [&](int i) {
    char text[16];
    snprintf(text, sizeof text, "%.04d",
             static_cast<int16_t>(at(i) | (at(i + 1) << 8)));
    return std::string(text);
  };
  // REPEAT of TINY A, SHORT B: the first field ending after 20001 is the A
  // at 20001; the line break before the header is B's, after the last drop.
  std::string repeat = "\n" + Head() + Off(20001);
  // An A and B pair takes 3 bytes and 20001 is 3 * 6667, so the start falls exactly on an A. The
  // last pair begins at 29997 and ends with the file, so no field is cut short.
  for (int i = 20001; i + 3 <= 30000; i += 3)
    repeat += Line(0, "A", tiny(i)) + "\n" + Line(0, "B", sh(i + 1)) + "\n";
  // RECORD R of 9000 TINY A, then B counted by A's last value (5): the
  // skipped instances leave A as its last instance read it.
  int last = at(8999);
  std::string counted = "\n" + Head() + Off(9000);
  // Five instances at offsets 9000 to 9004. The rule after B ends the listing there, so the
  // remaining 20995 bytes do not appear.
  for (int i = 0; i < last; ++i) {
    char label[16];
    snprintf(label, sizeof label, "B(%02d)", i);
    counted += Line(0, label, tiny(9000 + i));
  }
  // An unlimited SHORT started inside an instance: the one at 24998 ends
  // after 24999.
  std::string shorts = Head() + Off(24998);
  // The start 0x61A7 is 24999, the second byte of the SHORT at 24998, so that one is listed first,
  // as instance 24998 / 2 = 12499. Unlike the two texts above, this one has no line break before
  // the header: the unlimited field is still running at the start and has not ended a line.
  for (int i = 24998; i + 2 <= 30000; i += 2) {
    char label[16];
    snprintf(label, sizeof label, "V(%02d)", i / 2);
    shorts += Line(0, label, sh(i));
  }
  return {
      {"start_far_into_a_repeat",
       Rules({"-1 T 0 3 0", "0 .. 0 -1 -1 0", "2 A 0 1 0 2", "3 B 0 1 0 -1",
              "0 0 0 0 0", "0 0 0 0 0", "0 0 0 0 0"}),
       bytes, {"data.bin", "S20001"}, repeat + "\n", "", 0},
      {"start_after_a_counted_record",
       Rules({"-1 T 0 4 0", "0 R 0 1 -1 2", "2 A 0 9000 0 -1", "2 B 1 1 0 3",
              "18 . 0 1 0 0", "0 0 0 0 0", "0 0 0 0 0", "0 0 0 0 0",
              "0 0 0 0 0"}),
       bytes, {"data.bin", "S9000"}, counted + "\n\n", "", 0},
      {"start_far_into_a_field",
       Rules({"-1 T 0 1 0", "3 V 0 -1 0 0", "0 0 0 0 0"}), bytes,
       {"data.bin", "S0x61A7"}, shorts + "\n", "", 0},
  };
}

// Rule files the compiler never writes: each must end with a clear message
// (or list sensibly), never crash, loop or stall.
std::vector<Case> CraftedRules() {
  // In member_chain_leads_back_into_its_block, T's next rule is the block that holds it, so each
  // byte read goes one level deeper. Two bytes are listed and the third entry into the block is
  // refused at offset 2, far before the 100000 bytes run out. A repeat without members consumes
  // nothing and ends with an error instead of looping, while an empty block that runs once is
  // simply passed over.
  return {
      {"type_8", Rules({"-1 T 0 1 0", "8 A 0 1 0 0", "0 0 0 0 0"}), "\1",
       kDefault, "\n", Error("0", "(internal) Illegal rule type 8"), 3},
      {"type_21", Rules({"-1 T 0 1 0", "21 A 0 1 0 0", "0 0 0 0 0"}), "\1",
       kDefault, "\n", Error("0", "(internal) Illegal rule type 21"), 3},
      {"while_operator_7", Rules({"-1 T 0 1 0", "2 A 0 1 0 0", "7 0 0 0 0"}),
       "\1", kDefault, "\n", Error("0", "(internal) Illegal WHILE operator: 7"),
       3},
      {"count_reference_outside_table",
       Rules({"-1 T 0 1 0", "2 A 1 5 0 0", "0 0 0 0 0"}), "\1", kDefault, "\n",
       Error("0", "(internal) Invalid indirect index: 5"), 3},
      {"while_reference_outside_table",
       Rules({"-1 T 0 1 0", "2 A 0 1 0 0", "1 0 1 0 300"}), "\1", kDefault,
       "\n", Error("0", "(internal) Invalid indirect index: 300"), 3},
      {"undefine_outside_table",
       Rules({"-1 T 0 2 0", "15 . 0 1 7 1", "2 A 0 1 0 0", "0 0 0 0 0",
              "0 0 0 0 0"}),
       "\1", kDefault, "\n", Error("0", "(internal) Invalid indirect index: 7"),
       3},
      {"member_chain_leads_back_into_its_block",
       Rules({"-1 T 0 2 0", "0 .. 0 -1 -1 0", "2 T 0 1 0 0", "0 0 0 0 0",
              "0 0 0 0 0"}),
       std::string(100000, '\0'), kDefault,
       X + Line(0, "T", "0") + "\n" + Line(0, "T", "0") + "\n\n",
       Error("2", "(internal) Rule blocks nested too deeply"), 3},
      {"backward_next_inside_block",
       Rules({"-1 T 0 3 0", "0 .. 0 1 4 0", "2 A 0 1 0 2", "2 B 0 1 0 1",
              "0 0 0 0 0", "0 0 0 0 0", "0 0 0 0 0"}),
       "\1\2\3\4\5\6", kDefault,
       X + Line(0, "A", "1") + "\n" + Line(0, "B", "2") + "\n" +
           Line(0, "A", "3") + "\n" + Line(0, "B", "4") + "\n\n",
       Error("4", "No rule(s) match"), 3},
      {"repeat_without_members",
       Rules({"-1 T 0 2 0", "2 A 0 1 0 1", "0 .. 0 -1 -1 0", "0 0 0 0 0",
              "0 0 0 0 0"}),
       "\1\2", kDefault, X + Line(0, "A", "1") + "\n\n",
       Error("1", "No rule(s) match"), 3},
      {"begin_without_members",
       Rules({"-1 T 0 2 0", "2 A 0 1 0 1", "0 .. 0 1 -1 0", "0 0 0 0 0",
              "0 0 0 0 0"}),
       "\1\2", kDefault,
       X + Line(0, "A", "1") + "\n" + Line(0, "A", "2") + "\n\n", "", 0},
      {"undefine_with_unlimited_count",
       Rules({"-1 T 0 2 0", "2 A 0 1 0 1", "15 . 0 -1 0 0", "0 0 0 0 0",
              "0 0 0 0 0"}),
       "\1\2", kDefault,
       X + Line(0, "A", "1") + "\n" + Line(0, "A", "2") + "\n\n", "", 0},
  };
}

std::vector<Case> LongWords() {
  const std::string name(5000, 'n');
  const std::string word = "Q" + std::string(5000, 'x');
  // Messages keep at most 255 characters of this text. "Cannot open " takes 12, leaving 243 of the
  // name, and the system's reason is added after the cut. "Unrecognizable parameter:  " takes 27,
  // leaving 228 characters of the word.
  auto cut = [](std::string m) { return m.substr(0, 255); };
  return {
      {"long_file_name", kHex, kHexData, {name}, "\n",
       Error("0", cut("Cannot open " + name) + ": File name too long"), 3},
      {"long_parameter", kHex, kHexData, {"data.bin", word}, "\n",
       Error("0", cut("Unrecognizable parameter:  " + word)), 3},
  };
}

// 309 control bytes listed as numbers, then 9,000 letters in quoted lines
// of 35. Text breaks where the output buffer has one byte left, so where the
// buffer is written out decides the lines: each append (label column, each
// blank of padding, value) goes out whole or waits for the next buffer.
// Here the buffer fills up after the letter of instance 8657.
Case TextBrokenAtTheBufferEnd() {
  // Pads to two digits as the listing does: T(05), T(42), T(8657).
  auto label = [](int i) {
    return "T(" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ")";
  };
  std::string out = X;
  for (int i = 0; i < 309; ++i) out += Line(0, label(i), "1");
  // From 309 to 8658 there are 8349 letters: 238 lines of 35 and a short one of 19, where the
  // buffer runs out. Counting by 35 then starts afresh at 8658, and the last 651 letters make 18
  // lines and one of 21. The loop has no step of its own, because i moves to the end of the line
  // just written.
  for (int i = 309; i < 9309;) {
    int end = i < 8658 ? std::min(i + 35, 8658) : std::min(i + 35, 9309);
    out += Line(0, label(i), "\"" + std::string(end - i, 'a') + "\"");
    i = end;
  }
  return {"text_broken_at_the_buffer_end",
          Rules({"-1 T 0 1 0", "1 T 0 -1 0 0", "0 0 0 0 0"}),
          std::string(309, '\1') + std::string(9000, 'a'), kDefault,
          out + "\n", "", 0};
}

// In the second row F occupies bytes 0 to 3, wholly before the start at 4, but its label still
// needs the count. The expected text therefore has the header for offset 0, and the error names
// offset 0 rather than the start.
std::vector<Case> FormerBugs() {
  return {
      TextBrokenAtTheBufferEnd(),
      // The label's instance count is the float's own new value, which does
      // not convert; before the start offset that was missed and the error
      // came one field later.
      {"count_failing_in_the_label_before_the_start",
       Rules({"-1 T 0 1 0", "9 F 1 0 0 0", "0 0 0 0 0"}),
       "\x76\x84\xdf\x50\1\0\0\0", {"data.bin", "S4"}, X + "\n\n",
       Error("0", "Floating point conversion failed for 3e+10"), 3},
  };
}

// Gathers the groups into the one table the suites draw from; a new group runs once it is added to
// this list. The list holds function pointers, so the groups must share one signature.
std::vector<Case> AllCases() {
  std::vector<Case> all;
  for (auto group : {WorkedExamples, CommandLine, EmptyFile, RuleFile, Walk,
                     Values, Listing, StartFarIn, CraftedRules, LongWords,
                     FormerBugs})
    for (auto& c : group()) all.push_back(c);
  return all;
}

// Needs no state of its own: each row gets a fresh folder inside the test body.
class Vexlfi : public ::testing::TestWithParam<Case> {};

// The rows name the file without a path, so data.bin goes into a new folder and the program lists
// it from there. The folder is removed before the results are compared, so a mismatch leaves
// nothing behind. The timeout check comes first and stops the test, because the output of an
// unfinished run says nothing about the listing.
TEST_P(Vexlfi, ListsExactly) {
  const Case& c = GetParam();
  std::string dir = MakeTempDir();
  ASSERT_TRUE(WriteFile(dir + "/data.bin", c.data));
  RunResult r = ListInFolder(dir, c.rules, c.args);
  RemoveTree(dir);
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(AfterPreamble(r.err), c.err);
  EXPECT_EQ(r.exit_code, c.code);
}

// The generator passes the row's name on, so a row runs as, for example,
// Table/Vexlfi.ListsExactly/length_hex and can be selected by that name.
INSTANTIATE_TEST_SUITE_P(Table, Vexlfi, ::testing::ValuesIn(AllCases()),
                         [](const auto& info) { return info.param.name; });

// The same table through the in-memory entry point: the same listing, error
// text and exit code without a process or a file. Rows about the command
// line's word count or the file's opening are the program's alone.
class InMemory : public ::testing::TestWithParam<Case> {};

TEST_P(InMemory, ListsAsTheProgramDoes) {
  const Case& c = GetParam();
  // Drops the file name, since the data is handed over directly. This needs at least one argument,
  // which MemoryCases ensures. The error text is compared as it comes, without AfterPreamble,
  // because this entry point returns no banner or notice.
  std::vector<std::string> words(c.args.begin() + 1, c.args.end());
  MemoryListing r = ListInMemory(c.rules, c.data, words);
  EXPECT_EQ(r.listing, c.out);
  EXPECT_EQ(r.error, c.err);
  EXPECT_EQ(r.exit_code, c.code);
}

// Leaves out six rows: the two that expect the usage text, and the four that name something other
// than data.bin. The test for an empty list must come first, as args[0] does not exist there. No
// row with exit code 1 remains, so the JSON test can treat a code other than 3 as a normal end.
std::vector<Case> MemoryCases() {
  std::vector<Case> rows;
  for (const Case& c : AllCases())
    if (!c.args.empty() && c.args.size() <= 4 && c.args[0] == "data.bin")
      rows.push_back(c);
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Table, InMemory, ::testing::ValuesIn(MemoryCases()),
                         [](const auto& info) { return info.param.name; });

// The same table in JSON: every value, text run and RECORD the text listing
// shows, with the same exit code, and an end line that tells the error.
class Json : public ::testing::TestWithParam<Case> {};

// The expected JSON is not written out anywhere. The values are compared with the row's text
// listing, and the last line is checked against the row's error text, so a new row is covered here
// without extra data.
TEST_P(Json, AgreesWithTheTextListing) {
  const Case& c = GetParam();
  std::vector<std::string> words(c.args.begin() + 1, c.args.end());
  MemoryListing r = ListInMemory(c.rules, c.data, words, SINK_JSON);
  EXPECT_EQ(r.exit_code, c.code);
  EXPECT_EQ(r.error, c.err);
  // Such a run writes no end line either. Returning here also protects the code below, where
  // size() - 2 would wrap around on an empty string and there would be no line to parse.
  if (c.out.empty()) {  // nothing to list
    EXPECT_EQ(r.listing, "");
    return;
  }
  EXPECT_EQ(CompareListings(c.out, r.listing), "");
  // Searching from size() - 2 steps over the final line break and finds the one before the last
  // line. For "a\nb\n" it finds position 1, and the text from position 2 is "b". If there is no
  // earlier break, the single line starts at 0.
  size_t last = r.listing.rfind('\n', r.listing.size() - 2);
  nlohmann::json end = nlohmann::json::parse(
      r.listing.substr(last == std::string::npos ? 0 : last + 1));
  if (c.code == 3) {
    // "\nERROR(offset 0x<offset>): <message>\n"
    size_t colon = c.err.find("): ");
    // On a non-const object, operator[] adds a null for a missing key, so an absent member fails
    // the comparison instead of throwing. It also means contains("note") is meaningful only where
    // end["note"] has not been used before, which the separate branches ensure.
    EXPECT_EQ(end["end"], "error");
    // Reads the hexadecimal digits between the 16-character prefix and the closing parenthesis.
    // With "10000" the parenthesis is at 21, so five digits are read and give 65536; the JSON
    // offset is a plain number.
    EXPECT_EQ(end["offset"], std::stoul(c.err.substr(16, colon - 16), nullptr, 16));
    // The message's line, then a note's line if there is one.
    size_t line_end = c.err.find('\n', colon);
    // The message starts three characters after the parenthesis, past "): ". The search for its
    // end begins at the parenthesis as well, so the line break that opens the error text is not
    // taken for it.
    EXPECT_EQ(end["message"], c.err.substr(colon + 3, line_end - colon - 3));
    // Without a note the message's line break is the last character and this is false. With one,
    // the note runs from the next character up to, but not including, its final line break, hence
    // the 2 taken off the length.
    if (line_end + 1 < c.err.size())
      EXPECT_EQ(end["note"], c.err.substr(line_end + 1, c.err.size() - line_end - 2));
    else
      EXPECT_FALSE(end.contains("note"));
  } else {
    EXPECT_NE(end["end"], "error");
    // A note on standard error after a normal end: "Note: ...\n".
    if (!c.err.empty())
      EXPECT_EQ(end["note"], c.err.substr(0, c.err.size() - 1));
    else
      EXPECT_FALSE(end.contains("note"));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Json, ::testing::ValuesIn(MemoryCases()),
                         [](const auto& info) { return info.param.name; });

// Checks the three lines that AfterPreamble drops without looking at them in the table tests. No
// arguments are given and standard input is closed, so they must appear before any rules or data
// are read.
TEST(VexlfiBanner, BannerNoticeAndEmptyLineComeFirst) {
  RunOptions options;
  options.close_stdin = true;
  RunResult r = RunProgram(BinPath("vexlfi"), {}, options);
  // Searching backwards from position 0 can match only at the very start, so this tests that the
  // text begins with the banner.
  EXPECT_EQ(r.err.rfind("Vexlor File Interpreter, Version 1.0a\n", 0), 0u);
  // Finds the second line break, the end of the notice. The two characters from there must both be
  // line breaks: the notice's own and that of the empty line.
  size_t notice_end = r.err.find('\n', r.err.find('\n') + 1);
  ASSERT_NE(notice_end, std::string::npos);
  EXPECT_EQ(r.err.substr(notice_end, 2), "\n\n");
}

TEST(VexlfiExample, BundledSampleListsAsDocumented) {
  RunOptions options;
  options.stdin_bytes = ReadFile(SourcePath("examples/sample.cmp"));
  // The binary file is named relative to the source tree, so the program has to run from its root
  // to find it.
  options.cwd = SourcePath("");
  // Empty rules would be refused with exit code 3, as the empty_input row shows. Stopping here
  // makes the failure point at the sample instead of at the program.
  ASSERT_FALSE(options.stdin_bytes.empty());
  RunResult r = RunProgram(BinPath("vexlfi"), {"examples/sample.bin"}, options);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(AfterPreamble(r.err), "");
  EXPECT_EQ(r.out, ReadFile(SourcePath("interpreter/testdata/sample.lst")));
}

}  // namespace
}  // namespace vexlor::test
