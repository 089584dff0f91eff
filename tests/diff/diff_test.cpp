// vexlor --diff: real files with one known change (a dBASE table with one
// cell edited, with a row added; a PNG image with a chunk added), identical
// files, and trouble; the text form, -U and the exit codes of diff(1).
#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/json_lines.h"
#include "tests/support/run_program.h"

namespace vexlor::test {
namespace {

using nlohmann::json;

RunResult Diff(const std::string& rules, const std::string& a, const std::string& b,
               std::vector<std::string> more = {"--json"}) {
  std::vector<std::string> args = {"-q", "--diff"};
  args.insert(args.end(), more.begin(), more.end());
  args.insert(args.end(), {rules, a, b});
  return RunProgram(BinPath("vexlor"), args);
}

// Seeded bytes, the same for the same seed.
std::string Random(size_t n, uint32_t seed) {
  std::string bytes(n, '\0');
  for (char& c : bytes) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 24);
  }
  return bytes;
}

const std::string kDbase = SourcePath("dist/dbase3.rul");
const std::string kPeople = SourcePath("tests/fixtures/samples/dbf/python-dbfread-source/people.dbf");

TEST(Diff, OneEditedCellOfADbaseTable) {
  Scratch s;
  std::string people = ReadFile(kPeople);
  ASSERT_EQ(people.substr(123, 3), "Bob");
  std::string edited = people;
  edited[123] = 'R';
  RunResult r = Diff(kDbase, kPeople, s.Put("edited.dbf", edited));
  EXPECT_EQ(r.exit_code, 1) << r.err;
  std::vector<json> d = JsonLines(r.out);
  ASSERT_EQ(d.size(), 1u) << r.out;
  EXPECT_EQ(d[0]["op"], "changed");
  EXPECT_EQ(d[0]["path"], "ROW[1].COLUMN[0].VALUE[0]");
  EXPECT_EQ(d[0]["a"], "Bob             ");
  EXPECT_EQ(d[0]["b"], "Rob             ");
  EXPECT_EQ(d[0]["offset_a"], 123);
  EXPECT_EQ(d[0]["offset_b"], 123);
  // The text form, with one unchanged neighbour on each side.
  RunResult t = Diff(kDbase, kPeople, s.dir + "/edited.dbf", {"-U", "1"});
  EXPECT_EQ(t.exit_code, 1);
  EXPECT_EQ(t.out, "--- " + kPeople + "\n+++ " + s.dir + "/edited.dbf\n" +
                       "@@ ROW[1] @@\n"
                       " ROW[1].DELETED \" \" (offset 122)\n"
                       "-ROW[1].COLUMN[0].VALUE[0] \"Bob             \" (offset 123)\n"
                       "+ROW[1].COLUMN[0].VALUE[0] \"Rob             \" (offset 123)\n"
                       " ROW[1].COLUMN[1].VALUE[0] \"19801112\" (offset 139)\n");
}

TEST(Diff, AnAddedRowIsAddedAndTheRowsAfterItAreTheSame) {
  Scratch s;
  std::string people = ReadFile(kPeople);
  // A copy of row 0 put in after it, and the header's count of rows raised.
  std::string added = people.substr(0, 122) + people.substr(97, 25) + people.substr(122);
  added[4] = static_cast<char>(added[4] + 1);
  RunResult r = Diff(kDbase, kPeople, s.Put("added.dbf", added));
  EXPECT_EQ(r.exit_code, 1) << r.err;
  std::vector<json> d = JsonLines(r.out);
  ASSERT_FALSE(d.empty());
  EXPECT_EQ(d[0]["op"], "changed");
  EXPECT_EQ(d[0]["path"], "HEADER.RECORDS");
  size_t rowsAdded = 0;
  for (size_t i = 1; i < d.size(); ++i) {
    EXPECT_EQ(d[i]["op"], "added") << d[i].dump();
    EXPECT_EQ(d[i]["path"].get<std::string>().rfind("ROW[1].", 0), 0u) << d[i].dump();
    EXPECT_GE(d[i]["offset_b"].get<int>(), 122);
    EXPECT_LT(d[i]["offset_b"].get<int>(), 147);
    ++rowsAdded;
  }
  EXPECT_EQ(rowsAdded, 3u);  // DELETED and the two columns' values
  // Removed the other way round.
  RunResult back = Diff(kDbase, s.dir + "/added.dbf", kPeople);
  std::vector<json> e = JsonLines(back.out);
  ASSERT_EQ(e.size(), d.size());
  for (size_t i = 1; i < e.size(); ++i) EXPECT_EQ(e[i]["op"], "removed");
}

