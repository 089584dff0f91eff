// What `cmake --install` and `cpack -G DEB` deliver: exactly the programs,
// rule files, manual pages and documents a user's system should get (never
// a program named install or command.com), and a vexlor that finds its rule
// files beside itself wherever the tree was put.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/options.h"
#include "tests/support/run_program.h"

namespace vexlor::test {
namespace {

const char kSample[] =
    "tests/fixtures/samples/dbf/python-dbfread-source/people.dbf";

// Every file below `dir`, as paths relative to it.
void FilesBelow(const std::string& dir, const std::string& prefix,
                std::set<std::string>& files) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    std::string path = dir + "/" + name;
    if (lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      FilesBelow(path, prefix + name + "/", files);
    } else {
      files.insert(prefix + name);
    }
  }
  closedir(d);
}

std::set<std::string> FilesBelow(const std::string& dir) {
  std::set<std::string> files;
  FilesBelow(dir, "", files);
  return files;
}

// The names of the rule files the source tree ships, in dist/ and rules/.
std::set<std::string> RuleFileNames() {
  std::set<std::string> names;
  for (const char* folder : {"dist", "rules"}) {
    for (const std::string& name : FilesBelow(SourcePath(folder))) {
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".rul") == 0 &&
          name.find('/') == std::string::npos)
        names.insert(name);
    }
  }
  return names;
}

const char* const kManPages[] = {"vexl4gl.1", "vexlfi.1", "vexlor.1",
                                 "vexlor-rules.5"};

// Where a manual page is installed: compressed when the build had gzip.
std::string ManPage(const std::string& page) {
  return "share/man/man" + page.substr(page.size() - 1) + "/" + page + VEXLOR_MAN_SUFFIX;
}

std::set<std::string> ExpectedFiles() {
  std::set<std::string> files = {
      "bin/vexl4gl",
      "bin/vexlfi",
      "bin/vexlor",
      "share/doc/vexlor/copyright",
      "share/doc/vexlor/read.me",
      "share/doc/vexlor/vexlor.doc",
      "share/bash-completion/completions/vexlor",
      "share/bash-completion/completions/vexlfi",
      "share/bash-completion/completions/vexl4gl",
      "share/vim/vimfiles/ftdetect/vexlor.vim",
      "share/vim/vimfiles/syntax/vexlor.vim",
      "share/vim/vimfiles/ftplugin/vexlor.vim",
      "share/vexlor/editors/vexlor-rules.tmLanguage.json",
  };
  for (const char* page : kManPages) files.insert(ManPage(page));
  for (const std::string& name : RuleFileNames())
    files.insert("share/vexlor/rules/" + name);
  return files;
}

// The listing of the sample by the build's vexlor and the rule file in the
// source tree, to compare an installed copy with.
std::string BuildListing() {
  RunResult r = RunProgram(BinPath("vexlor"),
                           {SourcePath("dist/dbase3.rul"), SourcePath(kSample)});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return r.out;
}

RunResult Shell(const std::string& command, const std::string& cwd = "") {
  RunOptions options;
  options.cwd = cwd;
  options.timeout_seconds = 120;
  return RunProgram("/bin/sh", {"-c", command}, options);
}

// An installed tree's vexlor finds dbase3 by its bare name, with or without
// .rul, from a directory that holds no rule file, and lists the sample as
// the build does.
void ExpectListsByBareName(const std::string& bin) {
  std::string cwd = MakeTempDir();
  std::string expected = BuildListing();
  for (const char* name : {"dbase3", "dbase3.rul"}) {
    SCOPED_TRACE(name);
    RunOptions options;
    options.cwd = cwd;
    RunResult r = RunProgram(bin + "/vexlor", {name, SourcePath(kSample)}, options);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err.find("Warning"), std::string::npos) << r.err;
  }
  RemoveTree(cwd);
}

class Installed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    prefix_ = MakeTempDir();
    RunResult r = RunProgram(VEXLOR_CMAKE, {"--install", VEXLOR_BUILD_DIR,
                                            "--prefix", prefix_});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  }
  static void TearDownTestSuite() { RemoveTree(prefix_); }
  static std::string prefix_;
};
std::string Installed::prefix_;

