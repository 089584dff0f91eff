// What an AT remembers of its visits, and how the input is repositioned
// for one.
#include "interpreter/visits.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "interpreter/binary_file.h"

namespace vexlor {
namespace {

TEST(Visits, AgainOnlyFromTheSamePlace) {
  auto t = std::make_unique<VisitTable>();
  ResetVisits(*t);
  EXPECT_EQ(MarkVisit(*t, 3, 100, 0x40), VISIT_NEW);
  EXPECT_EQ(MarkVisit(*t, 3, 100, 0x80), VISIT_NEW);
  EXPECT_EQ(MarkVisit(*t, 3, 100, 0x40), VISIT_AGAIN);
  // Another AT rule keeps its own targets.
  EXPECT_EQ(MarkVisit(*t, 4, 100, 0x40), VISIT_NEW);
  // Met at another offset: the rule's targets are forgotten.
  EXPECT_EQ(MarkVisit(*t, 3, 120, 0x40), VISIT_NEW);
  EXPECT_EQ(MarkVisit(*t, 3, 120, 0x80), VISIT_NEW);
  EXPECT_EQ(MarkVisit(*t, 4, 100, 0x40), VISIT_AGAIN);
}

TEST(Visits, AtMostTheLimitAtOnceAndForgottenOnesFreeRoom) {
  auto t = std::make_unique<VisitTable>();
  ResetVisits(*t);
  for (uint32_t i = 0; i < kMaxVisits; ++i)
    ASSERT_EQ(MarkVisit(*t, 7, 0, i * 3), VISIT_NEW) << i;
  EXPECT_EQ(MarkVisit(*t, 7, 0, 1), VISIT_FULL);
  EXPECT_EQ(MarkVisit(*t, 8, 0, 1), VISIT_FULL);
  EXPECT_EQ(MarkVisit(*t, 7, 0, 3 * (kMaxVisits - 1)), VISIT_AGAIN);
  // Rule 7 met elsewhere gives all its room back, to any rule.
  EXPECT_EQ(MarkVisit(*t, 7, 9, 5), VISIT_NEW);
  for (uint32_t i = 1; i < kMaxVisits; ++i)
    ASSERT_EQ(MarkVisit(*t, 8, 0, i), VISIT_NEW) << i;
  EXPECT_EQ(MarkVisit(*t, 8, 0, 0), VISIT_FULL);
  ResetVisits(*t);
  EXPECT_EQ(MarkVisit(*t, 8, 0, 1), VISIT_NEW);
}

// A file of `n` bytes, each its offset's low byte.
std::string MakeFile(size_t n) {
  char name[] = "/tmp/vexlor-seek-XXXXXX";
  int fd = mkstemp(name);
  std::string bytes(n, '\0');
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(i);
  EXPECT_EQ(write(fd, bytes.data(), n), static_cast<ssize_t>(n));
  close(fd);
  return name;
}

TEST(InputSeek, WithinTheBufferAndBeyondItAndBack) {
  std::string name = MakeFile(3 * kBinaryBufferSize);
  auto in = std::make_unique<Input>();
  ASSERT_TRUE(OpenBinary(*in, name.c_str()));
  EXPECT_TRUE(InputCanSeek(*in));
  unsigned char b[4];
  uint64_t at = 0;
  ASSERT_EQ(InputRead(*in, b, 4), 4);
  at += 4;
  struct {
    uint64_t target;
  } rows[] = {{2}, {kBinaryBufferSize - 1}, {2 * kBinaryBufferSize + 5}, {6},
              {kBinaryBufferSize}};
  for (auto& row : rows) {
    SCOPED_TRACE(row.target);
    ASSERT_TRUE(InputSeek(*in, at, row.target));
    ASSERT_EQ(InputRead(*in, b, 2), 2);
    EXPECT_EQ(b[0], static_cast<unsigned char>(row.target));
    EXPECT_EQ(b[1], static_cast<unsigned char>(row.target + 1));
    at = row.target + 2;
  }
  // A skip by the file's position leaves no stale bytes behind it.
  ASSERT_EQ(InputSkip(*in, kBinaryBufferSize), kBinaryBufferSize);
  at += kBinaryBufferSize;
  ASSERT_TRUE(InputSeek(*in, at, at - 3));
  ASSERT_EQ(InputRead(*in, b, 1), 1);
  EXPECT_EQ(b[0], static_cast<unsigned char>(at - 3));
  close(in->fd);
  unlink(name.c_str());
}

TEST(InputSeek, PipesCannotMemoryCan) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  auto in = std::make_unique<Input>();
  InitInput(*in, fds[0]);
  EXPECT_FALSE(InputCanSeek(*in));
  close(fds[0]);
  close(fds[1]);
  static const char kBytes[] = "abcdef";
  InitMemoryInput(*in, kBytes, 6);
  EXPECT_TRUE(InputCanSeek(*in));
  unsigned char b;
  ASSERT_TRUE(InputSeek(*in, 0, 4));
  ASSERT_EQ(InputRead(*in, &b, 1), 1);
  EXPECT_EQ(b, 'e');
}

}  // namespace
}  // namespace vexlor
