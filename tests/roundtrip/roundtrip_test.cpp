// The whole road: rule source -> vexl4gl -> compiled rules -> vexlfi ->
// listing. Each case's listing is compared with the exact text, or with the
// listing of compiled rules written out by hand for the same layout.
#include <gtest/gtest.h>

#include "tests/support/run_program.h"

namespace vexlor::test {
namespace {

// Compiles `source` (given as SAMPLE.RUL, or on standard input when
// `use_stdin`) and returns the compiled rules; fails the test on an error.
std::string CompileSource(const std::string& source, bool use_stdin = false) {
  std::string dir = MakeTempDir();
  WriteFile(dir + "/SAMPLE.RUL", source);
  RunOptions options;
  options.cwd = dir;
  if (use_stdin) options.stdin_bytes = source;
  RunResult r = RunProgram(BinPath("vexl4gl"),
                           use_stdin ? std::vector<std::string>{}
                                     : std::vector<std::string>{"SAMPLE.RUL"},
                           options);
  RemoveTree(dir);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return r.out;
}

// Lists `data` (as data.bin) with `rules` on vexlfi's standard input.
RunResult List(const std::string& rules, const std::string& data,
               const std::vector<std::string>& params = {}) {
  std::string dir = MakeTempDir();
  WriteFile(dir + "/data.bin", data);
  RunOptions options;
  options.cwd = dir;
  options.stdin_bytes = rules;
  std::vector<std::string> args{"data.bin"};
  args.insert(args.end(), params.begin(), params.end());
  RunResult r = RunProgram(BinPath("vexlfi"), args, options);
  RemoveTree(dir);
  return r;
}

// One listing line: indentation, the label column of 30, the value at 42.
std::string Value(int level, const std::string& label, const std::string& v) {
  std::string text = std::string(3 * level, ' ') + label + ": ";
  text.resize(3 * level + 30, ' ');
  return text + std::string(12 - 3 * level, ' ') + v + "\n";
}

TEST(RoundTrip, CountedRecordListsEachInstance) {
  std::string rules = CompileSource(
      "(ORDER) LSB\nTINY COUNT\nRECORD ITEM COUNT\nSHORT VALUE\nEND\n");
  RunResult r = List(rules, std::string("\x02\x34\x12\x78\x56", 5));
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, ".FILE:    data.bin\n.ORDER:   LSB\n\n.OFFSET:  0x00000000\n\n" +
                       Value(0, "COUNT", "2") + "\n" + Value(0, "ITEM(00)", "") +
                       "\n" + Value(1, "VALUE", "4660") + "\n" +
                       Value(0, "ITEM(01)", "") + "\n" +
                       Value(1, "VALUE", "22136") + "\n");
}

// Sources whose listing must equal that of the compiled rules beside them.
struct Case {
  const char* name;
  std::string source;
  std::string compiled;  // the same layout, written by hand
  std::string data;
  bool use_stdin;
};

TEST(RoundTrip, ListsLikeHandWrittenRules) {
  const std::string z = "0 0 0 0 0\n";
  const Case cases[] = {
      {"MSB, counted RECORD, hidden zero values",
       "(ORDER) MSB\r\nSHORT n\r\nRECORD item n\r\nXSHORT value\r\nEND\r\n"
       "(OMIT0) item.value\r\n",
       "-1 x 0 3 1\n3 n 0 1 0 1\n0 item 1 0 -1 0\n6 value 8 1 0 -1\n" + z + z +
           z,
       std::string("\x00\x03\x12\x34\x00\x00\xab\xcd", 8), false},
      {"omitted RECORD, text and EXIT, from standard input",
       "RECORD skip\nTINY a\nTINY b\nEND\nASCII name 4\n(OMIT) skip\nEXIT\n",
       "-1 x 0 5 -1\n0 skip 4 1 -1 3\n2 a 4 1 0 2\n2 b 4 1 0 -1\n"
       "1 name 0 4 0 4\n18 . 0 1 0 0\n" + z + z + z + z + z,
       std::string("\x01\x02" "ABCDxyz", 9), true},
      {"REPEAT ended by a WHILE on the offset",
       "TINY N\nWHILE .OFFSET < 4\nREPEAT\nTINY V\nEND\nSHORT TAIL\nEXIT\n",
       "-1 x 0 5 -1\n2 N 0 1 0 1\n0 .. 0 -1 -1 3\n2 V 0 1 0 -1\n"
       "3 TAIL 0 1 0 4\n18 . 0 1 0 0\n" + z + "5 1 0 -1 4\n" + z + z + z,
       std::string("\x05\x06\x07\x08\x01\x02\x03", 7), false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    RunResult from_source = List(CompileSource(k.source, k.use_stdin), k.data);
    RunResult by_hand = List(k.compiled, k.data);
    ASSERT_FALSE(from_source.timed_out);
    EXPECT_EQ(from_source.exit_code, by_hand.exit_code) << from_source.err;
    EXPECT_EQ(from_source.out, by_hand.out);
    EXPECT_NE(from_source.out.find(".FILE:"), std::string::npos);
  }
}

// The bundled example, compiled from its source, lists like its bundled
// compiled rules.
TEST(RoundTrip, BundledExample) {
  std::string source = ReadFile(SourcePath("examples/sample.rul"));
  std::string compiled = ReadFile(SourcePath("examples/sample.cmp"));
  std::string data = ReadFile(SourcePath("examples/sample.bin"));
  ASSERT_FALSE(source.empty() || compiled.empty() || data.empty())
      << "examples/sample.rul, .cmp or .bin not readable";
  RunResult from_source = List(CompileSource(source), data);
  RunResult bundled = List(compiled, data);
  EXPECT_EQ(from_source.exit_code, 0) << from_source.err;
  EXPECT_EQ(from_source.out, bundled.out);
}

}  // namespace
}  // namespace vexlor::test
