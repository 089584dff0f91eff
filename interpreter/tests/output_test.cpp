// The output buffer at its 16,384-byte bound: what is passed on and when,
// retract and discard on a full buffer, and a write that fails.
#include "interpreter/output.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>

namespace vexlor {
namespace {

class OutputBuffer : public ::testing::Test {
 protected:
  void SetUp() override { InitOutput(*out, -1, &written); }
  std::unique_ptr<Output> out = std::make_unique<Output>();
  std::string written;
};

TEST_F(OutputBuffer, FullBufferIsWrittenOnlyWhenTheNextByteDoesNotFit) {
  std::string full(kOutputBufferSize, 'a');
  OutBytes(*out, full.data(), full.size());
  EXPECT_EQ(OutPending(*out), kOutputBufferSize);
  EXPECT_EQ(OutRoom(*out), 0u);
  EXPECT_EQ(written, "");
  OutChar(*out, 'b');
  EXPECT_EQ(OutPending(*out), 1u);
  FlushOutput(*out);
  EXPECT_EQ(written, full + "b");
}

TEST_F(OutputBuffer, RetractAndDiscardOnAFullBuffer) {
  std::string full(kOutputBufferSize - 1, 'a');
  OutBytes(*out, full.data(), full.size());
  OutChar(*out, '"');  // the 16,384th byte
  RetractOutput(*out);
  EXPECT_EQ(OutPending(*out), kOutputBufferSize - 1);
  OutChar(*out, 'x');
  OutChar(*out, '"');  // does not fit: the buffer goes out first
  EXPECT_EQ(OutPending(*out), 1u);
  RetractOutput(*out);
  RetractOutput(*out);  // nothing pending: no effect
  OutChar(*out, 'y');
  DiscardOutput(*out);
  OutChar(*out, 'z');
  FlushOutput(*out);
  EXPECT_EQ(written, full + "x" + "z");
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
  for (auto& row : decimal)
    OutDecimal(*out, row.value, row.digits), OutChar(*out, ' ');
  OutHex(*out, "", 0xFFFFFFFFu, 8);
  OutChar(*out, ' ');
  OutHex(*out, "0x", 0xA5, 2);
  FlushOutput(*out);
  EXPECT_EQ(written, "0 -1 0012 -0012 123456789 -2147483648 FFFFFFFF 0xA5");
}

// The first failure is kept for the report; nothing more is tried.
TEST(OutputFailure, FailedWriteIsKept) {
  int fd = open("/dev/full", O_WRONLY);
  if (fd < 0) GTEST_SKIP() << "no /dev/full here";
  auto out = std::make_unique<Output>();
  InitOutput(*out, fd, nullptr);
  OutChar(*out, 'a');
  FlushOutput(*out);
  EXPECT_EQ(out->iError, ENOSPC);
  EXPECT_EQ(OutPending(*out), 0u);
  close(fd);
  InitOutput(*out, fd, nullptr);  // closed now
  OutChar(*out, 'a');
  FlushOutput(*out);
  EXPECT_EQ(out->iError, EBADF);
}

}  // namespace
}  // namespace vexlor
