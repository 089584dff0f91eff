// The coverage report: each byte of a file in exactly one class, the
// classes of small files of known layout (hidden, passed over by SEEK,
// before S, after L, after an EXIT or an error), and, over every sample of
// the gallery, the listed bytes and the walk's reach counted here from the
// JSON listing of the same files.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/json_lines.h"
#include "tests/support/run_program.h"

namespace vexlor::test {
namespace {

using nlohmann::json;

const char* const kClasses[] = {"listed", "hidden", "seek", "range", "unreached"};

// A file's classes add up to its size.
void ExpectWhole(const json& f) {
  uint64_t sum = 0;
  for (const char* c : kClasses) sum += f[c].get<uint64_t>();
  EXPECT_EQ(sum, f["size"].get<uint64_t>()) << f.dump();
}

// N is listed, H hidden, Z hidden (all zero), 12..16 passed over by SEEK,
// T listed, the rest after EXIT.
const char kRules[] =
    "(ORDER) LSB\n"
    "(OMIT) H\n"
    "(OMIT0) Z\n"
    "ULONG N\n"
    "HEX H 4\n"
    "HEX Z 4\n"
    "SEEK 16\n"
    "TINY T 4\n"
    "EXIT\n";

TEST(Coverage, ClassesOfAKnownLayout) {
  Scratch s;
  std::string rules = s.dir + "/t.rul", file = s.dir + "/t.bin", cut = s.dir + "/cut.bin";
  WriteFile(rules, kRules);
  std::string bytes("\x01\0\0\0\x09\x09\x09\x09\0\0\0\0\x07\x07\x07\x07" "ABCD", 20);
  WriteFile(file, bytes + std::string(12, '\x05'));
  WriteFile(cut, bytes.substr(0, 18));
  WriteFile(s.dir + "/long.bin", bytes + std::string(1000, '\x05'));
  // The page's strip: a cell a byte (rule 0 is N, 4 is T), or, for the
  // long file, four bytes a cell after the cells were merged twice.
  struct Case {
    std::string file, param;
    uint64_t classes[5];
    const char* end;
    const char* strip;
  } cases[] = {
      {file, "", {8, 8, 4, 0, 12}, "exit", "1 0*4 h*8 s*4 4*4 u*12"},
      // N ends at 4, before S: out of the range; the hidden stay hidden.
      {file, "S6", {4, 8, 4, 4, 12}, "exit", "1 r*4 h*8 s*4 4*4 u*12"},
      // N passes L: the rest is out of the range.
      {file, "L2", {4, 0, 0, 28, 0}, "range", "1 0*4 r*28"},
      // The file ends after T[1].
      {cut, "", {6, 8, 4, 0, 0}, "eof", "1 0*4 h*8 s*4 4*2"},
      {s.dir + "/long.bin", "", {8, 8, 4, 0, 1000}, "exit", "4 0 h*2 s 4 u*250"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-q", "--coverage", "--json", rules, c.file};
    if (!c.param.empty()) args.push_back(c.param);
    RunResult r = RunProgram(BinPath("vexlor"), args);
    std::vector<json> lines = JsonLines(r.out);
    ASSERT_FALSE(lines.empty()) << r.err;
    const json& f = lines[0];
    SCOPED_TRACE(c.param + " " + f.dump());
    EXPECT_EQ(f["kind"], "file");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(f[kClasses[i]].get<uint64_t>(), c.classes[i]) << kClasses[i];
    EXPECT_EQ(f["end"], c.end);
    ExpectWhole(f);
    // Per rule: N once, T four instances of one byte, SEEK once; the total
    // line is the file's.
    std::map<std::string, json> rule;
    for (const json& l : lines)
      if (l["kind"] == "rule") rule[l["rule"].get<std::string>()] = l;
    EXPECT_EQ(rule["N"]["instances"], 1);
    EXPECT_EQ(rule["N"]["bytes"], 4);
    if (c.param != "L2") {
      EXPECT_EQ(rule["T"]["instances"], c.file == cut ? 2 : 4);
      EXPECT_EQ(rule["H"]["bytes"], 4);
    } else {
      EXPECT_EQ(rule["T"]["files"], 0);
    }
    const json& total = lines.back();
    EXPECT_EQ(total["kind"], "total");
    EXPECT_EQ(total["files"], 1);
    for (const char* k : kClasses) EXPECT_EQ(total[k], f[k]);
    // The page holds the same lines, the file's with its strip.
    args[2] = "--html";
    RunResult page = RunProgram(BinPath("vexlor"), args);
    EXPECT_EQ(page.exit_code, r.exit_code);
    std::vector<json> held = JsonLines(PageBlock(page.out, "coverage"));
    ASSERT_EQ(held.size(), lines.size()) << page.out;
    const json bar = held[0]["bar"];
    EXPECT_EQ(std::to_string(bar["width"].get<int>()) + " " + bar["cells"].get<std::string>(),
              c.strip);
    held[0].erase("bar");
    EXPECT_EQ(held, lines);
  }
  // vexlfi says the same of one file.
  RunResult compiled = RunProgram(BinPath("vexl4gl"), {"-q", rules});
  RunOptions o;
  o.stdin_bytes = compiled.out;
  RunResult alone = RunProgram(BinPath("vexlfi"), {"-q", "--coverage", "--json", file, "S6"}, o);
  RunResult both = RunProgram(BinPath("vexlor"), {"-q", "--coverage", "--json", rules, file, "S6"});
  EXPECT_EQ(alone.out, both.out);
  EXPECT_EQ(alone.exit_code, 0);
  // The text table has the same figures.
  RunResult text = RunProgram(BinPath("vexlor"), {"-q", "--coverage", rules, file, file});
  EXPECT_EQ(text.exit_code, 0);
  EXPECT_NE(text.out.find("           8           8           4           0          12 exit"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("never matched (0 of"), std::string::npos) << text.out;
}

TEST(Coverage, TroubleIsReportedAndTheOtherFilesCounted) {
  Scratch s;
  std::string rules = s.dir + "/t.rul", file = s.dir + "/t.bin";
  WriteFile(rules, kRules);
  WriteFile(file, std::string(32, '\x01'));
  RunResult r = RunProgram(BinPath("vexlor"),
                           {"-q", "--coverage", "--json", rules, s.dir + "/missing", file});
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_NE(r.err.find("Cannot open"), std::string::npos);
  std::vector<json> lines = JsonLines(r.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0]["file"], file);
  EXPECT_EQ(lines.back()["files"], 1);
  // The page too: the file that could not be opened has no row.
  RunResult html = RunProgram(BinPath("vexlor"),
                              {"-q", "--coverage", "--html", rules, s.dir + "/missing", file});
  EXPECT_EQ(html.exit_code, 3);
  std::vector<json> held = JsonLines(PageBlock(html.out, "coverage"));
  ASSERT_FALSE(held.empty()) << html.out;
  EXPECT_EQ(held[0]["file"], file);
  EXPECT_EQ(held.back()["files"], 1);
}

// Over the gallery's samples: the listed bytes are the union of the JSON
// listing's fields, the bytes below the walk's end that are not listed are
// hidden or passed over, and the rest was never reached. A rule file that
// visits offsets with AT reaches only what it visits: the bytes between
// its visits count as unreached.
TEST(Coverage, GallerySamplesAgreeWithTheirJsonListings) {
  namespace fs = std::filesystem;
  fs::path samples = SourcePath("rules/tests/fixtures/samples");
  int checked = 0;
  for (const fs::directory_entry& d : fs::directory_iterator(samples)) {
    if (!d.is_directory()) continue;
    std::string rules = SourcePath("rules/" + d.path().filename().string() + ".rul");
    if (!fs::exists(rules)) continue;
    std::istringstream source(ReadFile(rules));
    bool visits = false;
    for (std::string line; std::getline(source, line);)
      visits = visits || (line.find("AT ") != std::string::npos &&
                          line.find_first_not_of(' ') == line.find("AT "));
    std::vector<std::string> files;
    for (const fs::directory_entry& f : fs::recursive_directory_iterator(d.path()))
      if (f.is_regular_file()) files.push_back(f.path().string());
    std::sort(files.begin(), files.end());
    std::vector<std::string> args = {"-q", "--coverage", "--json", rules};
    args.insert(args.end(), files.begin(), files.end());
    std::vector<json> cover = JsonLines(RunProgram(BinPath("vexlor"), args).out);
    args = {"-q", "--json", "--schema", "2", rules};
    args.insert(args.end(), files.begin(), files.end());
    std::vector<json> listing = JsonLines(RunProgram(BinPath("vexlor"), args).out);
    // Each file's listing: from its header to its end line.
    size_t at = 0;
    for (const json& c : cover) {
      if (c["kind"] != "file") continue;
      SCOPED_TRACE(c.dump());
      while (at < listing.size() && !(listing[at].contains("file") && listing[at]["file"] == c["file"]))
        ++at;
      ASSERT_LT(at, listing.size());
      std::vector<std::pair<uint64_t, uint64_t>> fields;
      uint64_t end = 0;
      for (++at; at < listing.size() && !listing[at].contains("file"); ++at) {
        const json& e = listing[at];
        if (e.contains("end")) {
          end = e["offset"].get<uint64_t>();
          continue;
        }
        std::string type = e["type"];
        if (type == "RECORD" || type == "END" || !e.contains("size")) continue;
        uint64_t o = e["offset"].get<uint64_t>();
        fields.push_back({o, o + e["size"].get<uint64_t>()});
      }
      std::sort(fields.begin(), fields.end());
      uint64_t listed = 0, reach = 0;
      for (auto [from, to] : fields) {
        if (to <= reach) continue;
        listed += to - std::max(from, reach);
        reach = to;
      }
      end = std::max(end, reach);
      uint64_t size = c["size"].get<uint64_t>();
      EXPECT_EQ(c["listed"].get<uint64_t>(), listed);
      EXPECT_EQ(c["range"].get<uint64_t>(), 0u);
      if (visits) {
        EXPECT_EQ(c["hidden"].get<uint64_t>() + c["seek"].get<uint64_t>() +
                      c["unreached"].get<uint64_t>(),
                  size - listed);
      } else {
        EXPECT_EQ(c["hidden"].get<uint64_t>() + c["seek"].get<uint64_t>(), end - listed);
        EXPECT_EQ(c["unreached"].get<uint64_t>(), size - end);
      }
      ExpectWhole(c);
      ++checked;
    }
  }
  EXPECT_GT(checked, 40);
}

// The bytes an AT visit lists count as listed, whether the main walk
// passed them before (hidden, passed over) or reaches them after the
// visit, or never; bytes listed twice count once.
TEST(Coverage, AtVisitsCountTheirBytesAsListed) {
  Scratch s;
  std::string file = s.dir + "/f.bin";
  WriteFile(file, std::string(16, '\0'));
  struct Case {
    const char* name;
    const char* rules;
    uint64_t classes[5];
  } cases[] = {
      {"behind, over hidden bytes",
       "(OMIT) H\nHEX H 4\nTINY P\nAT 0\n  HEX V 2\nEND\nEXIT\n", {3, 2, 0, 0, 11}},
      {"ahead, over bytes hidden later",
       "(OMIT) H\nAT 6\n  HEX V 2\nEND\nTINY A\nSEEK 4\nHEX H 4\nEXIT\n", {3, 2, 3, 0, 8}},
      {"behind, over bytes passed over",
       "TINY A\nSEEK 8\nAT 2\n  HEX V 3\nEND\nEXIT\n", {4, 0, 4, 0, 8}},
      {"past the main walk's end", "TINY A\nAT 12\n  HEX V 2\nEND\nEXIT\n", {3, 0, 0, 0, 13}},
      {"the same bytes twice",
       "(OMIT) H\nHEX H 4\nAT 0\n  HEX V 2\nEND\nAT 1\n  HEX W 2\nEND\nEXIT\n",
       {3, 1, 0, 0, 12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string rules = s.dir + "/at.rul";
    WriteFile(rules, c.rules);
    RunResult r = RunProgram(BinPath("vexlor"), {"-q", "--coverage", "--json", rules, file});
    std::vector<json> lines = JsonLines(r.out);
    ASSERT_FALSE(lines.empty()) << r.err;
    const json& f = lines[0];
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(f[kClasses[i]].get<uint64_t>(), c.classes[i]) << kClasses[i] << " " << f.dump();
    ExpectWhole(f);
  }
}

// A tally as long as the most rules make (far more than a pipe holds at
// once) comes back whole from a file listed alone as from files listed
// side by side, and its rules' counts start empty even where the file
// leaves most of them unmatched.
TEST(Coverage, TheTallyOfTheMostRulesComesBackWhole) {
  Scratch s;
  constexpr int kRules = 4000;
  // A LET is an addition: the rules may then be more than 300.
  std::string source = "LET N 0\n";
  char line[64];
  for (int i = 1; i < kRules; ++i) {
    snprintf(line, sizeof line, "TINY R%015d\n", i);
    source += line;
  }
  std::string rules = s.Put("many.rul", source);
  std::string whole = s.Put("whole.bin", std::string(kRules - 1, '\x01'));
  std::string part = s.Put("part.bin", std::string(10, '\x01'));
  for (const char* kind : {"--json", "--html"}) {
    SCOPED_TRACE(kind);
    RunResult one = RunProgram(BinPath("vexlor"), {"-q", "-j1", "--coverage", kind, rules, whole, part});
    RunResult two = RunProgram(BinPath("vexlor"), {"-q", "-j2", "--coverage", kind, rules, whole, part});
    ASSERT_EQ(one.exit_code, 0) << one.err;
    EXPECT_EQ(one.out, two.out);
    std::vector<json> lines =
        JsonLines(std::string(kind) == "--json" ? one.out : PageBlock(one.out, "coverage"));
    ASSERT_EQ(lines.size(), 2u + kRules + 1u);
    EXPECT_EQ(lines[0]["listed"], kRules - 1);
    EXPECT_EQ(lines[1]["listed"], 10);
    const json& last = lines[2 + kRules - 1];
    EXPECT_EQ(last["rule"], "R000000000003999");
    EXPECT_EQ(last["files"], 1);
    EXPECT_EQ(last["instances"], 1);
    EXPECT_EQ(lines[2 + 9]["files"], 2);
    EXPECT_EQ(lines.back()["rules"], kRules);
    EXPECT_EQ(lines.back()["never_matched"].size(), 0u);
  }
}

}  // namespace
}  // namespace vexlor::test