TEST(Diff, AChunkAddedToAPng) {
  Scratch s;
  std::string png = ReadFile(SourcePath("rules/tests/fixtures/samples/png/golang-1.19-src/basn3p01.png"));
  // After the signature (8) and IHDR (25 bytes): a tEXt chunk of 5 bytes.
  std::string chunk = std::string("\0\0\0\x05tEXtab\0cd", 13) + std::string("\x12\x34\x56\x78", 4);
  std::string added = png.substr(0, 33) + chunk + png.substr(33);
  std::string a = s.Put("a.png", png), b = s.Put("b.png", added);
  RunResult r = Diff(SourcePath("rules/png.rul"), a, b);
  EXPECT_EQ(r.exit_code, 1) << r.err;
  std::vector<json> d = JsonLines(r.out);
  ASSERT_FALSE(d.empty()) << r.out;
  for (const json& x : d) {
    EXPECT_EQ(x["op"], "added") << x.dump();
    EXPECT_EQ(x["path"].get<std::string>().rfind("CHUNK[1].", 0), 0u) << x.dump();
  }
}

TEST(Diff, IdenticalFilesAndTrouble) {
  Scratch s;
  RunResult same = Diff(kDbase, kPeople, kPeople, {});
  EXPECT_EQ(same.exit_code, 0) << same.err;
  EXPECT_EQ(same.out, "");
  RunResult missing = Diff(kDbase, kPeople, s.dir + "/missing.dbf");
  EXPECT_EQ(missing.exit_code, 2);
  EXPECT_NE(missing.err.find("Cannot open"), std::string::npos);
  // Usage: two files, no more, no less.
  RunResult one = RunProgram(BinPath("vexlor"), {"-q", "--diff", kDbase, kPeople});
  EXPECT_EQ(one.exit_code, 2);
  RunResult bad = RunProgram(BinPath("vexlor"), {"-q", "--diff", "-U", "x", kDbase, kPeople, kPeople});
  EXPECT_EQ(bad.exit_code, 2);
}

// Two files of 1.5 MiB of SHORT values that differ in a few values, at the
// first, around the megabyte (where the listings are compared a piece at a
// time) and at the last: exactly those values, each with the values its
// listings show, whatever the stretches between.
TEST(Diff, ChangedValuesAmongLongSameStretches) {
  Scratch s;
  constexpr size_t kSize = 3 << 19;
  std::string a = Random(kSize, 27);
  std::string b = a;
  const size_t changed[] = {0, (1 << 20) - 2, 1 << 20, (1 << 20) + 40, kSize - 2};
  for (size_t at : changed) b[at] = static_cast<char>(b[at] ^ 0x5A);
  std::string fa = s.Put("a.bin", a), fb = s.Put("b.bin", b);
  std::string rules = s.Put("v.rul", "(ORDER) LSB\nSHORT V " + std::to_string(kSize / 2) + "\n");
  RunResult r = Diff(rules, fa, fb);
  EXPECT_EQ(r.exit_code, 1) << r.err;
  std::vector<json> d = JsonLines(r.out);
  // Line n of a listing, read as JSON.
  auto line = [](const std::string& text, size_t n) {
    size_t at = 0;
    for (size_t k = 0; k < n; ++k) at = text.find('\n', at) + 1;
    return json::parse(text.substr(at, text.find('\n', at) - at));
  };
  std::string la = RunProgram(BinPath("vexlor"), {"-q", "--json", "--schema", "2", rules, fa}).out;
  std::string lb = RunProgram(BinPath("vexlor"), {"-q", "--json", "--schema", "2", rules, fb}).out;
  ASSERT_EQ(d.size(), std::size(changed)) << r.out;
  for (size_t k = 0; k < d.size(); ++k) {
    size_t v = changed[k] / 2;  // line 0 is the header
    SCOPED_TRACE(v);
    EXPECT_EQ(d[k]["op"], "changed");
    EXPECT_EQ(d[k]["path"], "V[" + std::to_string(v) + "]");
    EXPECT_EQ(d[k]["a"], line(la, v + 1)["shown"]);
    EXPECT_EQ(d[k]["b"], line(lb, v + 1)["shown"]);
    EXPECT_EQ(d[k]["offset_a"], 2 * v);
  }
  // The page numbers the values as their listings do.
  std::vector<json> held = JsonLines(PageBlock(Diff(rules, fa, fb, {"--html"}).out, "diff"));
  ASSERT_EQ(held.size(), d.size());
  for (size_t k = 0; k < held.size(); ++k) {
    EXPECT_EQ(held[k]["i_a"], changed[k] / 2);
    EXPECT_EQ(held[k]["i_b"], changed[k] / 2);
  }
}

