// JSON schema 2 (--json --schema 2) beside schema 1: every rule that can
// repeat carries its instance number in the path, whatever its count is on
// this file; each object carries its pass, label and index; the header says
// "schema":2. Rows compare the two schemas' objects; a check over the
// shipped rules and samples holds every object's keys to its path.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <regex>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "interpreter/listing.h"
#include "tests/support/run_program.h"

namespace vexlor::test {
namespace {

using nlohmann::json;

std::vector<json> Objects(const std::string& source, const std::string& data, int schema) {
  compiler::Outcome o = compiler::Compile("r.rul", source);
  EXPECT_EQ(o.status, 0) << o.error;
  MemoryListing r = ListInMemory(o.rules, data, {}, SINK_JSON, "data.bin", schema);
  std::vector<json> lines;
  size_t at = 0;
  for (size_t end; (end = r.listing.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(json::parse(r.listing.substr(at, end - at)));
  return lines;
}

// "path pass label index" of each value object (not the header or end).
std::vector<std::string> Shapes(const std::vector<json>& lines) {
  std::vector<std::string> shapes;
  for (const json& l : lines) {
    if (!l.contains("path")) continue;
    std::string s = l["path"].get<std::string>() + " " + l["type"].get<std::string>();
    if (l.contains("pass"))
      s += " " + l["pass"].dump() + " " + l["label"].get<std::string>() + " " +
           l["index"].dump();
    shapes.push_back(s);
  }
  return shapes;
}

TEST(Schema2, PathsOfOneShapeBesideSchema1) {
  struct Case {
    const char* name;
    std::string source, data;
    std::vector<std::string> schema1, schema2;
  } cases[] = {
      // A table of one row keeps its row number: scripts find ROW[0].
      {"a count of 1 from the file", "TINY N\nRECORD ROW N\n  TINY A\nEND\nEXIT\n",
       "\x01\x07",
       {"N TINY", "ROW RECORD", "ROW.A TINY", "ROW END"},
       {"N TINY 0 N []", "ROW[0] RECORD 0 ROW [0]", "ROW[0].A TINY 0 A [0]",
        "ROW[0] END 0 ROW [0]"}},
      // The number 1, and no WHILE: the rule cannot repeat.
      {"a plain record", "RECORD HDR\n  TINY A\nEND\nEXIT\n", "\x07",
       {"HDR RECORD", "HDR.A TINY", "HDR END"},
       {"HDR RECORD 0 HDR []", "HDR.A TINY 0 A []", "HDR END 0 HDR []"}},
      // A WHILE makes a rule one that can repeat, at any count.
      {"a WHILE", "TINY A\nWHILE A <> 0\nTINY B\nEXIT\n", "\x01\x02",
       {"A TINY", "B TINY"}, {"A TINY 0 A []", "B[0] TINY 0 B [0]"}},
      {"nested counts", "RECORD A 2\n  RECORD B 1\n    TINY C 2\n  END\nEND\nEXIT\n",
       "\x01\x02\x03\x04",
       {"A[0] RECORD", "A[0].B RECORD", "A[0].B.C[0] TINY", "A[0].B.C[1] TINY", "A[0].B END",
        "A[0] END", "A[1] RECORD", "A[1].B RECORD", "A[1].B.C[0] TINY", "A[1].B.C[1] TINY",
        "A[1].B END", "A[1] END"},
       {"A[0] RECORD 0 A [0]", "A[0].B RECORD 0 B [0]", "A[0].B.C[0] TINY 0 C [0,0]",
        "A[0].B.C[1] TINY 0 C [0,1]", "A[0].B END 0 B [0]", "A[0] END 0 A [0]",
        "A[1] RECORD 0 A [1]", "A[1].B RECORD 0 B [1]", "A[1].B.C[0] TINY 0 C [1,0]",
        "A[1].B.C[1] TINY 0 C [1,1]", "A[1].B END 0 B [1]", "A[1] END 0 A [1]"}},
      // Each start again at rule 0 is a pass; the path stays the same.
      {"passes", "SHORT V\n", std::string("\x01\x00\x02\x00\x03\x00", 6), {"V SHORT", "V SHORT", "V SHORT"},
       {"V SHORT 0 V []", "V SHORT 1 V []", "V SHORT 2 V []"}},
      // A text run carries the keys before its text, and grows as before.
      {"a text run", "TINY N\nASCII T N\nEXIT\n", "\x03" "abc",
       {"N TINY", "T[0] ASCII"}, {"N TINY 0 N []", "T[0] ASCII 0 T [0]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<json> one = Objects(c.source, c.data, 1);
    std::vector<json> two = Objects(c.source, c.data, 2);
    EXPECT_EQ(Shapes(one), c.schema1);
    EXPECT_EQ(Shapes(two), c.schema2);
    ASSERT_FALSE(one.empty());
    EXPECT_FALSE(one[0].contains("schema"));
    EXPECT_EQ(two[0]["schema"], 2);
    // The values themselves are the same in both.
    ASSERT_EQ(one.size(), two.size());
    for (size_t i = 0; i < one.size(); ++i) {
      for (const char* key : {"offset", "size", "value", "shown", "text", "end"})
        EXPECT_EQ(one[i].value(key, json()), two[i].value(key, json())) << key;
    }
  }
}

// Over the shipped rules and their samples, every schema-2 object agrees
// with itself: its label is its path's last label, its index the numbers
// in its path, its pass never goes back; and its path is schema 1's with
// numbers added only.
TEST(Schema2, EveryObjectOfTheShippedRulesAgreesWithItsPath) {
  struct Sample {
    const char* rules;
    const char* file;
  } samples[] = {
      {"dist/dbase3.rul", "tests/fixtures/samples/dbf/python-dbfread-source/people.dbf"},
      {"dist/dbase3.rul", "tests/fixtures/samples/dbf/glpk-utils/Forest_Cost.dbf"},
      {"dist/123.rul", "tests/fixtures/samples/lotus/libreoffice-source/Lotus.wk1"},
      {"rules/zip.rul", "rules/tests/fixtures/samples/zip/golang-1.19-src/test.zip"},
      {"rules/tar.rul", "rules/tests/fixtures/samples/tar/golang-1.19-src/ustar.tar"},
  };
  const std::regex segment(R"(([A-Za-z0-9_]+)(\[(\d+)\])?)");
  for (const Sample& s : samples) {
    SCOPED_TRACE(s.file);
    RunResult one = RunProgram(BinPath("vexlor"), {"-q", "--json", SourcePath(s.rules),
                                                   SourcePath(s.file)});
    RunResult two = RunProgram(BinPath("vexlor"), {"-q", "--json", "--schema", "2",
                                                   SourcePath(s.rules), SourcePath(s.file)});
    ASSERT_EQ(one.exit_code, two.exit_code);
    std::vector<std::string> l1, l2;
    for (size_t a = 0, e; (e = one.out.find('\n', a)) != std::string::npos; a = e + 1)
      l1.push_back(one.out.substr(a, e - a));
    for (size_t a = 0, e; (e = two.out.find('\n', a)) != std::string::npos; a = e + 1)
      l2.push_back(two.out.substr(a, e - a));
    ASSERT_EQ(l1.size(), l2.size());
    uint64_t pass = 0, objects = 0;
    for (size_t i = 1; i + 1 < l2.size(); ++i) {
      json a = json::parse(l1[i]), b = json::parse(l2[i]);
      std::string p1 = a["path"], p2 = b["path"];
      json index = json::array();
      std::string label, bare2, bare1;
      for (std::sregex_iterator m(p2.begin(), p2.end(), segment), end; m != end; ++m) {
        label = (*m)[1];
        bare2 += label + ".";
        if ((*m)[2].matched) index.push_back(std::stoul((*m)[3]));
      }
      for (std::sregex_iterator m(p1.begin(), p1.end(), segment), end; m != end; ++m)
        bare1 += std::string((*m)[1]) + ".";
      EXPECT_EQ(b["label"], label) << l2[i];
      EXPECT_EQ(b["index"], index) << l2[i];
      EXPECT_EQ(bare1, bare2) << l1[i] << "\n" << l2[i];
      EXPECT_GE(b["pass"].get<uint64_t>(), pass) << l2[i];
      pass = b["pass"];
      ++objects;
    }
    EXPECT_GT(objects, 10u);
  }
}

}  // namespace
}  // namespace vexlor::test
