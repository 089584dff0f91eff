// The notes that say where a listing may be out of step with its file: a
// RECORD that reads past its size, and the end of the file inside the
// first instance of a counted rule or inside a RECORD with a size. Each row
// is a rule source, the bytes of the file, and the notes standard error
// gets, in order; the text listing is the same as without them, and only
// --strict makes them change the exit code.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "interpreter/listing.h"
#include "tests/support/run_program.h"

namespace vexlor::test {
namespace {

struct Case {
  const char* name;
  std::string source;
  std::string data;
  std::vector<std::string> notes;  // each without its line end
  std::string error;               // the error line's message, "" none
};

std::string Compiled(const std::string& source) {
  compiler::Outcome o = compiler::Compile("r.rul", source);
  EXPECT_EQ(o.status, 0) << o.error;
  return o.rules;
}

std::string Hex(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

const char kLenRecord[] =
    "(ORDER) LSB\nUSHORT LEN\nRECORD R\n  SHORT A\n  SHORT B\nEND LEN\n";
const char kCountedItems[] =
    "(ORDER) LSB\nTINY COUNT\nRECORD ITEM COUNT\n  SHORT A\n  SHORT B\nEND\n";

const std::vector<Case> kCases = {
    // A record of 3 bytes whose members read 4: the next LEN is read one
    // byte late (17408), and the file ends inside the record it sizes.
    {"overrun, then the end inside a sized record", kLenRecord,
     Hex({3, 0, 0x11, 0x22, 0x33, 3, 0, 0x44, 0x55, 0x66}),
     {"Note: RECORD R at 0x2 reads 1 bytes past its size of 3",
      "Note: the file ends inside R, 2 of its 17408 bytes read"},
     ""},
    {"overrun in every instance: the first, and a count of the rest", kLenRecord,
     Hex({3, 0, 1, 1, 2, 2, 3, 0, 1, 1, 2, 2, 3, 0, 1, 1, 2, 2}),
     {"Note: RECORD R at 0x2 reads 1 bytes past its size of 3",
      "Note: RECORD R read past its size in 2 more instances"},
     ""},
    {"an unnamed block that reads past its size",
     "TINY L\nBEGIN\n  SHORT A\nEND L\n", Hex({1, 0x11, 0x22}),
     {"Note: the block at 0x1 reads 1 bytes past its size of 1"}, ""},
    {"members that fit their size: no note", kLenRecord,
     Hex({4, 0, 1, 1, 2, 2, 4, 0, 3, 3, 4, 4}), {}, ""},
    {"the end inside the first of a counted record", kCountedItems,
     Hex({2, 1, 0}), {"Note: the file ends inside the first of 2 instances of ITEM"}, ""},
    {"the end inside the one row a count of 1 promises",
     "TINY N\nRECORD ROW N\n  SHORT A\n  SHORT B\nEND\n", Hex({1, 1, 0}),
     {"Note: the file ends inside the first of 1 instances of ROW"}, ""},
    {"the end where the first of a counted field begins", "TINY N\nSHORT V N\n",
     Hex({5}), {"Note: the file ends inside the first of 5 instances of V"}, ""},
    {"the end inside a record with a size", "RECORD HDR\n  LONG A\n  LONG B\nEND 16\n",
     Hex({1, 0, 0, 0}), {"Note: the file ends inside HDR, 4 of its 16 bytes read"}, ""},
    // After some instances the note is the one it has always been, also
    // when the instance under way has a size.
    {"the end after some instances: the note of old",
     "TINY N\nRECORD ROW N\n  SHORT A\n  SHORT B\nEND 4\n",
     Hex({3, 1, 0, 2, 0, 3, 0}), {"Note: the file ends after 1 of 3 instances of ROW"}, ""},
    // The ordinary ends: the file ends where a pass would begin, or inside
    // a record that promises neither a count nor a size.
    {"the end where a pass begins", kCountedItems, Hex({1, 1, 0, 2, 0}), {}, ""},
    {"the end inside a plain record", "RECORD HDR\n  LONG A\n  LONG B\nEND\n",
     Hex({1, 0, 0, 0}), {}, ""},
    // Notes come after the error when the listing ends with one.
    {"an overrun, then an error", kLenRecord, Hex({3, 0, 0x11, 0x22, 0x33, 3, 0, 0x44, 0x55}),
     {"Note: RECORD R at 0x2 reads 1 bytes past its size of 3"}, "Unexpected EOF on read"},
};

std::string Expected(const Case& c, const std::string& offset) {
  std::string err;
  if (!c.error.empty()) err = "\nERROR(offset 0x" + offset + "): " + c.error + "\n";
  for (const std::string& n : c.notes) err += n + "\n";
  return err;
}

// Standard error gets the notes in order; the text listing and the exit
// code are those of the same rules over the same bytes without them.
TEST(Notes, EachWhereTheListingGoesOutOfStep) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MemoryListing r = ListInMemory(Compiled(c.source), c.data);
    char offset[16];
    snprintf(offset, sizeof offset, "%X", static_cast<unsigned>(r.end.lOffset));
    EXPECT_EQ(r.error, Expected(c, offset));
    EXPECT_EQ(r.exit_code, c.error.empty() ? 0 : 3);
  }
}

// The JSON end line: the first note in "note", as before, and every note
// in "notes"; no note object before it.
TEST(Notes, InTheJsonEndLine) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    for (int schema : {1, 2}) {
      MemoryListing r = ListInMemory(Compiled(c.source), c.data, {}, SINK_JSON,
                                     "data.bin", schema);
      std::vector<nlohmann::json> lines;
      size_t at = 0;
      for (size_t end; (end = r.listing.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(nlohmann::json::parse(r.listing.substr(at, end - at)));
      ASSERT_FALSE(lines.empty());
      const nlohmann::json& last = lines.back();
      if (c.notes.empty()) {
        EXPECT_FALSE(last.contains("note"));
        EXPECT_FALSE(last.contains("notes"));
      } else {
        EXPECT_EQ(last["note"], c.notes[0]);
        EXPECT_EQ(last["notes"], nlohmann::json(c.notes));
      }
      for (size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_FALSE(lines[i].contains("note"));
    }
  }
}

// With --strict any note makes the exit code 4, in vexlfi and vexlor; an
// error stays 3, and a listing without a note 0. The listing is the same.
TEST(Notes, StrictMakesANoteExitCode4) {
  std::string dir = MakeTempDir();
  WriteFile(dir + "/r.rul", kLenRecord);
  WriteFile(dir + "/noted.bin", kCases[0].data);
  WriteFile(dir + "/whole.bin", kCases[3].data);
  WriteFile(dir + "/broken.bin", kCases.back().data);
  RunOptions o;
  o.cwd = dir;
  o.stdin_bytes = Compiled(kLenRecord);
  struct Row {
    const char* file;
    int plain, strict;
  } rows[] = {{"noted.bin", 0, 4}, {"whole.bin", 0, 0}, {"broken.bin", 3, 3}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    RunResult plain = RunProgram(BinPath("vexlfi"), {"-q", row.file}, o);
    RunResult strict = RunProgram(BinPath("vexlfi"), {"-q", "--strict", row.file}, o);
    RunResult front = RunProgram(BinPath("vexlor"), {"-q", "--strict", "r.rul", row.file}, o);
    EXPECT_EQ(plain.exit_code, row.plain);
    EXPECT_EQ(strict.exit_code, row.strict);
    EXPECT_EQ(front.exit_code, row.strict);
    EXPECT_EQ(strict.out, plain.out);
    EXPECT_EQ(strict.err, plain.err);
  }
  RemoveTree(dir);
}

}  // namespace
}  // namespace vexlor::test