TEST_F(Installed, HoldsExactlyTheUsersFiles) {
  EXPECT_EQ(FilesBelow(prefix_), ExpectedFiles());
  EXPECT_EQ(ReadFile(prefix_ + "/share/doc/vexlor/copyright"),
            ReadFile(SourcePath("LICENSE")));
  for (const char* tool : {"vexl4gl", "vexlfi", "vexlor"}) {
    EXPECT_EQ(access((prefix_ + "/bin/" + tool).c_str(), X_OK), 0) << tool;
  }
  for (const char* page : kManPages) {
    SCOPED_TRACE(page);
    std::string installed = prefix_ + "/" + ManPage(page);
    std::string text = std::string(VEXLOR_MAN_SUFFIX).empty()
                           ? ReadFile(installed)
                           : Shell("gzip -dc '" + installed + "'").out;
    EXPECT_EQ(text, ReadFile(SourcePath("dist/man/" + std::string(page))));
  }
}

TEST_F(Installed, ListsWithARuleFileNamedByItsBareName) {
  ExpectListsByBareName(prefix_ + "/bin");
}

// A rule source in the current directory comes before the installed one
// of the same name; a name with a directory is never looked up elsewhere;
// a name found nowhere reaches the compiler as given.
TEST_F(Installed, LooksInTheCurrentDirectoryFirst) {
  std::string cwd = MakeTempDir();
  WriteFile(cwd + "/dbase3.rul", "TINY FIRST\nEXIT\n");
  struct Case {
    const char* name;
    std::string first_line;  // of the listing; "" for a compile error
    const char* err_part;
  } cases[] = {
      {"dbase3", "FIRST:", ""},
      {"dbase3.rul", "FIRST:", ""},
      {"./dbase4", "", "cannot open rule source file ./dbase4"},
      {"nothing", "", "cannot open rule source file nothing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions options;
    options.cwd = cwd;
    RunResult r = RunProgram(prefix_ + "/bin/vexlor", {c.name, SourcePath(kSample)},
                             options);
    if (c.first_line.empty()) {
      EXPECT_EQ(r.exit_code, 2);
      EXPECT_NE(r.err.find(c.err_part), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_NE(r.out.find("\n" + c.first_line), std::string::npos) << r.out;
    }
  }
  RemoveTree(cwd);
}

// The Debian package holds what the installation holds, under /usr, with
// its control fields, and the unpacked vexlor lists a sample.
TEST(DebianPackage, UnpacksAndLists) {
  if (Shell("command -v dpkg-deb").exit_code != 0)
    GTEST_SKIP() << "dpkg-deb is not installed";
  std::string out = MakeTempDir();
  RunResult made = RunProgram(VEXLOR_CPACK, {"-G", "DEB", "--config",
                                             std::string(VEXLOR_BUILD_DIR) +
                                                 "/CPackConfig.cmake",
                                             "-B", out});
  ASSERT_EQ(made.exit_code, 0) << made.out << made.err;
  RunResult arch = Shell("dpkg --print-architecture");
  ASSERT_EQ(arch.exit_code, 0);
  arch.out.pop_back();
  std::string deb = out + "/vexlor_" + kPackageVersion + "_" + arch.out + ".deb";
  ASSERT_EQ(access(deb.c_str(), R_OK), 0) << deb;

  RunResult fields = RunProgram("/usr/bin/dpkg-deb",
                                {"-f", deb, "Package", "Version", "Architecture"});
  EXPECT_EQ(fields.out, std::string("Package: vexlor\nVersion: ") + kPackageVersion +
                            "\nArchitecture: " + arch.out + "\n");
  // The dependencies are the shared libraries the programs are linked
  // with: none when they are linked statically.
  RunResult depends = RunProgram("/usr/bin/dpkg-deb", {"-f", deb, "Depends"});
  if (VEXLOR_STATIC_PROGRAMS)
    EXPECT_EQ(depends.out, "\n") << depends.out;
  else
    EXPECT_NE(depends.out.find("libstdc++6"), std::string::npos) << depends.out;
  RunResult description = RunProgram("/usr/bin/dpkg-deb", {"-f", deb, "Description"});
  EXPECT_NE(description.out.find("rule"), std::string::npos) << description.out;

  std::string root = out + "/root";
  RunResult unpacked = RunProgram("/usr/bin/dpkg-deb", {"-x", deb, root});
  ASSERT_EQ(unpacked.exit_code, 0) << unpacked.err;
  std::set<std::string> expected;
  for (const std::string& file : ExpectedFiles()) expected.insert("usr/" + file);
  EXPECT_EQ(FilesBelow(root), expected);
  EXPECT_EQ(ReadFile(root + "/usr/share/doc/vexlor/copyright"),
            ReadFile(SourcePath("LICENSE")));
  ExpectListsByBareName(root + "/usr/bin");
  RemoveTree(out);
}

}  // namespace
}  // namespace vexlor::test
