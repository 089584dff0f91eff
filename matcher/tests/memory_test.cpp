// Running out of memory while the module copies a separator or a field. The
// global allocator of this test program fails on request, so these cases run
// in a program of their own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "matcher/matcher.h"

namespace {
int allocations_left = -1;  // allocations that still succeed; -1: all
}  // namespace

void* operator new(std::size_t size) {
  if (allocations_left == 0) throw std::bad_alloc();
  if (allocations_left > 0) --allocations_left;
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
// Kept out of line: inlined next to a "new", the compiler would take the
// free() here for a mismatch with that new.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace vexlor {
namespace {

// Long enough that no string keeps it inside itself without allocating.
const std::string kLong(40, 'x');

TEST(MatcherOutOfMemory, SeparatorIsKept) {
  init_matcher();
  const std::string separator = "(" + kLong + "|;)";
  for (int left : {0, 1}) {  // the pattern text's copy, the form's copy
    SCOPED_TRACE(left);
    allocations_left = left;
    const char* form = set_field_separator(separator);
    allocations_left = -1;
    EXPECT_EQ(form, nullptr);
  }
  // Lines still split at blanks, not at ";".
  std::string line = "a;b c\r\n";
  std::FILE* file = fmemopen(line.data(), line.size(), "r");
  ASSERT_NE(file, nullptr);
  char buffer[64];
  ASSERT_EQ(read_line(buffer, sizeof buffer, file), 0);
  std::fclose(file);
  EXPECT_EQ(field_count(), 2);
  EXPECT_EQ(field_table()[1], "a;b");
}

TEST(MatcherOutOfMemory, SplitKeepsTheFieldsStoredSoFar) {
  const std::string text = kLong + "1 " + kLong + "2 " + kLong + "3";
  char form[kPatternSize];
  compile_pattern(" ", form);
  struct Case {
    int allocations;  // before the one that fails
    int fields;
  } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.allocations);
    FieldTable table;
    allocations_left = c.allocations;
    int count = split_fields(text, table, form);
    allocations_left = -1;
    EXPECT_EQ(count, c.fields);
    EXPECT_EQ(table[0], c.allocations == 0 ? "" : text);
    for (int i = 1; i <= count; ++i)
      EXPECT_EQ(table[i], kLong + std::to_string(i));
  }
}

}  // namespace
}  // namespace vexlor
