// The JSON listing made in memory: its exact lines on small fixtures, the
// bytes of text runs recovered whole, and how a listing's end is told.
#include "interpreter/json_sink.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "interpreter/listing.h"
#include "interpreter/tests/e2e_support.h"
#include "interpreter/tests/json_compare.h"
#include "tests/support/twin_runs.h"

namespace vexlor::test {
namespace {

using nlohmann::json;

std::vector<json> Lines(const std::string& jsonl) {
  std::vector<json> lines;
  size_t start = 0;
  while (start < jsonl.size()) {
    size_t end = jsonl.find('\n', start);
    EXPECT_NE(end, std::string::npos) << "a line without its line end";
    if (end == std::string::npos) break;
    lines.push_back(json::parse(jsonl.substr(start, end - start)));
    start = end + 1;
  }
  return lines;
}

MemoryListing Json(const std::string& rules, const std::string& bytes,
                   const std::vector<std::string>& words = {}) {
  return ListInMemory(rules, bytes, words, SINK_JSON);
}

// The compiled form of: (ORDER) LSB, TINY COUNT, RECORD ITEM COUNT,
// SHORT VALUE, END.
const std::string kCountItem = Rules({"-1 SAMPLE.RUL 0 3 0", "2 COUNT 0 1 0 1",
                                      "0 ITEM 1 0 -1 0", "3 VALUE 0 1 0 -1",
                                      "0 0 0 0 0", "0 0 0 0 0", "0 0 0 0 0"});

TEST(JsonListing, RecordsValuesAndEnd) {
  MemoryListing r = Json(kCountItem, "\x02\x34\x12\x78\x56");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.listing,
            R"({"file":"data.bin","order":"LSB","size":5}
{"offset":0,"size":1,"path":"COUNT","type":"TINY","value":2,"shown":"2"}
{"offset":1,"path":"ITEM[0]","type":"RECORD"}
{"offset":1,"size":2,"path":"ITEM[0].VALUE","type":"SHORT","value":4660,"shown":"4660"}
{"offset":1,"path":"ITEM[0]","type":"END","size":2}
{"offset":3,"path":"ITEM[1]","type":"RECORD"}
{"offset":3,"size":2,"path":"ITEM[1].VALUE","type":"SHORT","value":22136,"shown":"22136"}
{"offset":3,"path":"ITEM[1]","type":"END","size":2}
{"end":"eof","offset":5}
)");
}

TEST(JsonListing, NumbersOfEveryType) {
  // TINY, SHORT, LONG, XTINY, XSHORT, XLONG, SFLOAT, DFLOAT x3 over bytes
  // that are negative as signed numbers, and floats that are not finite.
  const std::string rules = Rules(
      {"-1 T 0 8 0", "2 A 0 1 0 1", "3 B 0 1 0 2", "4 C 0 1 0 3",
       "5 D 0 1 0 4", "6 E 0 1 0 5", "7 F 0 1 0 6", "9 G 0 1 0 7",
       "10 H 0 3 0 0", "0 0 0 0 0", "0 0 0 0 0", "0 0 0 0 0", "0 0 0 0 0",
       "0 0 0 0 0", "0 0 0 0 0", "0 0 0 0 0", "0 0 0 0 0"});
  std::string bytes("\xff" "\xf4\xff" "\x00\x00\x00\x80" "\xff" "\xff\xff"
                    "\xff\xff\xff\xff" "\xcd\xcc\xcc\x3d", 18);
  bytes += std::string("\0\0\0\0\0\0\xf0\x7f", 8);  // infinity
  bytes += std::string("\0\0\0\0\0\0\xf0\xff", 8);  // minus infinity
  bytes += std::string("\1\0\0\0\0\0\xf8\x7f", 8);  // NaN
  MemoryListing r = Json(rules, bytes);
  std::vector<json> lines = Lines(r.listing);
  ASSERT_EQ(lines.size(), 12u);
  struct Row {
    const char* path;
    json value;
    const char* shown;
  };
  const Row rows[] = {
      {"A", -1, "-1"},
      {"B", -12, "-0012"},
      {"C", -2147483648LL, "-2147483648"},
      {"D", 255, "0xFF"},
      {"E", 65535, "0xFFFF"},
      {"F", 4294967295ULL, "0xFFFFFFFF"},
      {"G", 0.1, "1.0e-001"},
      {"H[0]", "Infinity", "INF"},
      {"H[1]", "-Infinity", "-INF"},
      {"H[2]", "NaN", "NAN"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].path);
    const json& o = lines[i + 1];
    EXPECT_EQ(o["path"], rows[i].path);
    EXPECT_EQ(o["value"], rows[i].value);
    EXPECT_EQ(o["shown"], rows[i].shown);
  }
  EXPECT_EQ(lines[2]["offset"], 1);
  EXPECT_EQ(lines[2]["size"], 2);
  EXPECT_EQ(lines[8]["type"], "DFLOAT");
}

