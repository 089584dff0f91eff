// Values and the walk where the outside cannot reach them: float
// conversions of references, and the top of the 32-bit offset range; and a
// file that shrinks while it is listed.
#include "interpreter/values.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "interpreter/parameters.h"
#include "interpreter/rules_reader.h"
#include "interpreter/listing.h"
#include "interpreter/tests/e2e_support.h"
#include "interpreter/walk.h"
#include "tests/support/run_program.h"

namespace vexlor {
namespace {

using test::Line;
using test::Rules;

std::string Bytes(double v) {
  std::string b(8, '\0');
  memcpy(&b[0], &v, 8);
  return b;
}

// DFLOAT F, then TINY T listed only while F equals `expected`, then EXIT.
std::string FloatEquals(int32_t expected) {
  return Rules({"-1 T 0 3 -1", "10 F 0 1 0 1", "2 T 0 1 0 2", "18 . 0 1 0 0",
                "0 0 0 0 0", ("1 1 0 0 " + std::to_string(expected)).c_str(),
                "0 0 0 0 0"});
}

TEST(Values, FloatsTruncateTowardZero) {
  struct {
    double v;
    int32_t expected;
  } rows[] = {{3.99, 3}, {-3.99, -3}, {2147483647.5, 2147483647},
              {-2147483648.9, INT32_MIN}};
  for (auto& row : rows) {
    SCOPED_TRACE(row.v);
    MemoryListing r = ListInMemory(FloatEquals(row.expected),
                                   Bytes(row.v) + "\x05");
    EXPECT_EQ(r.exit_code, 0) << r.error;
    EXPECT_NE(r.listing.find(Line(0, "T", "5")), std::string::npos)
        << r.listing;
  }
}

TEST(Values, FloatsOutOfRangeOrNotFinite) {
  struct {
    double v;
    const char* message;
  } rows[] = {{2147483648.0, "Floating point conversion failed for 2.14748e+09"},
              {-3e10, "Floating point conversion failed for -3e+10"},
              {std::nan(""), "Floating point conversion failed for nan"},
              {INFINITY, "Floating point conversion failed for inf"}};
  for (auto& row : rows) {
    SCOPED_TRACE(row.message);
    MemoryListing r = ListInMemory(FloatEquals(0), Bytes(row.v) + "\x05");
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(r.end.kind, END_ERROR);
    EXPECT_STREQ(r.end.sMessage, row.message);
    EXPECT_EQ(r.error, "\nERROR(offset 0x8): " + std::string(row.message) +
                           "\n");
  }
}

// A run whose rules are loaded from `rules` and whose bytes are `bytes`,
// for walks that start where no file of test size reaches.
struct Prepared {
  std::unique_ptr<RunState> run = std::make_unique<RunState>();
  std::unique_ptr<Input> in = std::make_unique<Input>();
  std::string listing;
  Prepared(const std::string& rules, const std::string& bytes) {
    InitRun(*run, SINK_TEXT, -1, &listing);
    run->params.sBinaryName = "data.bin";
    InitMemoryInput(run->binary, bytes.data(), bytes.size());
    InitMemoryInput(*in, rules.data(), rules.size());
    EXPECT_TRUE(ReadRules(*run, *in));
    PlanEntries(*run);
    StartSink(*run);
  }
  // Walks until the listing ends, then closes it as the program does.
  void Walk() {
    while (WalkRules(*run, 0, 0, 0xFFFFFFFFu) != STATUS_END) {
    }
    CloseListing(*run, &error);
  }
  std::string error;
};

TEST(Values, FieldPastOffset0xFFFFFFFFIsAnError) {
  std::string bytes(8, '\1');
  Prepared p(Rules({"-1 T 0 1 0", "7 A 0 -1 0 0", "0 0 0 0 0"}), bytes);
  p.run->lOffset = 0xFFFFFFFEu;
  p.Walk();
  EXPECT_EQ(p.run->end.kind, END_ERROR);
  EXPECT_EQ(p.run->end.lOffset, 0xFFFFFFFEu);
  EXPECT_STREQ(p.run->end.sMessage,
               "Offsets beyond 0xFFFFFFFF cannot be listed (file too large)");
}

TEST(Values, FieldEndingAtOffset0xFFFFFFFFIsRead) {
  std::string bytes("\x01\x02\x03", 3);
  Prepared p(Rules({"-1 T 0 1 1", "3 A 0 -1 0 0", "0 0 0 0 0"}), bytes);
  p.run->lOffset = 0xFFFFFFFDu;
  p.Walk();
  // Nothing starts at the last offset, the limit of every walk.
  EXPECT_STREQ(p.run->end.sMessage, "No rule(s) match");
  EXPECT_EQ(p.run->end.lOffset, 0xFFFFFFFFu);
  EXPECT_NE(p.listing.find(Line(0, "A(00)", "0258")), std::string::npos);
}

// A block of size 0x7FFFFFFF starting near the top of the offsets: its end
// lies past 0xFFFFFFFF and must not wrap to an offset behind its start, or
// its member could never run ("No rule(s) match").
TEST(Values, BlockSizeReachingPastTheLastOffset) {
  std::string bytes("\1\2\3", 3);
  Prepared p(Rules({"-1 T 0 2 0", "0 .. 0 -1 2147483647 0", "2 T 0 1 0 -1",
                    "0 0 0 0 0", "0 0 0 0 0"}),
             bytes);
  p.run->lOffset = 0xF0000000u;
  p.Walk();
  EXPECT_EQ(p.run->end.kind, END_EOF);
  EXPECT_EQ(p.run->end.lOffset, 0xF0000003u);
}

// The end of the file comes before the size measured at the start, at a
// field boundary: that is no normal end.
TEST(Values, FileThatShrinksWhileListed) {
  std::string dir = test::MakeTempDir();
  std::string path = dir + "/data.bin";
  test::WriteFile(path, std::string(3 * kBinaryBufferSize, '\1'));
  auto run = std::make_unique<RunState>();
  auto in = std::make_unique<Input>();
  std::string listing, error;
  InitRun(*run, SINK_TEXT, -1, &listing);
  run->params.sBinaryName = "data.bin";
  ASSERT_TRUE(OpenBinary(run->binary, path.c_str()));
  ASSERT_TRUE(SetRange(*run, 3 * kBinaryBufferSize));
  ASSERT_EQ(truncate(path.c_str(), kBinaryBufferSize), 0);
  std::string rules = Rules({"-1 T 0 1 0", "3 A 4 -1 0 0", "0 0 0 0 0"});
  InitMemoryInput(*in, rules.data(), rules.size());
  ASSERT_TRUE(ReadRules(*run, *in));
  PlanEntries(*run);
  StartSink(*run);
  while (WalkRules(*run, 0, 0, 0xFFFFFFFFu) != STATUS_END) {
  }
  EXPECT_EQ(CloseListing(*run, &error), 3);
  EXPECT_EQ(error, "\nERROR(offset 0x2000): File changed while it was listed\n");
  close(run->binary.fd);
  test::RemoveTree(dir);
}

}  // namespace
}  // namespace vexlor
