// The output buffer at its 16,384-byte bound: what reaches the descriptor
// and when, and retract and discard on a full buffer.
#include "interpreter/output.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace vexlor {
namespace {

class OutputBuffer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(fds), 0);
    SetOutputFd(fds[1]);
    DiscardOutput();
  }
  void TearDown() override {
    DiscardOutput();
    SetOutputFd(1);
    close(fds[0]);
    close(fds[1]);
  }
  // What has been written to the descriptor so far.
  std::string Written() {
    close(fds[1]);
    std::string all;
    char buf[4096];
    ssize_t r;
    while ((r = read(fds[0], buf, sizeof buf)) > 0) all.append(buf, r);
    fds[1] = -1;
    return all;
  }
  int fds[2];
};

TEST_F(OutputBuffer, FullBufferIsWrittenOnlyWhenTheNextByteDoesNotFit) {
  std::string full(kOutputBufferSize, 'a');
  OutBytes(full.data(), full.size());
  EXPECT_EQ(OutPending(), kOutputBufferSize);
  EXPECT_EQ(OutRoom(), 0u);
  OutChar('b');
  EXPECT_EQ(OutPending(), 1u);
  FlushOutput();
  EXPECT_EQ(Written(), full + "b");
}

TEST_F(OutputBuffer, RetractAndDiscardOnAFullBuffer) {
  std::string full(kOutputBufferSize - 1, 'a');
  OutBytes(full.data(), full.size());
  OutChar('"');  // the 16,384th byte
  RetractOutput();
  EXPECT_EQ(OutPending(), kOutputBufferSize - 1);
  OutChar('x');
  OutChar('"');  // does not fit: the buffer goes out first
  EXPECT_EQ(OutPending(), 1u);
  RetractOutput();
  RetractOutput();  // nothing pending: no effect
  OutChar('y');
  DiscardOutput();
  OutChar('z');
  FlushOutput();
  EXPECT_EQ(Written(), full + "x" + "z");
}

TEST_F(OutputBuffer, NumberFormats) {
  struct {
    int32_t value;
    int digits;
    const char* text;
  } decimal[] = {{0, 1, "0"},          {-1, 1, "-1"},
                 {12, 4, "0012"},      {-12, 4, "-0012"},
                 {123456789, 6, "123456789"},
                 {INT32_MIN, 6, "-2147483648"}};
  for (auto& row : decimal) OutDecimal(row.value, row.digits), OutChar(' ');
  OutHex("", 0xFFFFFFFFu, 8);
  OutChar(' ');
  OutHex("0x", 0xA5, 2);
  FlushOutput();
  EXPECT_EQ(Written(),
            "0 -1 0012 -0012 123456789 -2147483648 FFFFFFFF 0xA5");
}

}  // namespace
}  // namespace vexlor