// ASCII T with `count` instances, optionally (OMIT0).
std::string Text(int count, bool omit0 = false) {
  return Rules({"-1 T 0 1 0",
                ("1 T " + std::string(omit0 ? "8 " : "0 ") +
                 std::to_string(count) + " 0 0").c_str(),
                "0 0 0 0 0"});
}

TEST(JsonListing, TextRunsSplitOnlyWhereHiddenAndEvery2048Bytes) {
  struct Row {
    const char* what;
    std::string rules, bytes;
    std::vector<std::string> words;
    std::vector<std::pair<std::string, std::string>> runs;  // path, bytes
  };
  std::string five(5000, 'x');
  for (size_t i = 0; i < five.size(); ++i) five[i] = static_cast<char>(i * 7);
  const Row rows[] = {
      {"hidden zeros split", Text(8, true), std::string("Hi\0\0Yo!\n", 8), {},
       {{"T[0]", "Hi"}, {"T[4]", "Yo!\n"}}},
      {"controls and high bytes stay in the run", Text(4),
       std::string("a\t\xe9z", 4), {"W1"}, {{"T[0]", "a\t\xe9z"}}},
      {"start offset inside the run", Text(6), "abcdef", {"S3"},
       {{"T[3]", "def"}}},
      {"one instance has no number", Text(1), "q", {}, {{"T", "q"}}},
      {"2048 bytes per object", Text(5000), five, {},
       {{"T[0]", five.substr(0, 2048)},
        {"T[2048]", five.substr(2048, 2048)},
        {"T[4096]", five.substr(4096)}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    MemoryListing r = Json(row.rules, row.bytes, row.words);
    std::vector<json> lines = Lines(r.listing);
    ASSERT_EQ(lines.size(), row.runs.size() + 2);
    for (size_t i = 0; i < row.runs.size(); ++i) {
      const json& o = lines[i + 1];
      bool ok = true;
      EXPECT_EQ(o["type"], "ASCII");
      EXPECT_EQ(o["path"], row.runs[i].first);
      EXPECT_EQ(BytesOfText(o["text"], &ok), row.runs[i].second);
      EXPECT_TRUE(ok);
      EXPECT_EQ(o["size"], row.runs[i].second.size());
    }
  }
}

TEST(JsonListing, RunsOfEveryByteRecoverTheWholeFile) {
  // Text runs of 3,000 bytes between single TINYs, over 200,000 random
  // bytes: runs grow across many buffer fills; laid out by offset, the
  // objects give back the file byte for byte.
  const std::string rules = Rules({"-1 T 0 2 0", "1 S 0 3000 0 1",
                                   "2 N 0 1 0 0", "0 0 0 0 0", "0 0 0 0 0"});
  std::mt19937 random(7);
  std::string bytes(200000, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  MemoryListing r = Json(rules, bytes);
  EXPECT_EQ(r.exit_code, 0);
  std::string rebuilt;
  for (const json& o : Lines(r.listing)) {
    if (!o.contains("type")) continue;
    ASSERT_EQ(o["offset"], rebuilt.size());
    if (o["type"] == "ASCII") {
      bool ok = true;
      rebuilt += BytesOfText(o["text"], &ok);
      ASSERT_TRUE(ok);
    } else {
      rebuilt += static_cast<char>(o["value"].get<int>());
    }
  }
  EXPECT_EQ(rebuilt, bytes.substr(0, rebuilt.size()));
  EXPECT_EQ(rebuilt.size(), bytes.size());
}

TEST(JsonListing, RunsOfValuesListAsTheyDoOneByOne) {
  // Runs of values take ways of their own (SHORTs one of them); the twin
  // of each rule file has a WHILE that always holds, which lists the same
  // values one by one. Every 16-bit value once (every sign and length of
  // digits), the rule's keys on both sides of the widths the SHORTs' way
  // copies whole, paths with instance numbers, both orders, and starts and
  // lengths that cut runs short.
  struct Shape {
    const char* name;
    std::vector<std::string> rules;  // the number last
  };
  const std::vector<Shape> shapes = {
      {"short label", {"0 .. 0 -1 -1 0", "3 V 0 1 0 -1"}},
      {"label of 4", {"0 .. 0 -1 -1 0", "3 ABCD 0 1 0 -1"}},
      {"label of 5", {"0 .. 0 -1 -1 0", "3 ABCDE 0 1 0 -1"}},
      {"path of 20",
       {"0 RRRR 0 1 -1 0", "0 .. 0 -1 -1 -1", "3 ABCDEFGHIJKLMNO 0 1 0 -1"}},
      {"path of 21",
       {"0 RRRRR 0 1 -1 0", "0 .. 0 -1 -1 -1", "3 ABCDEFGHIJKLMNO 0 1 0 -1"}},
      {"counted", {"3 V 0 65538 0 0"}},
      {"LONGs counted in a record", {"0 R 0 2 -1 0", "4 L 0 16385 0 -1"}},
      {"TINYs", {"0 .. 0 -1 -1 0", "2 V 0 1 0 -1"}},
      {"DFLOATs counted", {"10 D 0 16385 0 0"}},
  };
  std::string bytes;
  for (uint32_t v = 0; v < 65536; ++v) {
    bytes += static_cast<char>(v & 0xFF);
    bytes += static_cast<char>(v >> 8);
  }
  bytes += "\x01\x02\x03";  // one more value, and a file end inside one
  const std::vector<std::vector<std::string>> params = {
      {}, {"S1001"}, {"S3", "L77777"}};
  for (const Shape& shape : shapes) {
    for (const char* order : {"0", "1"}) {
      std::string runs = "-1 T 0 " + std::to_string(shape.rules.size()) +
                         " " + order + "\n";
      for (const std::string& rule : shape.rules) runs += rule + "\n";
      // No WHILE for any rule, or one on the number.
      std::string single = runs;
      for (size_t i = 0; i < shape.rules.size(); ++i) {
        runs += "0 0 0 0 0\n";
        single += i + 1 < shape.rules.size() ? "0 0 0 0 0\n" : "1 0 0 1 1\n";
      }
      for (const auto& words : params) {
        std::string what = std::string(shape.name) + ", order " + order;
        for (const std::string& w : words) what += " " + w;
        SCOPED_TRACE(what);
        MemoryListing fast = Json(runs, bytes, words);
        MemoryListing slow = Json(single, bytes, words);
        EXPECT_GT(slow.listing.size(), 1000000u);
        EXPECT_EQ(fast.exit_code, slow.exit_code);
        ASSERT_EQ(Parting(fast.listing, slow.listing), "");
      }
    }
  }
}

TEST(JsonListing, HowTheListingEnded) {
  const std::string hex = Rules({"-1 T 0 1 0", "5 A 0 -1 0 0", "0 0 0 0 0"});
  const std::string exit = Rules({"-1 T 0 2 0", "5 A 0 1 0 1",
                                  "18 . 0 1 0 0", "0 0 0 0 0", "0 0 0 0 0"});
  struct Row {
    const char* what;
    std::string rules, bytes;
    std::vector<std::string> words;
    json end;
    size_t lines;
  };
  const Row rows[] = {
      {"end of file", hex, "\1\2", {}, {{"end", "eof"}, {"offset", 2}}, 4},
      {"end of range", hex, "\1\2\3\4", {"L2"}, {{"end", "range"}, {"offset", 2}},
       4},
      {"EXIT", exit, "\1\2", {}, {{"end", "exit"}, {"offset", 1}}, 3},
      {"field cut short",
       Rules({"-1 T 0 1 0", "3 A 0 -1 0 0", "0 0 0 0 0"}),
       std::string("\1\0\2", 3), {},
       {{"end", "error"}, {"offset", 2}, {"message", "Unexpected EOF on read"}},
       3},
      {"bad parameter: no header", hex, "\1", {"W0"},
       {{"end", "error"}, {"offset", 0}, {"message", "Invalid width parameter"}},
       1},
      {"bad rule file: no header", "-1 T 2 1 0\n", "\1", {},
       {{"end", "error"}, {"offset", 0}, {"message", "Version mismatch"}}, 1},
      {"count cut short: a note",
       Rules({"-1 T 0 1 0", "2 A 0 5 0 0", "0 0 0 0 0"}), "\1\2\3", {},
       {{"end", "eof"}, {"offset", 3},
        {"note", "Note: the file ends after 3 of 5 instances of A"},
        {"notes", {"Note: the file ends after 3 of 5 instances of A"}}}, 5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    MemoryListing r = Json(row.rules, row.bytes, row.words);
    std::vector<json> lines = Lines(r.listing);
    ASSERT_EQ(lines.size(), row.lines);
    EXPECT_EQ(lines.back(), row.end);
    EXPECT_EQ(r.exit_code, row.end["end"] == "error" ? 3 : 0);
  }
}

TEST(JsonListing, RecordsHiddenOrCutOff) {
  // RECORD R (count 2) of TINY A and TINY B; B is (OMIT) in the second
  // table, R itself in the third.
  auto table = [](const char* rflags, const char* bflags) {
    return Rules({"-1 T 0 3 0", ("0 R " + std::string(rflags) + " 2 -1 0").c_str(),
                  "2 A 0 1 0 2", ("2 B " + std::string(bflags) + " 1 0 -1").c_str(),
                  "0 0 0 0 0", "0 0 0 0 0", "0 0 0 0 0"});
  };
  struct Row {
    const char* what;
    std::string rules, bytes;
    std::vector<std::string> words;
    std::vector<std::string> lines;  // type and path of each object
  };
  const Row rows[] = {
      // A new pass finds the end of the file inside R: its RECORD, no END.
      {"END counts omitted members", table("0", "4"), "\1\2\3\4", {},
       {"RECORD R[0]", "TINY R[0].A", "END R[0] 2", "RECORD R[1]",
        "TINY R[1].A", "END R[1] 2", "RECORD R[0]"}},
      {"omitted RECORD keeps its label in the path", table("4", "0"), "\1\2",
       {}, {"TINY R[0].A", "TINY R[0].B"}},
      {"cut off by the range: no END", table("0", "0"), "\1\2\3\4", {"L3"},
       {"RECORD R[0]", "TINY R[0].A", "TINY R[0].B", "END R[0] 2",
        "RECORD R[1]", "TINY R[1].A"}},
      {"started before the start offset: neither", table("0", "0"), "\1\2\3\4",
       {"S1"}, {"TINY R[0].B", "RECORD R[1]", "TINY R[1].A", "TINY R[1].B",
                "END R[1] 2", "RECORD R[0]"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    MemoryListing r = Json(row.rules, row.bytes, row.words);
    std::vector<std::string> seen;
    for (const json& o : Lines(r.listing)) {
      if (!o.contains("type")) continue;
      std::string line = o["type"].get<std::string>() + " " +
                         o["path"].get<std::string>();
      if (o["type"] == "END") line += " " + std::to_string(o["size"].get<int>());
      seen.push_back(line);
    }
    EXPECT_EQ(seen, row.lines);
  }
}

TEST(JsonListing, NamesAreEscaped) {
  const std::string rules =
      Rules({"-1 T 0 2 0", "0 R\"\\ 0 1 -1 0", "2 A\xe9 0 1 0 -1", "0 0 0 0 0",
             "0 0 0 0 0"});
  MemoryListing r = ListInMemory(rules, "\1", {}, SINK_JSON, "a \"b\"\\\n\xe9.bin");
  std::vector<json> lines = Lines(r.listing);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0]["file"], "a \"b\"\\\n\xc3\xa9.bin");
  EXPECT_EQ(lines[2]["path"], "R\"\\.A\xc3\xa9");
}

// The interrupt handler's side of a whole-line listing: the first signal
// during a write only asks the write to stop, the second one (raised by
// the write itself once its line is out) ends the program.
Output* pInterrupted = nullptr;
volatile sig_atomic_t iEnded = 0;

void OnTestSignal(int sig) {
  if (pInterrupted->bWriting && pInterrupted->iStopSignal == 0) {
    pInterrupted->iStopSignal = sig;
    return;
  }
  iEnded = sig;
}

// A write blocked on a full pipe and interrupted after part of a line has
// gone out goes on to that line's end and no further.
TEST(JsonListing, InterruptDuringAWriteFinishesItsLine) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  static Output out;
  InitOutput(out, fds[1], nullptr);
  out.bWholeLines = true;
  pInterrupted = &out;
  struct sigaction sa = {}, old;
  sa.sa_handler = OnTestSignal;  // no SA_RESTART: the write returns early
  sigemptyset(&sa.sa_mask);
  sigaction(SIGUSR1, &sa, &old);
  // Lines of 100 bytes, a buffer of them, and a pipe with one free page:
  // the write puts 4,096 bytes in and waits.
  std::string line(99, 'x');
  line += '\n';
  std::string lines;
  while (lines.size() + line.size() <= kOutputBufferSize) lines += line;
  std::string filler(fcntl(fds[1], F_GETPIPE_SZ) - 4096, 'f');  // one page free
  ASSERT_EQ(write(fds[1], filler.data(), filler.size()), ssize_t(filler.size()));
  memcpy(OutSpace(out, lines.size()), lines.data(), lines.size());
  OutCommit(out, lines.size());
  pthread_t writer = pthread_self();
  std::string got;
  std::thread reader([&] {
    usleep(200000);  // the write has filled the pipe and waits
    pthread_kill(writer, SIGUSR1);
    usleep(100000);
    char buf[65536];
    for (ssize_t r; (r = read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, r);
  });
  FlushOutput(out);
  close(fds[1]);
  reader.join();
  close(fds[0]);
  sigaction(SIGUSR1, &old, nullptr);
  EXPECT_EQ(iEnded, SIGUSR1);
  ASSERT_GE(got.size(), filler.size());
  std::string written = got.substr(filler.size());
  EXPECT_EQ(written.size() % line.size(), 0u) << written.size();
  EXPECT_GT(written.size(), 4096u);
  EXPECT_LT(written.size(), lines.size());
}

// The check of JSON against text that the end-to-end tables rely on must
// see a wrong value, a lost object, a wrong path or a changed byte.
TEST(CompareListings, FindsEveryKindOfDifference) {
  const std::string rules = Rules({"-1 T 0 3 0", "0 ITEM 0 2 -1 2",
                                   "3 VALUE 0 1 0 -1", "1 S 0 3 0 0",
                                   "0 0 0 0 0", "0 0 0 0 0", "0 0 0 0 0"});
  const std::string bytes = std::string("\x34\x12\x78\x56", 4) + "a\"b";
  MemoryListing text = ListInMemory(rules, bytes);
  MemoryListing good = Json(rules, bytes);
  ASSERT_EQ(CompareListings(text.listing, good.listing), "");
  auto edit = [&](const std::string& from, const std::string& to) {
    std::string j = good.listing;
    size_t at = j.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? j : j.replace(at, from.size(), to);
  };
  const std::pair<std::string, std::string> edits[] = {
      {"\"shown\":\"4660\"", "\"shown\":\"4661\""},
      {"\"value\":4660", "\"value\":4661"},
      {"\"path\":\"ITEM[1].VALUE\"", "\"path\":\"ITEM[2].VALUE\""},
      {"\"path\":\"ITEM[1].VALUE\"", "\"path\":\"VALUE\""},
      {"a\\\"b", "a\\\"c"},
      {"{\"offset\":2,\"path\":\"ITEM[1]\",\"type\":\"RECORD\"}\n", ""},
      {"\"offset\":4,", "\"offset\":5,"},
      {"\"type\":\"END\",\"size\":2", "\"type\":\"END\",\"size\":1"},
  };
  for (const auto& [from, to] : edits) {
    SCOPED_TRACE(from);
    EXPECT_NE(CompareListings(text.listing, edit(from, to)), "");
  }
}

}  // namespace
}  // namespace vexlor::test
