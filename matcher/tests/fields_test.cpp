// The field splitter and the line reader of DOS text files.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "matcher/matcher.h"

namespace vexlor {
namespace {

// Checks how text is cut into fields, both by direct splits with a compiled separator and by
// reading lines from in-memory files. Two helpers, Split and ReadAll, turn the results into plain
// string lists that the table-driven tests compare whole. A direct split works on a table and
// separator handed in by the test, while a read uses the module's own separator, field table and
// line length. That module state outlives a test, so the fixture resets it before each one.
class MatcherFields : public testing::Test {
 protected:
  // Without the reset, the "," separator set in InvalidSeparatorKeepsTheOldOne could reach the
  // line reading cases, where "a b" would then count as one field instead of two.
  void SetUp() override { init_matcher(); }
};

// The fields of the last split, slot 0 first.
std::vector<std::string> Split(const std::string& text,
                               const char* separator) {
  // Static, so slots filled by an earlier case are still there in the next one; only the returned
  // count tells which are current.
  static FieldTable table;
  int count = split_fields(text, table, separator);
  // One more than the count, because slot 0 holds the whole text: "a::b:" split at ":" gives 2
  // fields and a list of 3 strings.
  return std::vector<std::string>(table.begin(), table.begin() + count + 1);
}

using Strings = std::vector<std::string>;
using namespace std::string_literals;

TEST_F(MatcherFields, SplitAtSeparators) {
  struct Case {
    const char* separator;
    std::string text;
    Strings fields;  // slot 0 is always the text itself
  } cases[] = {
      {"[ \t]+", "  a b\tc  ", {"a", "b", "c"}},
      {"[ \t]+", "", {}},
      {"[ \t]+", " \t ", {}},
      {"[ \t]+", "PATH c:\\dos;c:\\windows", {"PATH", "c:\\dos;c:\\windows"}},
      {":", "a::b:", {"a", "b"}},
      {", *", "x, y,z", {"x", "y", "z"}},
      // The longest separator at a place counts, so a run is one separator.
      {"-|--", "a--b", {"a", "b"}},
      // "^" holds at the start of every search, that is at each field.
      {"^a", "abab", {"bab"}},
      // Separators that can match nothing separate only where they match
      // something; they never stall the split.
      {"x*", "abxxc", {"ab", "c"}},
      {"x?", "xaxb", {"a", "b"}},
      {"($)*", "ab c", {"ab c"}},
      {"(a*)*", "baab", {"b", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.separator) + " on \"" + c.text + "\"");
    char form[kPatternSize];
    ASSERT_NE(compile_pattern(c.separator, form), nullptr);
    Strings expected = c.fields;
    // The cases list the fields alone; with the text put in front, one comparison covers slot 0,
    // the fields and their count.
    expected.insert(expected.begin(), c.text);
    EXPECT_EQ(Split(c.text, form), expected);
  }
}

TEST_F(MatcherFields, LaterShorterSplitKeepsHigherSlots) {
  FieldTable table;
  char form[kPatternSize];
  compile_pattern("[ \t]+", form);
  ASSERT_EQ(split_fields("a b c d", table, form), 4);
  ASSERT_EQ(split_fields("xy", table, form), 1);
  EXPECT_EQ(table[0], "xy");
  EXPECT_EQ(table[1], "xy");
  // Left from "a b c d": the second split stored one field, so a reader of the table must stop at
  // the returned count.
  EXPECT_EQ(table[2], "b");
  EXPECT_EQ(table[4], "d");
}

TEST_F(MatcherFields, FieldsBeyondTheTableAreDropped) {
  // 127 just fills the table, 128 is the first count to lose a field. The blank after the last
  // field adds no empty one.
  for (int count : {127, 128, 300}) {
    SCOPED_TRACE(count);
    std::string text;
    for (int i = 1; i <= count; ++i) text += "f" + std::to_string(i) + " ";
    FieldTable table;
    char form[kPatternSize];
    compile_pattern(" ", form);
    EXPECT_EQ(split_fields(text, table, form), kMaxFields);
    EXPECT_EQ(table[0], text);
    EXPECT_EQ(table[127], "f127");
  }
}

TEST_F(MatcherFields, SplitLeavesTheLastSearchAlone) {
  ASSERT_TRUE(match_pattern("xxab", "ab"));
  FieldTable table;
  split_fields("a b c", table, set_field_separator(" "));
  // The split's own separator matches lie at offsets 1 and 3 with length 1, so 2 and 2 can only
  // come from the search before it.
  EXPECT_EQ(match_start(), 2u);
  EXPECT_EQ(match_length(), 2u);
}

TEST_F(MatcherFields, InvalidSeparatorKeepsTheOldOne) {
  ASSERT_NE(set_field_separator(","), nullptr);
  EXPECT_EQ(set_field_separator("(,"), nullptr);
  EXPECT_EQ(set_field_separator(""), nullptr);
  std::string line = "a,b c";
  std::FILE* file = fmemopen(line.data(), line.size(), "r");
  ASSERT_NE(file, nullptr);
  char buffer[512];
  ASSERT_EQ(read_line(buffer, sizeof buffer, file), 0);
  std::fclose(file);
  EXPECT_EQ(field_count(), 2);
  // The count alone proves little: the default blank separator would also give two fields, "a,b"
  // and "c". Only this slot shows that "," is still in force.
  EXPECT_EQ(field_table()[2], "b c");
}

// Every line read_line() returns, until it returns -1, from `bytes` read
// with a buffer of `size`; each line followed by its field count.
Strings ReadAll(std::string bytes, std::size_t size) {
  Strings lines;
  std::FILE* file = fmemopen(bytes.data(), bytes.size(), "r");
  // An empty list would pass for the cases that expect no lines, so a failed open returns a text
  // that no case expects.
  if (file == nullptr) return {"(fmemopen failed)"};
  std::vector<char> buffer(size + 1, '#');
  for (int guard = 0; guard < 100; ++guard) {
    if (read_line(buffer.data(), size, file) != 0) break;
    // Built from the reported length, since a 0 byte inside the line would cut a plain C string
    // short.
    lines.emplace_back(buffer.data(), line_length());
    EXPECT_EQ(field_table()[0], lines.back());
    lines.push_back(std::to_string(field_count()));
  }
  std::fclose(file);
  return lines;
}

TEST_F(MatcherFields, ReadLinesOfDosTextFiles) {
  struct Case {
    const char* what;
    std::string bytes;
    // Passed to read_line() as the buffer size: 4 leaves room for three characters. "ab" and its
    // CR LF fit, as the pair counts as one, but "abc" fills the buffer and its line end comes back
    // as an empty line.
    std::size_t size;
    Strings lines;  // each line, then its field count
  } cases[] = {
      {"CR LF and LF end lines", "one\r\ntwo\nthree", 512,
       {"one", "1", "two", "1", "three", "1"}},
      {"empty lines", "\r\n\n", 512, {"", "0", "", "0"}},
      {"a CR alone stays", "a\r\r\nb\rc\r", 512,
       {"a\r", "1", "b\rc\r", "1"}},
      {"Ctrl-Z ends the input", "one\r\n\x1Atwo\r\n", 512, {"one", "1"}},
      {"Ctrl-Z ends a line", "a b\x1A\r\n", 512, {"a b", "2"}},
      {"Ctrl-Z after a CR", "x\r\x1A", 512, {"x\r", "1"}},
      {"fields of a line", "  path c:\\dos\t \r\n", 512,
       {"  path c:\\dos\t ", "2"}},
      {"a long line in pieces", "abcdefg\r\nh", 4,
       {"abc", "1", "def", "1", "g", "1", "h", "1"}},
      {"a line of size - 1", "abc\r\nd", 4, {"abc", "1", "", "0", "d", "1"}},
      {"CR LF counts as one", "ab\r\nc", 4, {"ab", "1", "c", "1"}},
      {"511 characters", std::string(511, 'x') + "\r\n", 512,
       {std::string(511, 'x'), "1", "", "0"}},
      {"512 characters", std::string(512, 'x') + "\r\n", 512,
       {std::string(511, 'x'), "1", "x", "1"}},
      {"a 0 byte is part of the line", "a\0b c\r\n"s, 512, {"a\0b c"s, "2"}},
      {"an empty file", "", 512, {}},
      {"a buffer without room", "abc", 1, {}},
      {"a buffer of size 0", "abc", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ReadAll(c.bytes, c.size), c.lines);
  }
}

TEST_F(MatcherFields, CtrlZEndsTheInputForGood) {
  // The literal is in two parts because "b" is a hex digit and would otherwise be taken into the
  // \x escape.
  std::string bytes = "a\x1A" "b\r\n";
  std::FILE* file = fmemopen(bytes.data(), bytes.size(), "r");
  ASSERT_NE(file, nullptr);
  char buffer[16];
  EXPECT_EQ(read_line(buffer, sizeof buffer, file), 0);
  EXPECT_EQ(read_line(buffer, sizeof buffer, file), -1);
  // Asked twice, to show that the end is lasting although "b" and its line end still follow the
  // Ctrl-Z.
  EXPECT_EQ(read_line(buffer, sizeof buffer, file), -1);
  std::fclose(file);
}

TEST_F(MatcherFields, ReadErrorIsTheEnd) {
  char bytes[8] = {};
  std::FILE* file = fmemopen(bytes, sizeof bytes, "w");  // not for reading
  ASSERT_NE(file, nullptr);
  char buffer[16];
  EXPECT_EQ(read_line(buffer, sizeof buffer, file), -1);
  EXPECT_EQ(read_line(buffer, sizeof buffer, nullptr), -1);
  std::fclose(file);
}

}  // namespace
}  // namespace vexlor
