// DOS names on the host: case-insensitive lookup, new names, drive roots
// that cannot be climbed above, the current directory, and text mode.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "dos/drives.h"
#include "dos/paths.h"
#include "dos/text_file.h"
#include "tests/support/run_program.h"

using namespace vexlor::dos;

using namespace vexlor::test;

namespace {

class DosPathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char buf[PATH_MAX];
    ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
    saved_cwd_ = buf;
    root_ = MakeTempDir();
    char real[PATH_MAX];
    ASSERT_NE(realpath(root_.c_str(), real), nullptr);
    root_ = real;
    mkdir((root_ + "/c").c_str(), 0777);
    mkdir((root_ + "/c/Dos").c_str(), 0777);
    mkdir((root_ + "/outside").c_str(), 0777);
    WriteFile(root_ + "/c/autoexec.bat", "x");
    WriteFile(root_ + "/c/Foo", "mixed");
    WriteFile(root_ + "/c/FOO", "upper");
    WriteFile(root_ + "/c/Dos/edit.com", "");
    setenv("DOSDRIVES", ("C=" + root_ + "/c;D=" + root_ + "/c/Dos;E=" + root_ +
                         "/gone;bad;Z").c_str(), 1);
  }
  void TearDown() override {
    ASSERT_EQ(chdir(saved_cwd_.c_str()), 0);
    unsetenv("DOSDRIVES");
    RemoveTree(root_);
  }
  std::string Resolve(const char* dos, DosPath expected) {
    std::string host;
    EXPECT_EQ(resolve_dos_path(dos, host), expected) << dos;
    return host.rfind(root_, 0) == 0 ? host.substr(root_.size()) : host;
  }
  std::string root_, saved_cwd_;
};

TEST_F(DosPathsTest, NamesMatchWhatIsOnDiskInAnyCase) {
  struct Case { const char* dos; DosPath state; const char* host; } cases[] = {
      {"C:\\AUTOEXEC.BAT", DosPath::kFound, "/c/autoexec.bat"},
      {"c:/AutoExec.Bat", DosPath::kFound, "/c/autoexec.bat"},
      {"C:\\DOS\\EDIT.COM", DosPath::kFound, "/c/Dos/edit.com"},
      {"C:\\.", DosPath::kFound, "/c"},
      {"C:\\DOS\\..\\autoexec.bat", DosPath::kFound, "/c/autoexec.bat"},
      // An exact name wins; otherwise the first in byte order.
      {"C:\\Foo", DosPath::kFound, "/c/Foo"},
      {"C:\\foo", DosPath::kFound, "/c/FOO"},
      // A new name is made in upper case.
      {"C:\\vexlaut.new", DosPath::kNew, "/c/VEXLAUT.NEW"},
      {"C:\\Dos\\new\\", DosPath::kNew, "/c/Dos/NEW"},
      {"D:\\EDIT.COM", DosPath::kFound, "/c/Dos/edit.com"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dos);
    EXPECT_EQ(Resolve(c.dos, c.state), c.host);
  }
}

TEST_F(DosPathsTest, PathsThatCannotExist) {
  for (const char* dos : {"C:\\NODIR\\X", "C:\\..", "D:\\..\\autoexec.bat",
                          "C:\\autoexec.bat\\x", "E:\\.", "Q:\\.", "B:\\."}) {
    SCOPED_TRACE(dos);
    Resolve(dos, DosPath::kMissing);
    EXPECT_FALSE(dos_exists(dos));
  }
  EXPECT_TRUE(dos_is_directory("c:\\dos"));
  EXPECT_FALSE(dos_is_directory("C:\\autoexec.bat"));
  EXPECT_TRUE(dos_exists("C:\\autoexec.bat"));
}

TEST_F(DosPathsTest, CurrentDirectoryInDosForm) {
  ASSERT_EQ(chdir((root_ + "/c").c_str()), 0);
  EXPECT_EQ(dos_current_directory(), "C:\\");
  EXPECT_EQ(Resolve("autoexec.BAT", DosPath::kFound), "/c/autoexec.bat");
  EXPECT_EQ(Resolve("\\dos", DosPath::kFound), "/c/Dos");
  // The deepest mapped directory names the drive.
  ASSERT_EQ(chdir((root_ + "/c/Dos").c_str()), 0);
  EXPECT_EQ(dos_current_directory(), "D:\\");
  EXPECT_EQ(Resolve("C:autoexec.bat", DosPath::kFound), "/c/autoexec.bat");
  unsetenv("DOSDRIVES");
  setenv("DOSDRIVES", ("C=" + root_ + "/c").c_str(), 1);
  EXPECT_EQ(dos_current_directory(), "C:\\DOS");
  // Outside every drive: no DOS form, and names are relative to the host's.
  ASSERT_EQ(chdir((root_ + "/outside").c_str()), 0);
  EXPECT_EQ(dos_current_directory(), "");
  WriteFile(root_ + "/outside/read.me", "");
  EXPECT_EQ(Resolve("READ.ME", DosPath::kFound), "/outside/read.me");
  Resolve("\\x", DosPath::kMissing);
  // ".." does not lead out of it, to a drive or elsewhere on the host.
  Resolve("..\\c\\autoexec.bat", DosPath::kMissing);
  Resolve("..", DosPath::kMissing);
}

TEST_F(DosPathsTest, NoDrivesWithoutTheMap) {
  unsetenv("DOSDRIVES");
  EXPECT_FALSE(dos_exists("C:\\."));
  ASSERT_EQ(chdir((root_ + "/c").c_str()), 0);
  EXPECT_EQ(dos_current_directory(), "");
}

TEST_F(DosPathsTest, ReadOnlyFilesAreNotOpenedForWriting) {
  chmod((root_ + "/c/autoexec.bat").c_str(), 0444);
  EXPECT_EQ(dos_fopen("C:\\AUTOEXEC.BAT", "wb"), nullptr);
  EXPECT_EQ(errno, EACCES);
  FILE* in = dos_fopen("C:\\AUTOEXEC.BAT", "rb");
  ASSERT_NE(in, nullptr);
  fclose(in);
  EXPECT_EQ(dos_fopen("C:\\NODIR\\X", "wb"), nullptr);
  EXPECT_EQ(dos_fopen("C:\\absent", "rb"), nullptr);
}

TEST_F(DosPathsTest, TextModeReading) {
  struct Case { const char* name; std::string bytes, text; } cases[] = {
      // Line ends reach the line reader as they are: it alone pairs CR LF.
      {"crlf", "a\r\nb\r\n", "a\r\nb\r\n"},
      {"lone cr", "a\rb\r", "a\rb\r"},
      {"cr cr lf", "a\r\r\n", "a\r\r\n"},
      {"ctrl-z ends", std::string("a\r\n\x1a" "b\r\n"), "a\r\n"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(root_ + "/c/t.txt", c.bytes);
    FILE* in = dos_open_text_read("C:\\T.TXT");
    ASSERT_NE(in, nullptr);
    std::string got;
    for (int ch; (ch = fgetc(in)) != EOF;) got += static_cast<char>(ch);
    fclose(in);
    EXPECT_EQ(got, c.text);
  }
  // A name that exists but cannot be read fails at once.
  EXPECT_EQ(dos_open_text_read("C:\\DOS"), nullptr);
  EXPECT_EQ(errno, EISDIR);
}

}  // namespace
