// The JSON listing of the built programs: the shipped rule files over the
// real samples give the values of the text listing, entry by entry; the
// --json option on both command lines; a listing interrupted halfway.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "interpreter/listing.h"
#include "interpreter/tests/json_compare.h"
#include "tests/support/json_lines.h"
#include "tests/support/run_program.h"

namespace vexlor::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::vector<std::string> Files(const std::string& dir, const std::string& ext) {
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& f : fs::recursive_directory_iterator(SourcePath(dir), ec))
    if (f.is_regular_file() && (ext.empty() || f.path().extension() == ext) &&
        f.path().filename() != "README.md")
      files.push_back(f.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

RunResult List(const std::vector<std::string>& args, const std::string& rules) {
  RunOptions options;
  options.stdin_bytes = rules;
  options.timeout_seconds = 60;
  return RunProgram(BinPath("vexlfi"), args, options);
}

// Whether a rule file is the one for a sample's format: the sample's
// folder names the format (bmp, dbf, lotus, ...), the gallery's rule files
// are named for theirs (elf.rul, elfmsb.rul), the distribution's for the
// programs that write them.
bool MeantFor(const std::string& rule_file, const std::string& sample) {
  std::string stem = fs::path(rule_file).stem().string();
  std::string format = fs::path(sample).parent_path().parent_path().filename().string();
  return stem.rfind(format, 0) == 0 || (stem.rfind("dbase", 0) == 0 && format == "dbf") ||
         (stem == "123" && format == "lotus");
}

// Every shipped rule file (the distribution's and the gallery's) over every
// real sample, listed in memory both ways: the same exit code and messages,
// and the JSON values are the text listing's. A rule file meant for the
// sample lists it whole, from an offset and with a narrow width; any other
// pair lists the first 4 KiB, which often ends in an error that must agree
// too.
TEST(JsonListing, ShippedRulesOnRealSamplesAgreeWithTheText) {
  std::vector<std::string> rule_files = Files("dist", ".rul");
  for (const std::string& f : Files("rules", ".rul")) rule_files.push_back(f);
  std::vector<std::string> samples = Files("tests/fixtures/samples", "");
  for (const std::string& f : Files("rules/tests/fixtures/samples", ""))
    samples.push_back(f);
  ASSERT_GE(rule_files.size(), 4u);
  ASSERT_GE(samples.size(), 9u);
  const std::vector<std::vector<std::string>> meant = {{}, {"S100", "L300"}, {"W7"}};
  const std::vector<std::vector<std::string>> other = {{"L4096"}};
  int listed_to_the_end = 0, pairs_meant = 0;
  for (const std::string& rule_file : rule_files) {
    RunResult compiled = RunProgram(BinPath("vexl4gl"), {"-q", rule_file});
    ASSERT_EQ(compiled.exit_code, 0) << rule_file << compiled.err;
    for (const std::string& sample : samples) {
      std::string bytes = ReadFile(sample);
      bool is_meant = MeantFor(rule_file, sample);
      pairs_meant += is_meant;
      for (const auto& p : is_meant ? meant : other) {
        SCOPED_TRACE(rule_file + " " + sample + " " + (p.empty() ? "" : p[0]));
        MemoryListing text =
            ListInMemory(compiled.out, bytes, p, SINK_TEXT, sample.c_str());
        MemoryListing js =
            ListInMemory(compiled.out, bytes, p, SINK_JSON, sample.c_str());
        EXPECT_EQ(js.exit_code, text.exit_code);
        EXPECT_EQ(js.error, text.error);
        EXPECT_EQ(CompareListings(text.listing, js.listing), "");
        listed_to_the_end += is_meant && p.empty() && text.exit_code == 0;
      }
    }
  }
  // The rule files meant for the samples list them to their end.
  EXPECT_GE(pairs_meant, 45);
  EXPECT_GE(listed_to_the_end, 40);
}

// What the documentation's jq example relies on: dbase3.rul over a table
// of 3 records gives HEADER.RECORDS as the number 3.
TEST(JsonListing, RecordCountOfADbaseTable) {
  RunResult compiled = RunProgram(BinPath("vexl4gl"), {SourcePath("dist/dbase3.rul")});
  RunResult r = List(
      {"--json", SourcePath("tests/fixtures/samples/dbf/python-dbfread-source/people.dbf")},
      compiled.out);
  ASSERT_EQ(r.exit_code, 0);
  std::vector<json> lines = JsonLines(r.out);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0]["size"], 173);
  auto records = std::find_if(lines.begin(), lines.end(), [](const json& o) {
    return o.value("path", "") == "HEADER.RECORDS";
  });
  ASSERT_NE(records, lines.end());
  EXPECT_EQ((*records)["value"], 3);
  EXPECT_EQ(lines.back(), json({{"end", "eof"}, {"offset", 173}}));
}

const char kRules[] = "TINY COUNT\nRECORD ITEM COUNT\nSHORT VALUE\nEND\n";
const std::string kData = std::string("\x02\x34\x12\x78\x56", 5);

struct Case {
  const char* name;
  const char* program;
  std::vector<std::string> args;
  int exit_code;
  const char* out_starts;  // "" for an empty standard output
  const char* err_has;
};

