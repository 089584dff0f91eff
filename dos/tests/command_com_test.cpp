// command.com run as the installer runs it: "/c" and one command line, on a
// drive tree; each row gives the files before, the line, what it writes and
// the files after.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

using namespace vexlor::test;

namespace {

// The tree as "path=content" lines, directories as "path/", sorted.
std::string Snapshot(const std::string& root) {
  std::vector<std::string> entries;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    // The extra 1 drops the slash after the root: under "/tmp/r", "/tmp/r/c/X" becomes "c/X". This
    // relies on a root without a trailing slash.
    std::string rel = e.path().string().substr(root.size() + 1);
    entries.push_back(e.is_directory() ? rel + "/" : rel + "=" + ReadFile(e.path()));
  }
  // Directory iteration has no fixed order, so only the sorted text can be compared. Upper case
  // sorts before lower case, and a directory before what it holds, and the expected trees are
  // written in that order.
  std::sort(entries.begin(), entries.end());
  std::string text;
  for (const auto& s : entries) text += s + "\n";
  return text;
}

// Makes "dir/" entries and "path=content" files; "path=content!" is read-only.
void Build(const std::string& root, const std::vector<std::string>& entries) {
  for (const std::string& e : entries) {
    if (e.back() == '/') {
      // Missing parents are made too, and a directory that is already there is no error.
      std::filesystem::create_directories(root + "/" + e);
      continue;
    }
    size_t eq = e.find('=');
    std::string path = root + "/" + e.substr(0, eq);
    bool read_only = e.back() == '!';
    // `read_only` counts as 1 here and cuts off the mark. For "c/x=old!" the "=" is at 3 and the
    // size is 8, so 8 - 3 - 1 - 1 = 3 characters, "old"; without the mark the size is 7 and the
    // result is again 3.
    WriteFile(path, e.substr(eq + 1, e.size() - eq - 1 - read_only));
    // The mode changes only after the content is written, since a file without write permission
    // could refuse the writing.
    if (read_only) chmod(path.c_str(), 0444);
  }
}

// One row of the table. `before` is added to the empty drives "a/" and "c/", while `after` is the
// whole tree as Snapshot gives it. Snapshot shows no permissions, so a file built from "x!"
// appears there as "=x".
struct Case {
  const char* name;
  std::vector<std::string> before;
  std::string line;
  std::string out;
  int exit_code;
  std::string after;
};

// Both texts must stay above kCases: objects in one source file are initialised from top to
// bottom, and the table copies these strings while it is being built.
const std::string kCopied1 = "        1 File(s) copied\n";
const std::string kCopied0 = "        0 File(s) copied\n";

