// Making, replacing and removing files on DOS paths: a new file never takes
// the place of one that is there, and a replacement keeps one file under
// the name DOS finds.
#include "dos/files.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

using namespace vexlor::dos;

using namespace vexlor::test;

namespace {

// Gives each test an empty directory mapped as drive C. The functions under test run in this
// process, so the map is set in its own environment and taken out again before the next test.
class DosFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = MakeTempDir();
    setenv("DOSDRIVES", ("C=" + root_).c_str(), 1);
  }
  void TearDown() override {
    unsetenv("DOSDRIVES");
    RemoveTree(root_);
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(root_))
      names.push_back(e.path().filename().string());
    // Iteration order is not fixed. Sorted by bytes, "AUTOEXEC.BAT" comes before "autoexec.bat",
    // and the expected lists must follow that order.
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string root_;
};

TEST_F(DosFilesTest, CreateNewNeverOpensAFileThatIsThere) {
  WriteFile(root_ + "/old.new", "kept");
  errno = 0;
  // The spelling differs from the file on disk: on a case-sensitive host, an exclusive create of
  // "OLD.NEW" alone would succeed beside "old.new", so the lookup in any case has to come first.
  EXPECT_EQ(dos_create_new("C:\\OLD.NEW"), nullptr);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(ReadFile(root_ + "/old.new"), "kept");

  FILE* file = dos_create_new("C:\\fresh.new");
  ASSERT_NE(file, nullptr);
  fputs("text", file);
  EXPECT_TRUE(dos_close_synced(file));
  // Read back only after the close, since the text may wait in the stream's buffer until then.
  EXPECT_EQ(ReadFile(root_ + "/FRESH.NEW"), "text");
  EXPECT_EQ(dos_create_new("C:\\NO\\SUCH.NEW"), nullptr);
}

TEST_F(DosFilesTest, ReplaceLeavesOneFileUnderItsName) {
  struct Case {
    const char* name;
    std::vector<std::string> before;  // files besides NEW.TMP, with "old" in them
    std::string target;
    std::vector<std::string> after;  // names when done; the target holds "new"
    // The name that must hold "new". It is upper case except in the third row, where that spelling
    // belongs to another file which must survive, so the replaced file keeps "autoexec.bat".
    std::string replaced;
  } cases[] = {
      {"over the same spelling", {"AUTOEXEC.BAT"}, "C:\\autoexec.bat",
       {"AUTOEXEC.BAT"}, "AUTOEXEC.BAT"},
      {"over another spelling, which becomes upper case", {"autoexec.bat"},
       "C:\\AUTOEXEC.BAT", {"AUTOEXEC.BAT"}, "AUTOEXEC.BAT"},
      {"the upper-case name is another file's", {"AUTOEXEC.BAT", "autoexec.bat"},
       "C:\\autoexec.bat", {"AUTOEXEC.BAT", "autoexec.bat"}, "autoexec.bat"},
      {"where there was none", {}, "C:\\autoexec.bat", {"AUTOEXEC.BAT"}, "AUTOEXEC.BAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture is set up once for the whole test, so each row first clears what the one before
    // it left.
    for (const std::string& name : Names()) std::filesystem::remove(root_ + "/" + name);
    for (const std::string& name : c.before) WriteFile(root_ + "/" + name, "old");
    WriteFile(root_ + "/NEW.TMP", "new");
    EXPECT_TRUE(dos_replace("C:\\new.tmp", c.target.c_str()));
    // The full list also proves that NEW.TMP is gone and that no second spelling remains.
    EXPECT_EQ(Names(), c.after);
    EXPECT_EQ(ReadFile(root_ + "/" + c.replaced), "new");
  }
}

TEST_F(DosFilesTest, FailedReplaceChangesNothing) {
  WriteFile(root_ + "/AUTOEXEC.BAT", "old");
  EXPECT_FALSE(dos_replace("C:\\NONE.TMP", "C:\\AUTOEXEC.BAT"));
  // A directory in the target's place cannot be replaced by a file.
  std::filesystem::create_directory(root_ + "/DIR");
  WriteFile(root_ + "/DIR/inside", "x");
  WriteFile(root_ + "/NEW.TMP", "new");
  EXPECT_FALSE(dos_replace("C:\\NEW.TMP", "C:\\DIR"));
  EXPECT_EQ(ReadFile(root_ + "/NEW.TMP"), "new");
  EXPECT_EQ(ReadFile(root_ + "/DIR/inside"), "x");
  EXPECT_EQ(ReadFile(root_ + "/AUTOEXEC.BAT"), "old");
}

TEST_F(DosFilesTest, ReadFileTellsMissingFromUnreadable) {
  std::string bytes;
  errno = 0;
  EXPECT_FALSE(dos_read_file("C:\\AUTOEXEC.BAT", bytes));
  EXPECT_EQ(errno, ENOENT);
  std::filesystem::create_directory(root_ + "/AUTOEXEC.BAT");
  EXPECT_FALSE(dos_read_file("C:\\AUTOEXEC.BAT", bytes));
  // This differs from the ENOENT above, so an errno left over from the first call could not pass.
  EXPECT_EQ(errno, EISDIR);
  std::filesystem::remove(root_ + "/AUTOEXEC.BAT");
  // The length 4 keeps the NUL from ending the string, and the split literal keeps "b" from being
  // read as a further hex digit of \x1a. Both bytes must come back, unlike in text reading, where
  // Ctrl-Z ends the text.
  WriteFile(root_ + "/autoexec.bat", std::string("a\0\x1a" "b", 4));
  EXPECT_TRUE(dos_read_file("C:\\AUTOEXEC.BAT", bytes));
  EXPECT_EQ(bytes, std::string("a\0\x1a" "b", 4));
}

}  // namespace