TEST(JsonListing, CommandLine) {
  std::string dir = MakeTempDir();
  WriteFile(dir + "/r.rul", kRules);
  WriteFile(dir + "/d.bin", kData);
  WriteFile(dir + "/--json", kData);
  RunResult compiled = RunProgram(BinPath("vexl4gl"), {dir + "/r.rul"});
  const char* header = "{\"file\":\"d.bin\",\"order\":\"LSB\",\"size\":5}\n";
  const char* usage = "Usage:  vexlfi  <binary file>";
  const Case cases[] = {
      {"json", "vexlfi", {"--json", "d.bin"}, 0, header, ""},
      {"json takes three parameters", "vexlfi",
       {"--json", "d.bin", "L9", "S0", "W1"}, 0, header, ""},
      {"five words after the option", "vexlfi",
       {"--json", "d.bin", "L9", "S0", "W1", "S0"}, 1, "", usage},
      {"no file after the option", "vexlfi", {"--json"}, 1, "", usage},
      {"unknown option", "vexlfi", {"--jsn", "d.bin"}, 1, "",
       "Unknown option: --jsn\nUsage:  vexlfi"},
      {"option after the file is a parameter", "vexlfi", {"d.bin", "--json"}, 3,
       "\n", "Unrecognizable parameter:  --json"},
      {"-- ends the options", "vexlfi", {"--", "--json"}, 0,
       ".FILE:    --json\n", ""},
      {"without options: the text listing", "vexlfi", {"d.bin"}, 0,
       ".FILE:    d.bin\n", ""},
      {"vexlor", "vexlor", {"--json", "r.rul", "d.bin"}, 0, header, ""},
      {"vexlor, a file named like the option", "vexlor",
       {"--json", "r.rul", "--json"}, 0, "{\"file\":\"--json\"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions options;
    options.cwd = dir;
    if (std::string(c.program) == "vexlfi") options.stdin_bytes = compiled.out;
    RunResult r = RunProgram(BinPath(c.program), c.args, options);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    EXPECT_EQ(r.out.substr(0, strlen(c.out_starts)), c.out_starts);
    if (!*c.out_starts) {
      EXPECT_EQ(r.out, "");
    }
    EXPECT_NE(r.err.find(c.err_has), std::string::npos) << r.err;
  }
  RemoveTree(dir);
}

TEST(JsonListing, DeviceHasNoSize) {
  RunResult compiled = RunProgram(BinPath("vexl4gl"), {SourcePath("examples/sample.rul")});
  RunResult r = List({"--json", "/dev/zero", "L5"}, compiled.out);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<json> lines = JsonLines(r.out);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_TRUE(lines[0]["size"].is_null());
  EXPECT_EQ(lines.back()["end"], "range");
}

// Former fault: past about 180 levels of RECORDs the path left out the
// outer labels. Every level is kept, or, where the path would not fit an
// object, the listing ends there with an error (the text listing, which
// has no paths, goes on).
TEST(JsonListing, DeepNestingKeepsEveryLevelOrEndsWithAnError) {
  std::string dir = MakeTempDir();
  WriteFile(dir + "/d.bin", std::string(16, 'a'));
  const std::string label = "LABEL_OF_16CHARS";
  struct Case { const char* name; int depth; bool fits; } cases[] = {
      {"150 levels", 150, true},
      {"298 levels", 298, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string source, path;
    for (int i = 0; i < c.depth; ++i) {
      source += "RECORD " + label + "\n";
      path += label + ".";
    }
    source += "TINY A\nEXIT\n";
    for (int i = 0; i < c.depth; ++i) source += "END\n";
    RunOptions co;
    co.stdin_bytes = source;
    RunResult compiled = RunProgram(BinPath("vexl4gl"), {}, co);
    ASSERT_EQ(compiled.exit_code, 0) << compiled.err;
    RunOptions options;
    options.cwd = dir;
    options.stdin_bytes = compiled.out;
    RunResult text = RunProgram(BinPath("vexlfi"), {"-q", "d.bin"}, options);
    EXPECT_EQ(text.exit_code, 0);
    RunResult r = RunProgram(BinPath("vexlfi"), {"-q", "--json", "d.bin"}, options);
    std::vector<json> lines = JsonLines(r.out);
    ASSERT_GE(lines.size(), 2u);
    if (c.fits) {
      EXPECT_EQ(r.exit_code, 0);
      EXPECT_EQ(lines[lines.size() - 2]["path"], path + "A");
      EXPECT_EQ(lines.back()["end"], "exit");
    } else {
      EXPECT_EQ(r.exit_code, 3);
      EXPECT_EQ(r.err, "\nERROR(offset 0x0): Labels nested too deeply for the JSON listing\n");
      EXPECT_EQ(lines.back()["end"], "error");
      for (const json& line : lines) {
        if (line.contains("path")) {
          EXPECT_EQ(line["path"].get<std::string>().rfind(label, 0), 0u);
        }
      }
    }
  }
  RemoveTree(dir);
}

// Interrupted, the JSON listing ends after a complete object: no partial
// line, no line break of its own, no end line.
TEST(JsonListing, InterruptEndsAfterACompleteObject) {
  std::string dir = MakeTempDir();
  WriteFile(dir + "/d.bin", std::string(8 << 20, 'a'));
  RunResult compiled = RunProgram(BinPath("vexl4gl"), {}, [] {
    RunOptions o;
    o.stdin_bytes = "REPEAT\nASCII T 3000\nTINY N\nEND\n";
    return o;
  }());
  for (int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(sig));
    RunOptions options;
    options.cwd = dir;
    options.stdin_bytes = compiled.out;
    options.signal = sig;
    options.signal_after_out = 100000;
    RunResult r = RunProgram(BinPath("vexlfi"), {"--json", "d.bin"}, options);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 3);
    ASSERT_GE(r.out.size(), 100000u);
    ASSERT_EQ(r.out.back(), '\n');
    std::vector<json> lines = JsonLines(r.out);
    EXPECT_FALSE(lines.back().contains("end"));
    EXPECT_LT(r.out.size(), size_t{8} << 21) << "not interrupted";
  }
  RemoveTree(dir);
}

}  // namespace
}  // namespace vexlor::test
