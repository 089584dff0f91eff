// The real distribution installed end to end: install started in
// build/dist (drive A:) puts the eleven files into C:\VEXLOR and the
// directory into the PATH, and the installed vexlor lists a sample.
#include <dirent.h>
#include <strings.h>
#include <string.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "dist/dist_files.h"
#include "tests/dist/dist_support.h"

namespace vexlor::test {
namespace {

// The host path of `name` in `dir`, matched without regard to letter case
// as DOS names are; "" when it is not there.
std::string FindNoCase(const std::string& dir, const std::string& name) {
  std::string found;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (strcasecmp(e->d_name, name.c_str()) == 0) found = dir + "/" + e->d_name;
    }
    closedir(d);
  }
  return found;
}

TEST(InstallDist, InstallsTheDistributionAndItsVexlorLists) {
  std::string root = MakeTempDir();
  std::string boot = root + "/c";
  mkdir(boot.c_str(), 0777);
  WriteFile(boot + "/IO.SYS", "");
  WriteFile(boot + "/AUTOEXEC.BAT", "@ECHO OFF\r\nPATH C:\\DOS\r\n");

  RunOptions options;
  options.cwd = VEXLOR_DIST_DIR;
  options.stdin_bytes = "cy";  // install on C:, then confirm
  options.env = {"DOSDRIVES=A=" + std::string(VEXLOR_DIST_DIR) + ";C=" + boot,
                 "COMSPEC=" + BinPath("command.com"), "PATH=/nonexistent"};
  options.timeout_seconds = 60;
  RunResult r = RunProgram(BinPath("install"), {}, options);
  ASSERT_FALSE(r.timed_out);
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("** Installation Complete **"), std::string::npos) << r.out;
  EXPECT_EQ(ReadFile(boot + "/AUTOEXEC.BAT"), "@ECHO OFF\r\nPATH C:\\DOS;C:\\VEXLOR\r\n");

  std::string product = boot + "/VEXLOR";
  for (const char* name : kDistFiles) {
    SCOPED_TRACE(name);
    std::string installed = FindNoCase(product, name);
    ASSERT_NE(installed, "");
    EXPECT_EQ(ReadFile(installed), ReadFile(DistPath(name)));
    // The host needs the execute bit to start an installed program.
    if (strcasecmp(name + strlen(name) - 4, ".exe") == 0) {
      EXPECT_TRUE(IsProgram(installed));
    }
  }

  // The read-me's first listing on the installed copy: in the product
  // directory, the rule file named as the read-me names it.
  const char kFirstListing[] = "VEXLOR DBASE3.RUL ";
  ASSERT_NE(ReadFile(DistPath("read.me")).find(kFirstListing), std::string::npos);
  RunOptions listing;
  listing.cwd = product;
  listing.env = {"PATH=/nonexistent"};
  RunResult l = RunProgram(FindNoCase(product, "vexlor.exe"),
                           {"DBASE3.RUL", SamplePath("dbf/lazarus-src-2.2/countries.dbf")},
                           listing);
  EXPECT_EQ(l.exit_code, 0) << l.err;
  EXPECT_EQ(ValuesOf(l.out, "RECORDS:"), std::vector<std::string>{"000015"});
  EXPECT_EQ(ValuesOf(l.out, "ENDMARK:"), std::vector<std::string>{"0x1A"});

  // From any other directory the installed vexlor finds the rule file
  // beside itself by its bare name, stored in upper case.
  listing.cwd = root;
  RunResult bare = RunProgram(FindNoCase(product, "vexlor.exe"),
                              {"dbase3", SamplePath("dbf/lazarus-src-2.2/countries.dbf")},
                              listing);
  EXPECT_EQ(bare.exit_code, 0) << bare.err;
  EXPECT_EQ(bare.out, l.out);
  RemoveTree(root);
}

}  // namespace
}  // namespace vexlor::test
