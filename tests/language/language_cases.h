// What the tables of the language tests share: a rule source from its
// lines, bytes from a literal that holds zero bytes, each row's test name
// from its own name, and the check of a row's text listing.
#ifndef VEXLOR_TESTS_LANGUAGE_LANGUAGE_CASES_H_
#define VEXLOR_TESTS_LANGUAGE_LANGUAGE_CASES_H_

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <string>

#include "compiler/compiler.h"
#include "interpreter/listing.h"

namespace vexlor::test {

/// The lines, each ending in a line feed.
inline std::string Src(std::initializer_list<const char*> lines) {
  std::string s;
  for (const char* l : lines) s += std::string(l) + "\n";
  return s;
}

/// Every byte of a string literal, zero bytes included, but its terminator.
template <size_t N>
std::string B(const char (&s)[N]) {
  return std::string(s, N - 1);
}

/// A row's test name: its name with every character but letters and digits
/// as _, then its index, so that names stay unique.
template <class Row>
std::string RowTestName(const ::testing::TestParamInfo<Row>& info) {
  std::string name;
  for (char ch : info.param.name) {
    bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
              (ch >= '0' && ch <= '9');
    name += ok ? ch : '_';
  }
  return name + "_" + std::to_string(info.index);
}

/// Compiles a row's source and lists its bytes with its parameters: the
/// text listing as the row gives it (an empty one is not compared), its
/// standard error and exit code.
template <class Row>
void ExpectTextListing(const Row& c) {
  compiler::Outcome compiled = compiler::Compile("SAMPLE.RUL", c.source);
  ASSERT_EQ(compiled.status, 0) << compiled.error;
  MemoryListing r = ListInMemory(compiled.rules, c.data, c.params);
  if (!c.out.empty()) {
    EXPECT_EQ(r.listing, c.out);
  }
  EXPECT_EQ(r.error, c.err);
  EXPECT_EQ(r.exit_code, c.code);
}

}  // namespace vexlor::test

#endif  // VEXLOR_TESTS_LANGUAGE_LANGUAGE_CASES_H_
