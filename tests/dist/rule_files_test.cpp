// The distribution's rule files on real files: each sample is listed to
// its end with exit code 0 and shows the values that independent readers
// see in it. Then the same rule files on files of another format, cut
// short or random: a clear message or a plain listing, never a hang.
#include <gtest/gtest.h>

#include "tests/dist/dist_support.h"

namespace vexlor::test {
namespace {

using Values = std::vector<std::string>;

struct Expect {
  std::string label;  // label column as listed, "NAME(00):"
  Values values;      // every value under that label, in listing order
  bool first_only = false;  // values are only the first ones listed
};

struct Count {
  std::string label;
  size_t lines;  // how many lines carry that label
};

struct SampleCase {
  const char* rules;
  const char* sample;
  std::vector<Expect> values;
  std::vector<Count> counts;
};

// What a dBASE descriptor list looks like: the names. The 0x0D that ends
// the list is no descriptor; mybook2.dbf, whose writer put a 0x0A in its
// place, ends its descriptors at the header length (former fault: that
// byte was listed as the name of a last descriptor).
Values Names(Values names) {
  for (auto& n : names) n = "\"" + n + "\"";
  return names;
}

Values Quoted(Values texts) {
  for (auto& t : texts) t = "\"" + t + "\"";
  return texts;
}

std::vector<Expect> DbfHeader(const char* version, const char* year,
                              const char* month, const char* day,
                              const char* records, const char* headerlen,
                              const char* recordlen) {
  return {{"VERSION:", {version}},     {"YEAR:", {year}},
          {"MONTH:", {month}},         {"DAY:", {day}},
          {"RECORDS:", {records}},     {"HEADERLEN:", {headerlen}},
          {"RECORDLEN:", {recordlen}}, {"ENDMARK:", {"0x1A"}}};
}

std::vector<SampleCase> DbaseCases(const char* rules) {
  std::vector<SampleCase> cases = {
      {rules, "dbf/glpk-utils/Forest_Cost.dbf",
       DbfHeader("0x03", "70", "1", "1", "000036", "0161", "0036"),
       {{"DELETED:", 36}}},
      {rules, "dbf/lazarus-src-2.2/countries.dbf",
       DbfHeader("0x03", "110", "9", "10", "000015", "0097", "0013"),
       {{"DELETED:", 15}}},
      {rules, "dbf/lazarus-src-2.2/mybook2.dbf",
       DbfHeader("0x03", "121", "6", "27", "000000", "0385", "0436"),
       {{"DELETED:", 0}}},
      {rules, "dbf/libdbd-xbase-perl-source/test.dbf",
       DbfHeader("0x83", "96", "8", "17", "000003", "0193", "0279"),
       {{"DELETED:", 3}}},
      {rules, "dbf/libdbd-xbase-perl-source/types.dbf",
       DbfHeader("0x03", "3", "4", "4", "000004", "0129", "0025"),
       {{"DELETED:", 4}}},
      {rules, "dbf/python-dbfread-source/people.dbf",
       DbfHeader("0x03", "114", "8", "2", "000003", "0097", "0025"),
       {{"DELETED:", 3}}},
  };
  // The descriptors, one by one.
  std::vector<std::vector<Expect>> fields = {
      {{"NAME(00):", Names({"STAND", "CUL_PRES", "MGT_YEAR", "FCOST"})},
       {"TYPE:", Quoted({"C", "N", "C", "N"})},
       {"LENGTH:", {"5", "5", "10", "15"}},
       {"DECIMALS:", {"0", "0", "0", "2"}}},
      {{"NAME(00):", Names({"COUNTRYID", "COUNTRY"})},
       {"TYPE:", Quoted({"N", "C"})},
       {"LENGTH:", {"9", "3"}},
       {"VALUE(00):", Quoted({"        1", "BEL"}), true}},
      {{"NAME(00):", Names({"FIRSTNAME", "LASTNAME", "STREET", "ZIP", "TOWN",
                            "COUNTRY", "TELEPHONE", "FAX", "MOBILE", "EMAIL",
                            "WWW"})},
       {"LENGTH:", {"30", "30", "50", "20", "30", "30", "15", "15", "15",
                    "100", "100"}},
       {"TERMINATOR:", {}}},
      {{"NAME(00):", Names({"ID", "MSG", "NOTE", "BOOLEAN", "DATES"})},
       {"TYPE:", Quoted({"N", "C", "M", "L", "D"})},
       {"LENGTH:", {"5", "254", "10", "1", "8"}},
       {"DELETED:", Quoted({" ", "*", " "})}},
      {{"NAME(00):", Names({"ID", "PAYMENT", "T"})},
       {"TYPE:", Quoted({"N", "Y", "T"})},
       {"DECIMALS:", {"0", "4", "0"}}},
      {{"NAME(00):", Names({"NAME", "BIRTHDATE"})},
       {"TYPE:", Quoted({"C", "D"})},
       {"VALUE(00):", Quoted({"Alice           ", "19870301",
                              "Bob             ", "19801112",
                              "Deleted Guy     ", "19791222"})}},
  };
  // The language byte and the table flags, under their name in each file.
  const char* flags = std::string(rules) == "dbase4.rul" ? "MDX:" : "FLAGS:";
  const char* language_flags[][2] = {{"0x00", "0x00"}, {"0x00", "0x00"},
                                     {"0x58", "0x01"}, {"0x00", "0x00"},
                                     {"0x00", "0x00"}, {"0x00", "0x00"}};
  for (size_t i = 0; i < cases.size(); ++i) {
    // Every table but mybook2.dbf ends its descriptors with the 0x0D.
    if (i != 2) cases[i].values.push_back({"TERMINATOR:", {"0x0D"}});
    cases[i].values.insert(cases[i].values.end(), fields[i].begin(),
                           fields[i].end());
    cases[i].values.push_back({"LANGUAGE:", {language_flags[i][0]}});
    cases[i].values.push_back({flags, {language_flags[i][1]}});
  }
  return cases;
}

// The first records of a worksheet as "type/length" pairs ("0006/8"): the
// TYPE and LENGTH each record starts with, as the rules list them.
std::vector<Expect> FirstRecords(const std::string& pairs) {
  Expect types{"TYPE:", {}, true}, lengths{"LENGTH:", {}, true};
  size_t at = 0;
  while (at < pairs.size()) {
    size_t slash = pairs.find('/', at);
    size_t end = std::min(pairs.find(' ', slash), pairs.size());
    types.values.push_back("0x" + pairs.substr(at, slash - at));
    std::string length = pairs.substr(slash + 1, end - slash - 1);
    lengths.values.push_back(std::string(4 - std::min<size_t>(4, length.size()), '0') + length);
    at = end + 1;
  }
  return {types, lengths};
}

SampleCase WithFirstRecords(SampleCase c, const std::string& pairs) {
  for (auto& e : FirstRecords(pairs)) c.values.push_back(e);
  return c;
}

// The first records are those independent readers list for each file.
std::vector<SampleCase> LotusCases() {
  return {
      WithFirstRecords(
          {"123.rul", "lotus/libreoffice-source/Lotus.wk1",
           {{"VERSION:", {"0x0406"}},
            {"VALUE:", {"0123", "6.666666666666666E-001", "0023"}},
            {"TEXT(00):", Quoted({"^ABCT", "^exp(1)", "|::"})}},
           {{"TYPE:", 38}, {"EOF:", 1}, {"BODY:", 0}}},
          "0000/2 0006/8 0096/18 002F/1 0002/1 0003/1 0004/1 0005/1 0007/32 "
          "0008/3 0064/32 0018/25 0019/25 001A/8 0030/1 001C/8 001B/8 001D/9 "
          "0023/9 0067/25"),
      WithFirstRecords(
          {"123.rul", "lotus/libreoffice-source/gnome647171-1.wks",
           {{"VERSION:", {"0x0404"}},
            {"VALUE:", {"1.0E+001", "1.15E+001", "2.15E+001", "2.0E+000",
                        "7.5E-001", "8.0E+000", "NAN"}},
            {"TEXT(00):", Quoted({"Even"})}},
           {{"TYPE:", 20}, {"EOF:", 1}}},
          "0000/2 0006/8 0002/1 0003/1 0004/1 0005/1 0007/31 0031/1 0024/1 "
          "0026/242 0025/242 000E/13 000E/13 0010/27 0010/27 0010/28 000E/13 "
          "0010/41 0033/10 0001/0"),
      WithFirstRecords(
          {"123.rul", "lotus/python3-libpysal/spat-sym-us.wk1",
           {{"VERSION:", {"0x0406"}}, {"VALUE:", Values(188, "0001")}},
           {{"TYPE:", 202}, {"INTEGER:", 188}, {"EOF:", 1}}},
          "0000/2 0006/8 002F/1 0002/1 0004/1 0005/1 0007/31 0064/32 0031/1 "
          "0024/1 0026/1 0025/1 002A/16 000D/7 000D/7 000D/7 000D/7 000D/7 "
          "000D/7 000D/7"),
      // Release 3: the records after BOF have the older types' numbers
      // but other layouts; they are listed as BODY and keep step to EOF.
      WithFirstRecords(
          {"123.rul", "lotus/libreoffice-source/SOLVE.WK3",
           {{"VERSION:", {"0x1000"}}},
           {{"TYPE:", 290}, {"EOF:", 1}, {"RANGE:", 0}}},
          "0000/26 001F/8 001F/8 001F/8 001F/8 001F/8 001F/8 001F/8 001F/8 "
          "001F/8 001F/8 001F/8 001F/8 001F/8 001F/8 0003/6 0004/28 0005/16 "
          "0005/16 0005/16 0005/16 0006/5 0006/5 0006/5 0006/5 0007/8 0007/8 "
          "0007/18 0007/14 0009/26 000A/26 000A/26 0009/26 0009/26 0009/26 "
          "0009/26 0009/26 0009/26 000A/26 000A/26"),
  };
}

std::vector<SampleCase> AllSamples() {
  std::vector<SampleCase> all = DbaseCases("dbase3.rul");
  // dBASE IV keeps the dBASE III layout: its rules read the same tables.
  for (auto& c : DbaseCases("dbase4.rul")) all.push_back(c);
  for (auto& c : LotusCases()) all.push_back(c);
  return all;
}

void CheckListing(const SampleCase& c, const RunResult& r) {
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  for (const auto& e : c.values) {
    Values listed = ValuesOf(r.out, e.label);
    if (e.first_only && listed.size() > e.values.size())
      listed.resize(e.values.size());
    EXPECT_EQ(listed, e.values) << e.label;
  }
  for (const auto& n : c.counts) {
    EXPECT_EQ(ValuesOf(r.out, n.label).size(), n.lines) << n.label;
  }
}

TEST(RuleFiles, ListRealSamplesToTheEnd) {
  for (const auto& c : AllSamples()) {
    SCOPED_TRACE(std::string(c.rules) + " on " + c.sample);
    CheckListing(c, RunVexlor({RuleSource(c.rules), SamplePath(c.sample)}));
  }
}

// Two whole listings, byte for byte, reviewed against what independent
// readers show: the layout of the lines (labels, indentation, .OFFSET
// lines, empty lines) is part of what a rule file delivers.
TEST(RuleFiles, WholeListingsMatchTheReviewedCopies) {
  struct Golden {
    const char* rules;
    const char* dir;
    const char* sample;
  } goldens[] = {
      {"dbase3.rul", "dbf/python-dbfread-source", "people.dbf"},
      {"123.rul", "lotus/libreoffice-source", "gnome647171-1.wks"},
  };
  for (const auto& g : goldens) {
    SCOPED_TRACE(g.sample);
    RunOptions options;
    options.cwd = SamplePath(g.dir);
    RunResult r = RunVexlor({RuleSource(g.rules), g.sample}, options);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, ReadFile(SourcePath("tests/dist/golden/") + g.sample +
                              ".lst"));
  }
}

// The copies in build/dist (CR LF text) compile to the same rules as the
// sources, so a user of the distribution sees the same listings.
TEST(RuleFiles, DistributedCopiesCompileLikeTheSources) {
  for (const char* rules : {"dbase2.rul", "dbase3.rul", "dbase4.rul",
                            "123.rul"}) {
    SCOPED_TRACE(rules);
    RunOptions in_source, in_dist;
    in_source.cwd = SourcePath("dist");
    in_dist.cwd = VEXLOR_DIST_DIR;
    RunResult source = RunProgram(BinPath("vexl4gl"), {rules}, in_source);
    RunResult copy = RunProgram(BinPath("vexl4gl"), {rules}, in_dist);
    EXPECT_EQ(source.exit_code, 0) << source.err;
    EXPECT_EQ(copy.exit_code, 0) << copy.err;
    EXPECT_EQ(copy.out, source.out);
  }
}

// No dBASE II or dBASE IV table is among the real samples, so these are
// built here, field by field as those programs lay them out, with a
// worksheet that holds what the real ones lack.
std::string Le16(int v) { return {char(v & 0xFF), char((v >> 8) & 0xFF)}; }
std::string Le32(int v) { return Le16(v & 0xFFFF) + Le16((v >> 16) & 0xFFFF); }
std::string Padded(const std::string& s, size_t n) {
  return s + std::string(n - s.size(), '\0');
}

// dBASE II: 8-byte header, 32 descriptor slots of 16 bytes, 0x0D after the
// last field in use, records from offset 521.
std::string DbaseTwoHeader(int records, int record_length) {
  return "\x02" + Le16(records) + "\x0C\x19\x54" + Le16(record_length);
}

std::string DbaseTwoField(const std::string& name, char type, int length,
                          int address) {
  return Padded(name, 11) + type + char(length) + Le16(address) + '\0';
}

std::string DbaseTwoTable() {
  std::string t = DbaseTwoHeader(2, 12) + DbaseTwoField("NAME", 'C', 8, 1) +
                  DbaseTwoField("AGE", 'N', 3, 9) + "\x0D";
  return Padded(t, 521) + " ALICE    42" + "*BOB       7" + "\x1A";
}

// All 32 slots in use: no room for a terminator in the descriptor area, so
// the 0x0D is the last byte before the records.
std::string DbaseTwoFullTable(Values& names) {
  std::string t = DbaseTwoHeader(1, 33);
  for (int i = 0; i < 32; ++i) {
    names.push_back("F" + std::to_string(i + 10));
    t += DbaseTwoField(names.back(), 'C', 1, i + 1);
  }
  return t + "\x0D" + " " + std::string(32, 'x') + "\x1A";
}

// dBASE IV: a table with a memo file and a production index.
std::string DbaseFourTable() {
  std::string t = "\x8B\x5F\x06\x1E" + Le32(2) + Le16(129) + Le16(25);
  t += std::string(16, '\0') + "\x01\x57" + std::string(2, '\0');
  auto field = [](const char* name, char type, int len, int dec, int mdx) {
    return Padded(name, 11) + type + std::string(4, '\0') + char(len) +
           char(dec) + std::string(13, '\0') + char(mdx);
  };
  t += field("ID", 'N', 4, 0, 1) + field("PRICE", 'F', 10, 2, 0) +
       field("NOTES", 'M', 10, 0, 0) + "\x0D";
  return t + "    1      2.50         1" + "    2     10.00          " +
         "\x1A";
}

// dBASE level 7 (dBASE for Windows): a 68-byte header with the language
// driver's name, 48-byte descriptors with names past 10 characters and an
// autoincrement value.
std::string DbaseSevenTable() {
  auto field = [](const char* name, char type, int len, int mdx, int next) {
    return Padded(name, 32) + type + char(len) + std::string(3, '\0') + char(mdx) +
           std::string(2, '\0') + Le32(next) + std::string(4, '\0');
  };
  std::string t = "\x04\x7D\x03\x0E" + Le32(2) + Le16(68 + 2 * 48 + 1) + Le16(17);
  t += std::string(20, '\0') + Padded("DBWINUS0", 32) + std::string(4, '\0');
  t += field("ID", 'N', 4, 1, 3) + field("CUSTOMER_NAME_LONG", 'C', 12, 0, 0) + "\x0D";
  return t + "    1Alice Smith " + "*   2Bob         " + "\x1A";
}

// dBASE III layout with bytes between the 0x0D and the first record: zero
// padding, or the 263-byte backlink of a Visual FoxPro table (0x30). The
// records start at the header length all the same.
std::string DbaseThreeGapTable(char version, const std::string& gap) {
  int header = 32 + 2 * 32 + 1 + static_cast<int>(gap.size());
  std::string t = std::string(1, version) + "\x7B\x0C\x1F" + Le32(2) +
                  Le16(header) + Le16(6);
  t += std::string(20, '\0');
  auto field = [](const char* name, char type, int len) {
    return Padded(name, 11) + type + std::string(4, '\0') + char(len) +
           std::string(15, '\0');
  };
  t += field("CODE", 'C', 3) + field("QTY", 'N', 2) + "\x0D" + gap;
  return t + " AB112" + "*CD 07" + "\x1A";
}

// A worksheet record: type, length, body.
std::string LotusRecord(int type, const std::string& body) {
  return Le16(type) + Le16(static_cast<int>(body.size())) + body;
}

// What the real worksheets do not hold: a record type the rules do not
// name, and a known record with more body than its rules describe.
std::string LotusOddWorksheet() {
  return LotusRecord(0x00, Le16(0x0406)) +
         LotusRecord(0xFE, "\x01\x02\x03") +
         LotusRecord(0x0D, "\xFF" + Le16(2) + Le16(7) + Le16(-5) + "\xAA\xBB") +
         LotusRecord(0x01, "");
}

TEST(RuleFiles, ListBuiltTablesAndWorksheets) {
  std::string dir = MakeTempDir();
  Values full_names;
  WriteFile(dir + "/two.dbf", DbaseTwoTable());
  WriteFile(dir + "/full.dbf", DbaseTwoFullTable(full_names));
  WriteFile(dir + "/four.dbf", DbaseFourTable());
  WriteFile(dir + "/seven.dbf", DbaseSevenTable());
  WriteFile(dir + "/odd.wk1", LotusOddWorksheet());
  WriteFile(dir + "/padded.dbf", DbaseThreeGapTable('\x03', std::string(8, '\0')));
  WriteFile(dir + "/foxpro.dbf",
            DbaseThreeGapTable('\x30', Padded("SALES.DBC", 263)));
  // Bytes after the EOF record are no records.
  WriteFile(dir + "/trailing.wk1", LotusRecord(0x00, Le16(0x0406)) +
                                       LotusRecord(0x01, "") +
                                       LotusRecord(0x0D, "\xFF\x01\x00"));
  SampleCase cases[] = {
      {"dbase2.rul", "two.dbf",
       {{"VERSION:", {"0x02"}},
        {"RECORDS:", {"0002"}},
        {"MONTH:", {"12"}},
        {"DAY:", {"25"}},
        {"YEAR:", {"84"}},
        {"RECORDLEN:", {"0012"}},
        {"NAME(00):", Names({"NAME", "AGE"})},
        {"TERMINATOR:", {"0x0D"}},
        {"TYPE:", Quoted({"C", "N"})},
        {"LENGTH:", {"8", "3"}},
        {"ADDRESS:", {"0x0001", "0x0009"}},
        {"DELETED:", Quoted({" ", "*"})},
        {"DATA(00):", Quoted({"ALICE    42", "BOB       7"})},
        {"ENDMARK:", {"0x1A"}}},
       {{"FILLER(00):", 0}}},
      {"dbase2.rul", "full.dbf",
       {{"RECORDLEN:", {"0033"}},
        {"NAME(00):", Quoted(full_names)},
        {"TERMINATOR:", {"0x0D"}},
        {"DATA(00):", Quoted({std::string(32, 'x')})},
        {"ENDMARK:", {"0x1A"}}},
       {{"FIELD(31):", 1}, {"FIELD(32):", 0}}},
      {"dbase4.rul", "four.dbf",
       {{"VERSION:", {"0x8B"}},
        {"YEAR:", {"95"}},
        {"RECORDS:", {"000002"}},
        {"HEADERLEN:", {"0129"}},
        {"MDX:", {"0x01"}},
        {"LANGUAGE:", {"0x57"}},
        {"NAME(00):", Names({"ID", "PRICE", "NOTES"})},
        {"TYPE:", Quoted({"N", "F", "M"})},
        {"DECIMALS:", {"0", "2", "0"}},
        {"MDXFIELD:", {"0x01", "0x00", "0x00"}},
        {"ENDMARK:", {"0x1A"}}},
       {{"DELETED:", 2}}},
      {"dbase4.rul", "seven.dbf",
       {{"VERSION:", {"0x04"}},
        {"HEADERLEN:", {"0165"}},
        {"DRIVER(00):", Quoted({"DBWINUS0"})},
        {"NAME(00):", Names({"ID", "CUSTOMER_NAME_LONG"})},
        {"TYPE:", Quoted({"N", "C"})},
        {"LENGTH:", {"4", "12"}},
        {"MDXFIELD:", {"0x01", "0x00"}},
        {"AUTOINCREMENT:", {"000003", "000000"}},
        {"TERMINATOR:", {"0x0D"}},
        {"DELETED:", Quoted({" ", "*"})},
        {"VALUE(00):", Quoted({"   1", "Alice Smith ", "   2", "Bob         "})},
        {"ENDMARK:", {"0x1A"}}},
       {{"FIELD7(01):", 1}, {"FIELD(00):", 0}, {"ROW7(01):", 1}, {"ROW(00):", 0}}},
      {"123.rul", "odd.wk1",
       {{"TYPE:", {"0x0000", "0x00FE", "0x000D", "0x0001"}},
        {"BODY(00):", {"0x01"}},
        {"BODY(02):", {"0x03"}},
        {"COLUMN:", {"0002"}},
        {"ROW:", {"0007"}},
        {"VALUE:", {"-0005"}},
        {"REST(00):", {"0xAA"}},
        {"REST(01):", {"0xBB"}}},
       {{"EOF:", 1}, {"BODY(03):", 0}}},
      {"123.rul", "trailing.wk1",
       {{"TYPE:", {"0x0000", "0x0001"}}},
       {{"EOF:", 1}, {"INTEGER:", 0}}},
  };
  for (const char* table : {"padded.dbf", "foxpro.dbf"}) {
    SampleCase c{"dbase3.rul", table,
                 {{"HEADERLEN:", {table[0] == 'p' ? "0105" : "0360"}},
                  {"NAME(00):", Names({"CODE", "QTY"})},
                  {"LENGTH:", {"3", "2"}},
                  {"TERMINATOR:", {"0x0D"}},
                  {"DELETED:", Quoted({" ", "*"})},
                  {"VALUE(00):", Quoted({"AB1", "12", "CD ", "07"})},
                  {"ENDMARK:", {"0x1A"}}},
                 {{"FIELD(02):", 0}, {"DATA(00):", 0}}};
    SCOPED_TRACE(table);
    CheckListing(c, RunVexlor({RuleSource(c.rules), dir + "/" + table}));
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sample);
    CheckListing(c, RunVexlor({RuleSource(c.rules), dir + "/" + c.sample}));
  }
  RemoveTree(dir);
}

