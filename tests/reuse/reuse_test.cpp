// The in-memory listing and the compiler's Compile keep their state from
// one call to the next, as the fuzz targets and the tests call them many
// times in one process. Each listing and each compilation made after others
// must equal the one a fresh process makes: a table that starts the way an
// earlier call left it, where it should start empty, shows here. The rows
// differ in what they fill (many rules, deep labels, AT visits, LET and
// LABEL[i] logs, value names, hex and text lines, the page's shapes) and in
// what they leave at rest, and each is made after every other one, in every
// output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "interpreter/listing.h"
#include "interpreter/outputs.h"
#include "interpreter/tests/e2e_support.h"
#include "tests/support/run_program.h"

namespace vexlor::test {
namespace {

struct Row {
  const char* name;
  std::string source;
  std::string data;
  std::vector<std::string> params;
};

// A version-1 file of over 300 rules: RECORDs nested 40 deep, each with a
// field, a LET that sums, a repeated field read back by index, and an AT
// visit per instance.
std::string ManyRulesDeep() {
  std::string s = "ORDER LSB\nTINY N\nLET TOTAL (N * 2)\n";
  for (int i = 0; i < 40; ++i) s += "RECORD R" + std::to_string(i) + "\nTINY F" + std::to_string(i) + "\n";
  for (int i = 0; i < 40; ++i) s += "END\n";
  s += "RECORD ITEM 3\n   UTINY SIZE\n   IF (.INDEX == 0)\n      LET SUM 0\n   END\n"
       "   LET SUM ITEM.SUM + ITEM.SIZE\n   AT (ITEM.SIZE)\n      TINY THERE\n   END\nEND\n";
  s += "LET SECOND (ITEM[1].SIZE)\n";
  for (int i = 0; i < 280; ++i) s += "XTINY B" + std::to_string(i) + "\n";
  return s;
}

std::string Bytes(size_t n) {
  std::string b;
  for (size_t i = 0; i < n; ++i) b += static_cast<char>((i * 7 + 3) & 0xFF);
  return b;
}

const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {"many rules, deep labels, AT, LET and an index", ManyRulesDeep(), Bytes(400), {}},
      {"a short plain file", "TINY COUNT\nRECORD ITEM COUNT\nSHORT VALUE\nEND\n",
       std::string("\x02\x34\x12\x78\x56", 5), {}},
      {"value names, bits and the modern types",
       "ORDER MSB\nBITS VERSION 4\nBITS IHL 4\nNAMES VERSION 4 IPV4 6 IPV6\nCODE TAG 4\n"
       "VLQ DELTA\nLEB128 U\nUTF8 NAME 6\nUTF16LE W 4\nORDER LSB\nSHORT Z\n",
       std::string("\x45IHDR\x81\x00\xe5\x8e\x26hello\x61\x00\x62\x00\x01\x02", 22), {}},
      {"LET, IF, SWITCH and CHECK",
       "TINY KIND\nLET TWICE (KIND * 2)\nIF (KIND == 1)\n   SHORT ONE\nELSE\n   LONG OTHER\nEND\n"
       "SWITCH (KIND)\nCASE 1\n   TINY A\nCASE 2\n   ASCII B 3\nEND\nCHECK (KIND < 3) \"Bad kind\"\n",
       std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8), {"W10"}},
      {"hex and text lines, omitted zeros, a start and a length",
       "(OMIT0) BODY.PAD\nHEX H 40\nASCII T 90\nRECORD BODY 3\n   XSHORT PAD\n   ASCIIZ NAME 8\nEND\n",
       Bytes(130) + std::string("\0\0ab\0\1\0cd\0\0\0e\0", 15), {"S4", "L200", "W20"}},
      {"the file ends inside a counted record", "SHORT N\nRECORD R N\n   LONG V\nEND\n",
       std::string("\x09\x00\x01\x02\x03\x04\x05\x06", 8), {}},
      {"nested AT visits",
       "REPEAT\n   ULONG P\n   AT (P)\n      TINY A\n      AT (A)\n         TINY B\n      END\n   END\nEND 8\n",
       std::string("\x08\x00\x00\x00\x09\x00\x00\x00\x01\x02\x03\x04", 12), {}},
  };
  return rows;
}

// The outputs, each with its option, its row and its schema.
struct Form {
  const char* name;
  std::vector<std::string> options;
  SinkKind kind;
  int schema;
};
const Form kForms[] = {
    {"text", {}, SINK_TEXT, 1},
    {"JSON", {"--json"}, SINK_JSON, 1},
    {"JSON schema 2", {"--json", "--schema", "2"}, SINK_JSON, 2},
    {"page", {"--html"}, SINK_HTML, 1},
};

