// A block whose instances all read the same fields of fixed counts takes a
// short way through the walk when an instance lies wholly in the read
// buffer. Its listing must be the one the general instance loop makes: the
// twin of each rule file below differs only by a WHILE that always holds,
// which sends the same block the general way. The file is larger than the
// read buffer and the listing far larger than the output buffer, so that
// instances straddle reads and lines meet flush points; it ends inside an
// instance.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interpreter/listing.h"
#include "interpreter/tests/e2e_support.h"
#include "tests/support/run_program.h"
#include "tests/support/twin_runs.h"

namespace vexlor::test {
namespace {

struct Twins {
  const char* name;
  std::string fast;  // the block of fixed instances
  std::string slow;  // the same with a WHILE that always holds
};

// `order` 0: LSB, 1: MSB. The compiled form of
//   (OMIT0) B / REPEAT / TINY A 3 / SHORT B / XLONG C / ASCII T 5 /
//   DFLOAT D / [WHILE 1 <=> 1] XSHORT E / END
std::string Mixed(int order, bool bWhile) {
  return Rules({("-1 T 0 7 " + std::to_string(order)).c_str(),
                "0 .. 0 -1 -1 0", "2 A 0 3 0 2", "3 B 8 1 0 3",
                "7 C 0 1 0 4", "1 T 0 5 0 5", "10 D 0 1 0 6", "6 E 0 1 0 -1",
                "0 0 0 0 0", "0 0 0 0 0", "0 0 0 0 0", "0 0 0 0 0",
                "0 0 0 0 0", "0 0 0 0 0", bWhile ? "1 0 0 1 1" : "0 0 0 0 0"});
}

// (OMIT) Q.H / (OMIT0) Q.A / REPEAT / RECORD Q 2 / TINY A 2 / XSHORT H /
// [WHILE 1 <=> 1] LONG L / END / END: a named block inside another.
std::string Nested(bool bWhile) {
  return Rules({"-1 T 0 5 -1", "0 .. 0 -1 -1 0", "0 Q 0 2 -1 -1",
                "2 A 8 2 0 3", "6 H 4 1 0 4", "4 L 0 1 0 -1", "0 0 0 0 0",
                "0 0 0 0 0", "0 0 0 0 0", "0 0 0 0 0",
                bWhile ? "1 0 0 1 1" : "0 0 0 0 0"});
}

// REPEAT / [WHILE 1 <=> 1] SHORT V / END: one number a block instance,
// whose instances go to the listing as runs of visits.
std::string OneNumber(bool bWhile) {
  return Rules({"-1 T 0 2 0", "0 .. 0 -1 -1 0", "3 V 0 1 0 -1", "0 0 0 0 0",
                bWhile ? "1 0 0 1 1" : "0 0 0 0 0"});
}

// (ORDER) MSB / [WHILE 1 <=> 1] XLONG X 3124 / DFLOAT D 7 / TINY T 2:
// runs of a field's instances.
std::string Counted(bool bWhile) {
  return Rules({"-1 T 0 3 1", "7 X 0 3124 0 1", "10 D 0 7 0 2",
                "2 T 0 2 0 0", bWhile ? "1 0 0 1 1" : "0 0 0 0 0",
                "0 0 0 0 0", "0 0 0 0 0"});
}

// Bytes with many zeros (for (OMIT0)) and letters (for text runs).
std::string Bytes(size_t n) {
  std::string data(n, '\0');
  uint32_t x = 12345;
  for (char& c : data) {
    x = x * 1103515245u + 12345u;
    uint32_t r = x >> 16;
    c = r % 4 == 0 ? '\0' : r % 4 == 1 ? static_cast<char>('A' + r % 26)
                                       : static_cast<char>(r >> 4);
  }
  return data;
}

RunResult List(const std::string& dir, const std::string& rules,
               const std::vector<std::string>& words) {
  std::vector<std::string> args = {"data.bin"};
  args.insert(args.end(), words.begin(), words.end());
  return ListInFolder(dir, rules, args);
}

TEST(FixedBlock, ListsAsTheGeneralLoopDoes) {
  const std::vector<Twins> twins = {
      {"mixed", Mixed(0, false), Mixed(0, true)},
      {"mixed_msb", Mixed(1, false), Mixed(1, true)},
      {"nested", Nested(false), Nested(true)},
      {"one number", OneNumber(false), OneNumber(true)},
      {"counted", Counted(false), Counted(true)},
  };
  const std::vector<std::vector<std::string>> params = {
      {},           {"W1"},          {"W3"},      {"S12345"},
      {"S0x3001", "W7"}, {"S9000", "L5000"}, {"L16387"}, {"S50000"},
  };
  std::string data = Bytes(50003);
  std::string dir = MakeTempDir();
  ASSERT_TRUE(WriteFile(dir + "/data.bin", data));
  for (const Twins& t : twins) {
    for (const auto& words : params) {
      std::string what = std::string(t.name) + " with";
      for (const std::string& w : words) what += " " + w;
      SCOPED_TRACE(what);
      RunResult slow = List(dir, t.slow, words);
      RunResult fast = List(dir, t.fast, words);
      ASSERT_FALSE(slow.timed_out || fast.timed_out);
      EXPECT_GT(slow.out.size(), 40u);
      EXPECT_EQ(Difference(fast, slow), "");
      // In memory every instance lies in the buffer.
      MemoryListing mem = ListInMemory(t.fast, data, words);
      EXPECT_EQ(mem.listing, slow.out);
      EXPECT_EQ(mem.error, AfterPreamble(slow.err));
      EXPECT_EQ(mem.exit_code, slow.exit_code);
    }
  }
  RemoveTree(dir);
}

}  // namespace
}  // namespace vexlor::test
