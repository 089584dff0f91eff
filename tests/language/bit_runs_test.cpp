// A REPEAT whose one member is a BITS field lists its instances as a run of
// values, cut out of their bits a byte's worth at a time. Its listing must
// be the one the general instance loop makes: the twin of each source below
// differs only by a WHILE that always holds on the BITS field, which sends
// it the general way. The file is larger than the read buffer and the
// listings far larger than the output buffer, so that runs straddle reads
// and meet flush points; a field before the REPEAT leaves bits of a byte
// for the first value, and a sized RECORD around it ends a run inside a
// byte. A BITS field of one instance (one a pass, a RECORD's member) takes
// a short way of its own, which its twin must match too: the passes leave
// bits of a byte to the next, and the file ends inside a byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "interpreter/listing.h"
#include "interpreter/tests/e2e_support.h"
#include "tests/language/language_cases.h"
#include "tests/support/run_program.h"
#include "tests/support/twin_runs.h"

namespace vexlor::test {
namespace {

struct Shape {
  const char* name;
  std::vector<std::string> before;  // lines before the BITS field
  std::vector<std::string> after;   // lines after it
};

// The source of a shape for `bits` bits in `order`; with `bWhile`, the
// BITS field carries a WHILE that always holds.
std::string Source(const Shape& s, const char* order, int bits, bool bWhile) {
  std::string src = std::string("(ORDER) ") + order + "\n";
  for (const std::string& l : s.before) src += l + "\n";
  if (bWhile) src += "WHILE 1 <=> 1\n";
  src += "BITS B " + std::to_string(bits) + "\n";
  for (const std::string& l : s.after) src += l + "\n";
  return src;
}

std::string Compiled(const std::string& source) {
  compiler::Outcome c = compiler::Compile("SAMPLE.RUL", source);
  EXPECT_EQ(c.status, 0) << c.error;
  return c.rules;
}

std::string Bytes(size_t n) {
  std::string data(n, '\0');
  uint32_t x = 2463534242u;
  for (char& c : data) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x >> 24);
  }
  return data;
}

RunResult List(const std::string& dir, const std::string& rules,
               const std::vector<std::string>& words) {
  std::vector<std::string> args;
  std::vector<std::string> params;
  for (const std::string& w : words) (w[0] == '-' ? args : params).push_back(w);
  args.push_back("data.bin");
  args.insert(args.end(), params.begin(), params.end());
  return ListInFolder(dir, rules, args);
}

TEST(BitRuns, ListAsTheGeneralLoopDoes) {
  const std::vector<Shape> shapes = {
      {"repeat", {"REPEAT"}, {"END"}},
      {"bits left before it", {"BITS P 3", "REPEAT"}, {"END"}},
      {"in a sized record", {"RECORD R 40", "BITS P 5", "REPEAT"},
       {"END", "END 7"}},
      {"one a pass", {}, {}},
      {"one a pass after bits", {"BITS P 3"}, {}},
      {"a record's member", {"RECORD R", "BITS P 5"}, {"BITS Q 2", "END"}},
  };
  const std::vector<int> widths = {1, 3, 13, 58, 64};
  const std::vector<std::vector<std::string>> params = {
      {}, {"S4001", "L3003"}, {"--json", "S777"},
  };
  std::string data = Bytes(9003);
  std::string dir = MakeTempDir();
  ASSERT_TRUE(WriteFile(dir + "/data.bin", data));
  for (const Shape& s : shapes) {
    for (const char* order : {"LSB", "MSB"}) {
      for (int bits : widths) {
        std::string fast = Compiled(Source(s, order, bits, false));
        std::string slow = Compiled(Source(s, order, bits, true));
        for (const auto& words : params) {
          std::string what = std::string(s.name) + " " + order + " " +
                             std::to_string(bits) + " bits with";
          for (const std::string& w : words) what += " " + w;
          SCOPED_TRACE(what);
          RunResult a = List(dir, slow, words);
          RunResult b = List(dir, fast, words);
          ASSERT_FALSE(a.timed_out || b.timed_out);
          EXPECT_GT(a.out.size(), 1000u);
          EXPECT_EQ(Difference(b, a), "");
        }
        // In memory every value lies in the buffer.
        for (SinkKind kind : {SINK_TEXT, SINK_JSON}) {
          MemoryListing a = ListInMemory(slow, data, {"S3"}, kind);
          MemoryListing b = ListInMemory(fast, data, {"S3"}, kind);
          EXPECT_EQ(Parting(b.listing, a.listing), "");
          EXPECT_EQ(b.error, a.error);
        }
      }
    }
  }
  RemoveTree(dir);
}

}  // namespace
}  // namespace vexlor::test