struct Fresh {
  RunResult compiled;
  RunResult listed[std::size(kForms)];
};

// Each row compiled and listed by the programs, in a process of their own.
const std::vector<Fresh>& FreshRuns() {
  static const std::vector<Fresh> runs = [] {
    std::vector<Fresh> all;
    for (const Row& row : Rows()) {
      Fresh f;
      RunOptions compile;
      compile.stdin_bytes = row.source;
      f.compiled = RunProgram(BinPath("vexl4gl"), {"-q"}, compile);
      Scratch dir;
      WriteFile(dir.dir + "/data.bin", row.data);
      for (size_t o = 0; o < std::size(kForms); ++o) {
        RunOptions list;
        list.cwd = dir.dir;
        list.stdin_bytes = f.compiled.out;
        std::vector<std::string> args = kForms[o].options;
        args.push_back("data.bin");
        args.insert(args.end(), row.params.begin(), row.params.end());
        f.listed[o] = RunProgram(BinPath("vexlfi"), args, list);
      }
      all.push_back(f);
    }
    return all;
  }();
  return runs;
}

// Row `r` compiled and listed in this process, after whatever came before,
// against its fresh runs.
void CheckRow(size_t r, size_t o) {
  const Row& row = Rows()[r];
  const Fresh& fresh = FreshRuns()[r];
  SCOPED_TRACE(std::string(row.name) + ", " + kForms[o].name);
  ASSERT_EQ(fresh.compiled.exit_code, 0) << fresh.compiled.err;
  compiler::Outcome c = compiler::Compile("-", row.source);
  ASSERT_EQ(c.status, 0) << c.error;
  EXPECT_EQ(c.rules, fresh.compiled.out);
  MemoryListing l = ListInMemory(c.rules, row.data, row.params, kForms[o].kind, "data.bin",
                                 kForms[o].schema);
  const RunResult& want = fresh.listed[o];
  EXPECT_EQ(l.listing, want.out);
  EXPECT_EQ(l.error, AfterPreamble(want.err));
  EXPECT_EQ(l.exit_code, want.exit_code);
}

TEST(OneProcess, EachListingAfterAnyOtherIsTheFreshOne) {
  size_t n = Rows().size();
  // Every row after every other row, in each output and after each other
  // output: row a then row b, for each ordered pair.
  for (size_t o = 0; o < std::size(kForms); ++o) {
    for (size_t a = 0; a < n; ++a) {
      for (size_t b = 0; b < n; ++b) {
        CheckRow(a, o);
        CheckRow(b, (o + 1) % std::size(kForms));
      }
    }
  }
}

TEST(OneProcess, CompilationsAfterFailedOnesAreTheFreshOnes) {
  // Sources that stop the compiler part way: with a WHILE waiting for its
  // rule, inside open blocks, at a duplicate label, past the rule limit.
  std::string too_many;
  for (int i = 0; i < 301; ++i) too_many += "TINY T" + std::to_string(i) + "\n";
  const std::vector<std::string> failing = {
      "RECORD A\nTINY B\nWHILE B > 0\n",
      "RECORD A\nRECORD B 2\nEND\n",
      "TINY A\nLET S (A + 1)\nTINY A\n",
      "SWITCH (1)\nCASE 1\n   TINY A\nCASE 1 2\nTINY B\n",
      too_many,
  };
  for (const std::string& source : failing) {
    RunOptions options;
    options.stdin_bytes = source;
    RunResult fresh = RunProgram(BinPath("vexl4gl"), {"-q"}, options);
    ASSERT_NE(fresh.exit_code, 0);
    for (size_t r = 0; r < Rows().size(); ++r) {
      SCOPED_TRACE(source.substr(0, 40) + " then " + Rows()[r].name);
      compiler::Outcome bad = compiler::Compile("-", source);
      EXPECT_EQ(bad.status, fresh.exit_code);
      EXPECT_EQ(bad.error, fresh.err);
      EXPECT_EQ(bad.rules, "");
      compiler::Outcome good = compiler::Compile("-", Rows()[r].source);
      EXPECT_EQ(good.rules, FreshRuns()[r].compiled.out);
    }
  }
}

TEST(OneProcess, RowsListSomethingInEachOutput) {
  // The fresh runs themselves: each row lists (and the file that ends early
  // ends with its note or error), so that the comparisons above compare
  // listings, not empty texts.
  for (size_t r = 0; r < Rows().size(); ++r) {
    SCOPED_TRACE(Rows()[r].name);
    for (const RunResult& run : FreshRuns()[r].listed) {
      EXPECT_FALSE(run.timed_out);
      EXPECT_GT(run.out.size(), 100u);
    }
  }
}

}  // namespace
}  // namespace vexlor::test