// A name without a drive letter is looked up on A, the current drive in these runs, so "read.me"
// is "a/read.me". Failing commands expect exit code 1 and an unchanged tree.
const Case kCases[] = {
    {"cls writes nothing when redirected", {}, "cls", "", 0, "a/\nc/\n"},
    {"md makes an upper-case name", {}, "md c:\\vexlor", "", 0, "a/\nc/\nc/VEXLOR/\n"},
    {"md of an existing name", {"c/Vexlor/"}, "MD C:\\VEXLOR",
     "Unable to create directory\n", 1, "a/\nc/\nc/Vexlor/\n"},
    {"md on a missing drive", {}, "md Q:\\VEXLOR", "Unable to create directory\n", 1,
     "a/\nc/\n"},
    {"del finds the name in any case", {"c/vexlor=x"}, "del C:\\VEXLOR", "", 0, "a/\nc/\n"},
    {"del of a read-only file", {"c/autoexec.bat=x!"}, "del C:\\AUTOEXEC.BAT",
     "Access denied\n", 1, "a/\nc/\nc/autoexec.bat=x\n"},
    {"del of a directory", {"c/VEXLOR/"}, "del C:\\VEXLOR", "Access denied\n", 1,
     "a/\nc/\nc/VEXLOR/\n"},
    {"del of nothing", {}, "del C:\\VEXLOR", "File not found\n", 1, "a/\nc/\n"},
    {"copy into a directory", {"a/read.me=doc", "c/VEXLOR/"}, "copy read.me C:\\VEXLOR",
     kCopied1, 0, "a/\na/read.me=doc\nc/\nc/VEXLOR/\nc/VEXLOR/READ.ME=doc\n"},
    {"copy over a file of another case", {"a/read.me=new", "c/VEXLOR/", "c/VEXLOR/Read.Me=old"},
     "copy READ.ME C:\\vexlor", kCopied1, 0,
     "a/\na/read.me=new\nc/\nc/VEXLOR/\nc/VEXLOR/Read.Me=new\n"},
    {"copy onto itself", {"a/read.me=doc"}, "copy read.me A:\\",
     "File cannot be copied onto itself\n" + kCopied0, 1, "a/\na/read.me=doc\nc/\n"},
    {"copy of a missing file", {}, "copy read.me C:\\", "File not found\n" + kCopied0, 1,
     "a/\nc/\n"},
    {"copy to a missing directory", {"a/read.me=doc"}, "copy read.me C:\\NO\\X",
     "Path not found\n" + kCopied0, 1, "a/\na/read.me=doc\nc/\n"},
    {"copy over a read-only file", {"a/read.me=new", "c/READ.ME=old!"}, "copy read.me c:\\",
     "Access denied\n" + kCopied0, 1, "a/\na/read.me=new\nc/\nc/READ.ME=old\n"},
    {"ren gives the new name in upper case", {"c/vexlaut.new=x"},
     "ren C:\\vexlaut.new autoexec.bat", "", 0, "a/\nc/\nc/AUTOEXEC.BAT=x\n"},
    {"ren never replaces a file", {"c/vexlaut.new=x", "c/Autoexec.bat=y"},
     "ren C:\\vexlaut.new autoexec.bat", "Duplicate file name or file not found\n", 1,
     "a/\nc/\nc/Autoexec.bat=y\nc/vexlaut.new=x\n"},
    {"ren keeps the file in its directory", {"c/vexlaut.new=x"},
     "ren C:\\vexlaut.new ..\\autoexec.bat", "Invalid parameter\n", 1,
     "a/\nc/\nc/vexlaut.new=x\n"},
    {"unknown command", {}, "format c:", "Bad command or file name\n", 1, "a/\nc/\n"},
    {"shell syntax is only data", {}, "md C:\\X;touch C:\\Y", "Too many parameters\n", 1,
     "a/\nc/\n"},
    {"$(...) is a name like any other", {}, "md C:\\$(touch)", "", 0, "a/\nc/\nc/$(TOUCH)/\n"},
    {"switches are refused", {"c/x=1"}, "del /p C:\\X", "Invalid switch - /p\n", 1,
     "a/\nc/\nc/x=1\n"},
    {"too few names", {}, "copy read.me", "Required parameter missing\n", 1, "a/\nc/\n"},
};

// Runs each row on a tree of its own, so that no row sees what another left behind, and compares
// the output, the exit code and the resulting files.
TEST(CommandComTest, Commands) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string root = MakeTempDir();
    // Both drive directories exist before the row's own entries, which is why a row with nothing
    // in `before` still expects "a/" and "c/" afterwards.
    Build(root, {"a/", "c/"});
    Build(root, c.before);
    RunOptions options;
    options.env = {"DOSDRIVES=A=" + root + "/a;C=" + root + "/c"};
    options.cwd = root + "/a";
    options.close_stdin = true;
    options.timeout_seconds = 20;
    RunResult r = RunProgram(BinPath("command.com"), {"/c", c.line}, options);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.out, c.out);
    // DOS messages such as "File not found" are expected on standard output, so standard error
    // stays empty even for a command that fails.
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit_code, c.exit_code);
    // Comparing the whole tree also catches side effects the output does not show, such as a stray
    // file or a second spelling of a name.
    EXPECT_EQ(Snapshot(root), c.after);
    // The checks above are EXPECTs, which do not leave the loop, so the tree is removed after a
    // failing row as well.
    RemoveTree(root);
  }
}