// Former fault: a top-level instance was held whole, so a REPEAT of one
// field (one instance the length of the file) took memory in proportion to
// the file (6.4 GB for 16 MiB) and ended in an allocation failure. An
// instance is now compared a piece at a time: a million values within an
// address space of 64 MiB. (The sanitizers reserve far more than that for
// themselves, so the limit is left out under them, and a tenth of the
// values, still hundreds of pieces, keeps their run short.)
TEST(Diff, OneInstanceAsLongAsTheFileTakesNoMemory) {
#if defined(__SANITIZE_ADDRESS__)
  const size_t kSize = 200000;
#else
  const size_t kSize = 2000000;
#endif
  Scratch s;
  std::string a = Random(kSize, 5);
  std::string b = a;
  const size_t changed[] = {10, kSize / 2 - 2, kSize - 10};
  for (size_t at : changed) b[at] = static_cast<char>(b[at] ^ 0x5A);
  std::string fa = s.Put("a.bin", a), fb = s.Put("b.bin", b);
  std::string rules = s.Put("v.rul", "(ORDER) LSB\nREPEAT\nSHORT V\nEND\n");
  RunResult r = RunProgram("/bin/sh", {"-c", std::string(kSmallAddressSpace) + "\"$0\" -q --diff --json \"$1\" \"$2\" \"$3\"",
                                       BinPath("vexlor"), rules, fa, fb});
  EXPECT_EQ(r.exit_code, 1) << r.err;
  std::vector<json> d = JsonLines(r.out);
  ASSERT_EQ(d.size(), std::size(changed)) << r.out;
  for (size_t k = 0; k < d.size(); ++k) {
    EXPECT_EQ(d[k]["op"], "changed");
    EXPECT_EQ(d[k]["path"], "V");
    EXPECT_EQ(d[k]["offset_a"], changed[k] & ~size_t{1});
  }
}

// The page: the differences of --json with each value's entry number in
// its file's listing, then both files' models (schema 2) and bytes; an
// unreadable file is trouble as without --html, and its side says so.
TEST(Diff, ThePageHoldsTheDifferencesAndBothFiles) {
  Scratch s;
  std::string people = ReadFile(kPeople);
  std::string added = people.substr(0, 122) + people.substr(97, 25) + people.substr(122);
  added[4] = static_cast<char>(added[4] + 1);
  std::string b = s.Put("added.dbf", added);
  RunResult page = Diff(kDbase, kPeople, b, {"--html"});
  EXPECT_EQ(page.exit_code, 1) << page.err;
  EXPECT_EQ(page.err, "");
  std::vector<json> held = JsonLines(PageBlock(page.out, "diff"));
  std::vector<json> want = JsonLines(Diff(kDbase, kPeople, b).out);
  ASSERT_EQ(held.size(), want.size()) << page.out.substr(0, 2000);
  // HEADER.RECORDS is entry 5 of both (after HEADER, VERSION, YEAR, MONTH
  // and DAY); an added value is in the second file only.
  EXPECT_EQ(held[0]["i_a"], 5);
  EXPECT_EQ(held[0]["i_b"], 5);
  EXPECT_FALSE(held[1].contains("i_a"));
  for (json& d : held) {
    d.erase("i_a");
    d.erase("i_b");
  }
  EXPECT_EQ(held, want);
  for (const auto& [id, name] : {std::pair{"model-a", kPeople}, std::pair{"model-b", b}}) {
    std::string model = PageBlock(page.out, id);
    json head = json::parse(model.substr(0, model.find('\n')));
    EXPECT_EQ(head["file"], name);
    EXPECT_EQ(head["schema"], 2);
  }
  EXPECT_NE(PageBlock(page.out, "bytes-b"), "");
  RunResult missing = Diff(kDbase, kPeople, s.dir + "/missing.dbf", {"--html"});
  EXPECT_EQ(missing.exit_code, 2);
  EXPECT_NE(PageBlock(missing.out, "model-b").find("Cannot open"), std::string::npos);
  // The error once, from the listing that was compared.
  size_t first = missing.err.find("Cannot open");
  EXPECT_EQ(missing.err.find("Cannot open", first + 1), std::string::npos) << missing.err;
}

