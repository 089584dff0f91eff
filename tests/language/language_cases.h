// What the tables of the language tests share: a row of rule source, bytes,
// parameters and expected listing; a rule source from its lines, bytes from
// a literal that holds zero bytes, each row's test name from its own name,
// the checks of a row's text, JSON and view listings, and a listing of
// bytes that come through a pipe.
#ifndef VEXLOR_TESTS_LANGUAGE_LANGUAGE_CASES_H_
#define VEXLOR_TESTS_LANGUAGE_LANGUAGE_CASES_H_

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "interpreter/tests/e2e_support.h"
#include "tests/support/run_program.h"

namespace vexlor::test {

/// A row: a rule source, the bytes of data.bin, the parameters, the text
/// listing, standard error and exit code of the run; and the JSON objects
/// of the same run after the header, up to the end line (which is not
/// compared), each a JSON text. An empty listing or list of objects is not
/// compared where the check says so.
struct Case {
  std::string name;
  std::string source;
  std::string data;
  std::vector<std::string> params;
  std::string out;
  std::string err;
  int code;
  std::vector<std::string> objects = {};
};

/// A failing row prints as its name.
void PrintTo(const Case& c, std::ostream* os);

/// The start of a listing of data.bin from offset 0.
inline const std::string X = Head() + Off(0);

/// The lines of an error at `offset` (hexadecimal digits).
std::string Error(const std::string& offset, const std::string& message);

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
void ExpectTextListing(const Case& c);

/// Lists a row as JSON and as the HTML view: the JSON listing parses, line
/// by line, with the row's exit code and the row's objects (none given:
/// not compared); the view has the same exit code, and its model decodes,
/// by the page's own script, to that JSON listing followed by the page's
/// own line. Skips where Node is not installed.
void ExpectJsonAndView(const Case& c);

/// Compiles `source` with vexl4gl and lists data.bin holding `data` with
/// vexlfi `options` from a pipe (/dev/fd/3), as a user's shell would.
RunResult ListFromAPipe(const std::string& source, const std::string& data,
                        const std::vector<std::string>& options = {});

}  // namespace vexlor::test

#endif  // VEXLOR_TESTS_LANGUAGE_LANGUAGE_CASES_H_