// A copied program must still start on the host: the copy keeps the
// source's execute bits, and is writable even when the source is not.
TEST(CommandComTest, CopyKeepsExecuteBitsAndDropsReadOnly) {
  std::string root = MakeTempDir();
  // The two sources differ in one permission each: the program gets execute bits below, and
  // read.me is read-only through its "!".
  Build(root, {"a/", "c/", "a/vexlfi.exe=program", "a/read.me=doc!"});
  chmod((root + "/a/vexlfi.exe").c_str(), 0755);
  RunOptions options;
  options.env = {"DOSDRIVES=A=" + root + "/a;C=" + root + "/c"};
  options.cwd = root + "/a";
  options.close_stdin = true;
  for (const char* line : {"copy vexlfi.exe C:\\", "copy read.me C:\\"}) {
    RunResult r = RunProgram(BinPath("command.com"), {"/c", line}, options);
    EXPECT_EQ(r.out, kCopied1) << line;
  }
  struct stat st;
  // ASSERT stops the test here if the copy is absent, because `st` would otherwise be examined
  // without having been filled in.
  ASSERT_EQ(stat((root + "/c/VEXLFI.EXE").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);
  ASSERT_EQ(stat((root + "/c/READ.ME").c_str(), &st), 0);
  // The source has mode 0444, so a copy that took over the mode unchanged would fail here. Looking
  // at the bit instead of trying to write gives the same answer for a superuser, whom permissions
  // do not stop.
  EXPECT_TRUE(st.st_mode & S_IWUSR);
  RemoveTree(root);
}

// Former fault: copy wrote through a symbolic link at its target, so it
// could overwrite any file the host lets it. Each copy is a new file now,
// renamed into place: the link goes, what it named stays; and a directory
// that a link leads off the mapped drives receives nothing.
TEST(CommandComTest, CopyNeverWritesThroughALink) {
  // `link` and `to` are paths below the root: the link is made at the first and points to the
  // second. `copied` tells whether the copy should succeed and take the link's place, or be
  // refused.
  struct Case { const char* name; const char* link; const char* to; const char* line; bool copied; } cases[] = {
      {"a link to a file off the drives", "c/VEXLOR/READ.ME", "outside/victim",
       "copy read.me C:\\VEXLOR", true},
      {"named as the target", "c/VEXLOR/READ.ME", "outside/victim",
       "copy read.me C:\\VEXLOR\\READ.ME", true},
      {"a link to a file on the drive", "c/VEXLOR/READ.ME", "c/victim",
       "copy read.me C:\\VEXLOR", true},
      {"a directory link off the drives", "c/VEXLOR", "outside", "copy read.me C:\\VEXLOR", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string root = MakeTempDir();
    Build(root, {"a/", "c/", "c/VEXLOR/", "outside/", "a/read.me=new", "outside/victim=old",
                 "c/victim=old"});
    // Build made c/VEXLOR a real directory, and a link cannot be created under a name that exists,
    // so the last row clears the name first.
    if (std::string(c.link) == "c/VEXLOR") std::filesystem::remove(root + "/c/VEXLOR");
    std::filesystem::create_symlink(root + "/" + c.to, root + "/" + c.link);
    RunOptions options;
    options.env = {"DOSDRIVES=A=" + root + "/a;C=" + root + "/c"};
    options.cwd = root + "/a";
    options.close_stdin = true;
    RunResult r = RunProgram(BinPath("command.com"), {"/c", c.line}, options);
    // "+" binds tighter than "?:", so a refused copy expects both the message and the zero count.
    EXPECT_EQ(r.out, c.copied ? kCopied1 : "Access denied\n" + kCopied0);
    // Both victims are checked in each row, whichever one the link points to.
    EXPECT_EQ(ReadFile(root + "/outside/victim"), "old");
    EXPECT_EQ(ReadFile(root + "/c/victim"), "old");
    if (c.copied) {
      // is_symlink looks at the name itself without following it, so this shows that the link was
      // replaced and not merely written through.
      EXPECT_FALSE(std::filesystem::is_symlink(root + "/" + c.link));
      EXPECT_EQ(ReadFile(root + "/" + c.link), "new");
    }
    // "victim" alone may be in there. A READ.ME written through the directory link, or a temporary
    // file left behind, would raise the count to 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root + "/outside"),
                            std::filesystem::directory_iterator()), 1);
    RemoveTree(root);
  }
}

// Without "/c" and a line there is nothing to run. Unlike the messages of the commands, the usage
// text is expected on standard error.
TEST(CommandComTest, OnlyOneCommandLineAfterSlashC) {
  RunOptions options;
  options.close_stdin = true;
  RunResult r = RunProgram(BinPath("command.com"), {}, options);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("usage: command.com /c"), std::string::npos);
}

}  // namespace