// Under --strict a note in either walk is trouble (2); a file may be
// standard input; a termination signal ends both walks, so that vexlor
// ends (2) even when both are waiting for their files.
TEST(Diff, StrictStandardInputAndTermination) {
  Scratch s;
  std::string rules = s.Put("items.rul", "TINY COUNT\nRECORD ITEM COUNT\nTINY VALUE\nEND\n");
  std::string cut = s.Put("cut.bin", std::string("\x03\x01", 2));
  std::string whole = s.Put("whole.bin", std::string("\x03\x01\x02\x03", 4));
  EXPECT_EQ(Diff(rules, cut, cut, {}).exit_code, 0);
  RunResult strict = Diff(rules, cut, cut, {"--strict"});
  EXPECT_EQ(strict.exit_code, 2);
  EXPECT_NE(strict.err.find("Note: the file ends"), std::string::npos) << strict.err;
  EXPECT_EQ(Diff(rules, whole, whole, {"--strict"}).exit_code, 0);

  RunResult named = Diff(rules, cut, whole);
  EXPECT_EQ(named.exit_code, 1);
  RunOptions o;
  o.stdin_bytes = ReadFile(cut);
  RunResult piped = RunProgram(BinPath("vexlor"), {"-q", "--diff", "--json", rules, "-", whole}, o);
  EXPECT_EQ(piped.exit_code, 1) << piped.err;
  EXPECT_EQ(piped.out, named.out);

  std::string a = s.dir + "/a.fifo", b = s.dir + "/b.fifo";
  ASSERT_EQ(mkfifo(a.c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(b.c_str(), 0600), 0);
  RunOptions t;
  t.timeout_seconds = 20;
  RunResult ended = RunProgram(
      "/bin/sh", {"-c", "\"$0\" -q --diff \"$1\" \"$2\" \"$3\" & sleep 1; kill -TERM $!; wait $!",
                  BinPath("vexlor"), rules, a, b}, t);
  EXPECT_FALSE(ended.timed_out);
  EXPECT_EQ(ended.exit_code, 2) << ended.err;
}

// `bytes` with each of `at` turned into another value.
std::string Changed(std::string bytes, std::initializer_list<size_t> at) {
  for (size_t i : at) bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
  return bytes;
}

// The listings' children write runs of values as records, compared as
// they stand and expanded where the two differ; the general path reads
// every value's object. Both give the same diff, in every form, for
// changes at the start, the middle and the end of a run, runs of unequal
// length, runs cut where the binary file's buffer ends, values of another
// type where a run stood, big-endian values, an AT visit, values nested
// in a labelled block or each a visit of its own, and where records are
// not written (bits, another byte order, -U).
TEST(Diff, RunRecordsGiveTheDiffOfTheGeneralPath) {
  Scratch s;
  const std::string r6 = Random(6000, 1), r40 = Random(40000, 6), big = Random(640 << 10, 2);
  struct Case {
    const char* name;
    std::string rules, a, b;
  } cases[] = {
      // Instance 0 is listed alone, 1 to 256 are the first run.
      {"a run's first, middle and last value; the next run's first; the file's last",
       "(ORDER) LSB\nSHORT V 3000\n", r6, Changed(r6, {2, 256, 513, 514, 5999})},
      {"identical", "(ORDER) LSB\nSHORT V 3000\n", r6, r6},
      {"a longer file: a second pass", "(ORDER) LSB\nSHORT V 3000\n", r6, r6 + Random(300, 3)},
      {"a file cut inside a run", "(ORDER) LSB\nSHORT V 3000\n", r6, r6.substr(0, 5000)},
      {"two bytes put in: every run after them moves", "(ORDER) LSB\nSHORT V 3000\n", r6,
       r6.substr(0, 3000) + "ab" + r6.substr(3000)},
      {"values across the binary file's buffer ends", "TINY H\nSHORT V 8000\n",
       Random(16001, 4), Changed(Random(16001, 4), {8189, 8191, 8192, 8194})},
      {"another type where a run stood", "TINY N\nSHORT A N\nLONG B 600\n",
       std::string(1, '\x0a') + r6.substr(0, 2420), std::string(1, '\x0c') + r6.substr(0, 2420)},
      {"big-endian", "(ORDER) MSB\nXLONG X 1500\n", r6, Changed(r6, {1000, 4003})},
      {"floats, some not finite", "(ORDER) LSB\nDFLOAT D 750\n",
       std::string(800, '\xff') + r6.substr(800), Changed(std::string(800, '\xff') + r6.substr(800), {3001})},
      {"in a labelled block", "RECORD R 4\nTINY K\nSHORT V 700\nEND\n", r6.substr(0, 5604),
       Changed(r6.substr(0, 5604), {1405, 2000})},
      {"each value a visit of its own", "(ORDER) LSB\nREPEAT\nSHORT V\nEND\n", r6,
       Changed(r6, {10, 3333})},
      // Held 1,024 entries at a time: changes at its start, where its
      // pieces meet, and at its end.
      {"one instance the length of the file", "(ORDER) LSB\nREPEAT\nSHORT V\nEND\n", r40,
       Changed(r40, {0, 2047, 2048, 2049, 4100, 20001, 39999})},
      {"one instance the length of the file, two bytes put in",
       "(ORDER) LSB\nREPEAT\nSHORT V\nEND\n", r40, r40.substr(0, 10000) + "ab" + r40.substr(10000)},
      {"one instance the length of the file, a longer file", "(ORDER) LSB\nREPEAT\nSHORT V\nEND\n",
       r40, Changed(r40, {30000}) + Random(3000, 5)},
      // Past a change in a long instance, the stretch both go on with the
      // same passes its end: what follows is compared unit by unit, and an
      // instance put in there is added.
      {"a long instance, then an instance put in after it",
       "(ORDER) LSB\nRECORD H\nSHORT V 2000\nEND\nRECORD R 30\nTINY A\nTINY B\nTINY C\nEND\n",
       r40.substr(0, 4090), Changed(r40.substr(0, 4015), {100}) + "xyz" + r40.substr(4015, 72)},
      {"long labelled instances", "RECORD R 2\nSHORT V 5000\nEND\n", r40.substr(0, 20000),
       Changed(r40.substr(0, 20000), {5, 9000, 10001, 19998})},
      {"an AT visit", "SHORT V 300\nAT 100\nSHORT W 200\nEND\nSHORT Z 1000\n", r6,
       Changed(r6, {150, 700, 2500})},
      {"another byte order after ORDER: no records", "SHORT A 500\nORDER MSB\nSHORT B 1000\n",
       r6, Changed(r6, {100, 1500})},
      {"bits: no records", "REPEAT\nBITS F 3\nEND\n", r6.substr(0, 600), Changed(r6.substr(0, 600), {77})},
      // Its records are more than the megabyte the listings are read by.
      {"640 KiB: the listings read a piece at a time",
       "(ORDER) LSB\nSHORT V " + std::to_string(big.size() / 2) + "\n", big,
       Changed(big, {0, 300001, 485000, 485001, 600000, big.size() - 1})},
  };
  const std::vector<std::vector<std::string>> forms = {
      {}, {"--json"}, {"-U", "2"}, {"--html"}};
  RunOptions general;
  general.env = {"VEXLOR_DIFF_BY_LINES=1"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string rules = s.Put("r.rul", c.rules), a = s.Put("a.bin", c.a), b = s.Put("b.bin", c.b);
    for (const std::vector<std::string>& form : forms) {
      SCOPED_TRACE(form.empty() ? "text" : form[0]);
      std::vector<std::string> args = {"-q", "--diff"};
      args.insert(args.end(), form.begin(), form.end());
      args.insert(args.end(), {rules, a, b});
      RunResult fast = RunProgram(BinPath("vexlor"), args);
      RunResult slow = RunProgram(BinPath("vexlor"), args, general);
      EXPECT_EQ(fast.exit_code, slow.exit_code) << fast.err;
      EXPECT_EQ(fast.exit_code, c.a == c.b ? 0 : 1) << fast.err;
      EXPECT_EQ(fast.out, slow.out);
      EXPECT_EQ(fast.err, slow.err);
    }
  }
}

}  // namespace
}  // namespace vexlor::test
