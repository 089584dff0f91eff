// The instances of a HEX rule whose count and criterion cannot change
// during its visit go in one step: hidden bytes are passed over (unread on
// a file), hidden bytes under (OMIT0) are scanned for their zero lines, and
// listed bytes reach the sink a line at a time. The listing must be the
// one the byte-by-byte loop makes: the twin of each rule file below differs
// only by a WHILE on .OFFSET that always holds, which changes with every
// byte and so sends the same rule the byte-by-byte way. The file is larger
// than the read buffer, so that runs straddle reads, and ends inside a run.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "interpreter/listing.h"
#include "interpreter/tests/e2e_support.h"
#include "tests/support/run_program.h"
#include "tests/support/twin_runs.h"

namespace vexlor::test {
namespace {

// (ORDER) LSB / USHORT N / [omit marks] HEX D <count> / [WHILE .OFFSET >= 0]
// / XTINY T, where <count> is N (`bRef`) or 5000.
std::string HexRules(int omit, bool bRef, bool bWhile) {
  std::string hex = "38 D " + std::to_string(omit | (bRef ? 1 : 0)) + " " +
                    (bRef ? "0" : "5000") + " 0 2";
  return Rules({"-1 T 0 3 0", "33 N 0 1 0 1", hex.c_str(), "5 T 0 1 0 0",
                "0 0 0 0 0", bWhile ? "4 1 0 -1 0" : "0 0 0 0 0",
                "0 0 0 0 0"});
}

// Bytes with runs of zeros (for (OMIT0)) and letters, and counts that
// reach past the read buffer.
std::string Bytes(size_t n) {
  std::string data(n, '\0');
  uint32_t x = 4242;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    uint32_t r = x >> 16;
    bool zeros = (i / 700) % 3 == 1;
    data[i] = zeros ? '\0' : r % 3 == 0 ? static_cast<char>('A' + r % 26)
                                        : static_cast<char>(r >> 3);
  }
  // The first count: 9,000 bytes, over the first seam of the read buffer.
  data[0] = static_cast<char>(9000 & 0xFF);
  data[1] = static_cast<char>(9000 >> 8);
  return data;
}

TEST(HexRun, ListsAsTheByteByByteLoopDoes) {
  constexpr int kOmit = 4, kOmit0 = 8;
  const std::vector<std::vector<std::string>> params = {
      {"data.bin"},          {"data.bin", "W1"},
      {"data.bin", "S4100"}, {"data.bin", "S0x2329", "L3000"},
      {"data.bin", "L9001"}, {"--json", "data.bin"},
      {"--json", "data.bin", "S8195", "L20000"},
  };
  std::string data = Bytes(70001);
  std::string dir = MakeTempDir();
  ASSERT_TRUE(WriteFile(dir + "/data.bin", data));
  for (int omit : {0, kOmit, kOmit0, kOmit | kOmit0}) {
    for (bool bRef : {true, false}) {
      for (const auto& words : params) {
        std::string what = "omit " + std::to_string(omit) +
                           (bRef ? ", count N," : ", count 5000,");
        for (const std::string& w : words) what += " " + w;
        SCOPED_TRACE(what);
        RunResult slow = ListInFolder(dir, HexRules(omit, bRef, true), words);
        RunResult fast = ListInFolder(dir, HexRules(omit, bRef, false), words);
        ASSERT_FALSE(slow.timed_out || fast.timed_out);
        EXPECT_GT(slow.out.size(), 40u);
        EXPECT_EQ(Difference(fast, slow), "");
      }
    }
  }
  RemoveTree(dir);
}

// A HEX rule whose only criterion is WHILE (.PEEK != b) goes in one step up
// to the next b; its twin's criterion says the same in a longer expression,
// which sends it the byte-by-byte way.
TEST(HexRun, StopsWhereItsCriterionRefusesAByte) {
  std::string dir = MakeTempDir();
  auto compile = [&dir](const std::string& source) {
    WriteFile(dir + "/hex.rul", source);
    return RunProgram(BinPath("vexl4gl"), {"-q", dir + "/hex.rul"}).out;
  };
  const std::vector<std::vector<std::string>> params = {
      {"data.bin"}, {"data.bin", "S4100"}, {"data.bin", "S0x2329", "L3000"},
      {"--json", "data.bin", "S8195", "L20000"}};
  ASSERT_TRUE(WriteFile(dir + "/data.bin", Bytes(70001)));
  for (const char* omit : {"", "(OMIT) D\n", "(OMIT0) D\n"}) {
    for (const char* count : {"-1", "N"}) {
      auto source = [&](const char* criterion) {
        return std::string("(ORDER) LSB\nUSHORT N\nWHILE ") + criterion +
               "\nHEX D " + count + "\nXTINY T\n" + omit;
      };
      std::string fast = compile(source("(.PEEK != 0x41)"));
      std::string slow = compile(source("(.PEEK != 0x41 && .OFFSET >= 0)"));
      ASSERT_FALSE(fast.empty());
      for (const auto& words : params) {
        std::string what = std::string(omit) + "count " + count + ",";
        for (const std::string& w : words) what += " " + w;
        SCOPED_TRACE(what);
        RunResult a = ListInFolder(dir, fast, words);
        RunResult b = ListInFolder(dir, slow, words);
        EXPECT_GT(b.out.size(), 40u);
        EXPECT_EQ(Difference(a, b), "");
      }
    }
  }
  RemoveTree(dir);
}

// An omitted HEX rule of 3 GiB over a file with a hole: passed over by the
// file's position, it takes no time; read byte by byte it would take
// minutes. What follows it is read where it lies.
TEST(HexRun, PassesOverHiddenBytesWithoutReadingThem) {
  std::string dir = MakeTempDir();
  std::string path = dir + "/sparse.bin";
  constexpr uint32_t kCount = 0xC0000000u;
  std::string head = {'\x00', '\x00', '\x00', '\xC0'};
  ASSERT_TRUE(WriteFile(path, head));
  int fd = open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, "\x5A", 1, 4 + off_t{kCount}), 1);
  close(fd);
  // (ORDER) LSB / ULONG N / (OMIT) HEX D N / XTINY T / EXIT
  std::string rules = Rules({"-1 T 0 4 0", "34 N 0 1 0 1", "38 D 5 0 0 2",
                             "5 T 0 1 0 3", "18 . 0 1 0 0", "0 0 0 0 0",
                             "0 0 0 0 0", "0 0 0 0 0", "0 0 0 0 0"});
  RunOptions options;
  options.stdin_bytes = rules;
  options.cwd = dir;
  options.timeout_seconds = 20;
  RunResult r = RunProgram(BinPath("vexlfi"), {"-q", "sparse.bin"}, options);
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find(".OFFSET:  0xC0000004"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("0x5A"), std::string::npos) << r.out;
  RemoveTree(dir);
}

}  // namespace
}  // namespace vexlor::test
