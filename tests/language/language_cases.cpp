/*
 * Checks one row of a language test table: the rule source is compiled in memory, the row's bytes
 * are listed with the resulting rules, and the output is compared with the row. The JSON and view
 * check lists the same bytes twice and holds the page's model, decoded by an external Node
 * process, against the JSON listing. A separate path runs the built programs under a shell, for
 * bytes that must arrive through a pipe.
 */
#include "tests/language/language_cases.h"

#include <nlohmann/json.hpp>

#include "compiler/compiler.h"
#include "interpreter/listing.h"
#include "tests/support/json_lines.h"

namespace vexlor::test {

using nlohmann::json;

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::string Error(const std::string& offset, const std::string& message) {
  return "\nERROR(offset 0x" + offset + "): " + message + "\n";
}

void ExpectTextListing(const Case& c) {
  compiler::Outcome compiled = compiler::Compile("SAMPLE.RUL", c.source);
  ASSERT_EQ(compiled.status, 0) << compiled.error;
  MemoryListing r = ListInMemory(compiled.rules, c.data, c.params);
  if (!c.out.empty()) {
    EXPECT_EQ(r.listing, c.out);
  }
  EXPECT_EQ(r.error, c.err);
  EXPECT_EQ(r.exit_code, c.code);
}

namespace {

// What a page's model decodes to by the page's own script, run by Node
// (interpreter/html/tests/decode_page.js): the JSON listing and the page's
// line; "no node" where Node is missing.
std::string Decoded(const std::string& page) {
  std::string dir = MakeTempDir();
  WriteFile(dir + "/page.html", page);
  RunResult r = RunProgram(
      "/bin/sh",
      {"-c", "command -v node >/dev/null || { echo no node; exit 0; }; node \"$0\" \"$1\"",
       SourcePath("interpreter/html/tests/decode_page.js"), dir + "/page.html"},
      RunOptions{});
  RemoveTree(dir);
  if (r.out == "no node\n") return "no node";
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return r.out;
}

}  // namespace

void ExpectJsonAndView(const Case& c) {
  compiler::Outcome compiled = compiler::Compile("SAMPLE.RUL", c.source);
  ASSERT_EQ(compiled.status, 0) << compiled.error;
  MemoryListing js = ListInMemory(compiled.rules, c.data, c.params, SINK_JSON);
  EXPECT_EQ(js.exit_code, c.code);
  std::vector<json> objects = JsonLines(js.listing);
  ASSERT_GE(objects.size(), 2u) << js.listing;
  if (!c.objects.empty()) {
    // The first object is the header and the last the end line, so only those between are
    // compared. The size check above, at least two, keeps this range valid.
    std::vector<json> values(objects.begin() + 1, objects.end() - 1);
    ASSERT_EQ(values.size(), c.objects.size()) << js.listing;
    for (size_t i = 0; i < values.size(); ++i)
      EXPECT_EQ(values[i], json::parse(c.objects[i])) << "object " << i;
  }
  MemoryListing page = ListInMemory(compiled.rules, c.data, c.params, SINK_HTML);
  EXPECT_EQ(page.exit_code, c.code);
  std::string decoded = Decoded(page.listing);
  if (decoded == "no node") GTEST_SKIP() << "node is not installed";
  EXPECT_EQ(decoded.substr(0, js.listing.size()), js.listing);
  // Searching from the end of the JSON listing must find the page's line at that very position, so
  // stray output between the two fails.
  EXPECT_EQ(decoded.find("{\"page\":", js.listing.size()), js.listing.size());
}

RunResult ListFromAPipe(const std::string& source, const std::string& data,
                        const std::vector<std::string>& options) {
  std::string dir = MakeTempDir();
  WriteFile(dir + "/SAMPLE.RUL", source);
  WriteFile(dir + "/data.bin", data);
  RunOptions run;
  run.cwd = dir;
  RunResult compiled = RunProgram(BinPath("vexl4gl"), {"SAMPLE.RUL"}, run);
  if (compiled.exit_code != 0) {
    ADD_FAILURE() << compiled.err;
    RemoveTree(dir);
    return compiled;
  }
  WriteFile(dir + "/rules.cmp", compiled.out);
  // $0 is vexlfi, "$@" its options; the file is the pipe on descriptor 3.
  std::vector<std::string> args = {
      "-c", "cat data.bin | { \"$0\" \"$@\" /dev/fd/3 < rules.cmp; } 3<&0",
      BinPath("vexlfi")};
  // The options land in "$@", ahead of /dev/fd/3. The group's 3<&0 copies the pipe to descriptor 3
  // before vexlfi's own standard input is replaced by rules.cmp, so both inputs can be read.
  args.insert(args.end(), options.begin(), options.end());
  RunResult r = RunProgram("/bin/sh", args, run);
  RemoveTree(dir);
  return r;
}

}  // namespace vexlor::test