// A rule file meeting a file it was not written for ends with one of the
// interpreter's messages or a plain listing; it never hangs.
void CheckEndsCleanly(const RunResult& r) {
  ASSERT_FALSE(r.timed_out);
  if (r.exit_code == 3) {
    EXPECT_NE(r.err.find("\nERROR(offset 0x"), std::string::npos) << r.err;
  } else {
    EXPECT_EQ(r.exit_code, 0) << r.err;
  }
}

TEST(RuleFiles, OtherFormatsAndDamagedFilesEndCleanly) {
  std::string dir = MakeTempDir();
  std::string forest = ReadFile(SamplePath("dbf/glpk-utils/Forest_Cost.dbf"));
  std::string lotus = ReadFile(SamplePath("lotus/libreoffice-source/Lotus.wk1"));
  struct Input {
    const char* name;
    std::string bytes;
  } inputs[] = {
      {"dbase3 table", forest},
      {"worksheet", lotus},
      {"dbase3 table cut short", forest.substr(0, 700)},
      {"worksheet cut short", lotus.substr(0, 701)},
      {"random bytes", RandomBytes(8192, 1)},
      {"more random bytes", RandomBytes(3000, 7)},
      {"zero bytes", std::string(4096, '\0')},
      {"0xFF bytes", std::string(4096, '\xFF')},
      {"empty file", ""},
  };
  for (const auto& in : inputs) WriteFile(dir + "/" + in.name, in.bytes);
  for (const char* rules : {"dbase2.rul", "dbase3.rul", "dbase4.rul",
                            "123.rul"}) {
    for (const auto& in : inputs) {
      SCOPED_TRACE(std::string(rules) + " on " + in.name);
      RunOptions options;
      options.timeout_seconds = 30;
      CheckEndsCleanly(
          RunVexlor({RuleSource(rules), dir + "/" + in.name}, options));
    }
  }
  RemoveTree(dir);
}

// The dBASE II rules on a dBASE III table read its header as a dBASE II
// header: the listing shows the mismatch and then stops with the
// interpreter's message, not with a hang or a crash.
TEST(RuleFiles, DbaseTwoRulesOnADbaseThreeTable) {
  RunResult r = RunVexlor({RuleSource("dbase2.rul"),
                           SamplePath("dbf/glpk-utils/Forest_Cost.dbf")});
  CheckEndsCleanly(r);
  EXPECT_EQ(ValuesOf(r.out, "VERSION:"), Values{"0x03"});
}

}  // namespace
}  // namespace vexlor::test
