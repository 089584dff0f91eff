// Label lookup: absolute labels spelled in full, resolved after the last
// line, whatever the nesting.
#include "compiler/labels.h"

#include <gtest/gtest.h>

#include "compiler/compiler.h"

namespace vexlor::compiler {
namespace {

TEST(LookupLabel, FindsAbsoluteLabelsOnly) {
  std::unique_ptr<Compilation> c = BeginRun();
  TakeText(*c, "TINY N\nRECORD file\nRECORD hdr\nTINY count\nEND\nTINY N\nEND\n");
  struct {
    const char* text;
    Count rule;  // -2: not a label
  } cases[] = {
      {"N", 0},          {"file", 1},       {"file.hdr", 2},
      {"file.hdr.count", 3},                {"file.N", 4},
      {".OFFSET", -1},   {"count", -2},     {"hdr.count", -2},
      {"file..hdr", -2}, {"file.", -2},     {".file", -2},
      {"", -2},          {"FILE", -2},      {"file.hdr.count.x", -2},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    Count rule = -2;
    bool found = LookupLabel(*c, k.text, &rule);
    EXPECT_EQ(found, k.rule != -2);
    if (found) {
      EXPECT_EQ(rule, k.rule);
    }
  }
}

}  // namespace
}  // namespace vexlor::compiler
