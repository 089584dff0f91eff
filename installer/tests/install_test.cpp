// install run as a user runs it: a drive tree with the distribution on A:,
// a boot drive C: and an empty diskette B:, keys on standard input (and once
// on a terminal), the whole standard output compared with the dialogue.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "dist/dist_files.h"
#include "tests/support/run_program.h"

using namespace vexlor::test;

namespace {

const std::string kTitle =
    "Vexlor Installation Program, Version 1.0\n"
    "Copyright (C) The Vexlor developers. All rights reserved.\n";
const std::string kOpening =
    "\nIf installing on a two floppy system, insert target disk into Drive B now.\n\n\n";
const std::string kTargetQuestion =
    "\nEnter drive on which to install Vexlor:\n>>> Drive (A-Z)? ";
const std::string kBootQuestion =
    "\nEnter drive from which your computer boots:\n>>> Drive (A-Z)? ";
const std::string kConfirm = "\n>>> Continue (Y/N)? ";
const std::string kBeginning = "\nBeginning installation...\n";
const std::string kCreating = "Creating VEXLOR directory\n";
const std::string kUpdating = "Updating autoexec.bat\n";
const std::string kComplete =
    "\n** Installation Complete **\n"
    "\n>>>> You must re-boot the computer NOW so that its PATH is updated! <<<<\n";
const std::string kAutoexec =
    "@ECHO OFF\r\nprompt $p$g\r\npath c:\\dos;c:\\windows\r\n"
    "set path=%path%;c:\\util\r\nSET TEMP=C:\\TEMP\r\n";
const std::string kAutoexecAfter =
    "@ECHO OFF\r\nprompt $p$g\r\nPATH C:\\DOS;C:\\WINDOWS;C:\\VEXLOR\r\n"
    "SET PATH=%PATH%;C:\\UTIL\r\nSET TEMP=C:\\TEMP\r\n";

std::string Summary(const char* dir_verb, char target, const char* autoexec_verb, char boot) {
  return std::string("\n\nThis program will 1) ") + dir_verb + " VEXLOR directory on Drive " +
         target + ";\n                  2) " + autoexec_verb + " AUTOEXEC.BAT on Drive " + boot +
         ".\n";
}

// The copy lines for the first `count` files, each with the interpreter's
// count of files copied.
std::string Copies(size_t count = 11) {
  std::string text;
  for (size_t i = 0; i < count; ++i)
    text += std::string("Copying ") + kDistFiles[i] + "\n        1 File(s) copied\n";
  return text;
}

std::string Abort(const std::string& message) {
  return "\n** ERROR:  " + message + " **\n** Installation Aborted **\n";
}

class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = MakeTempDir();
    for (const char* dir : {"/a", "/b", "/c"}) mkdir((root_ + dir).c_str(), 0777);
    for (const char* name : kDistFiles)
      WriteFile(root_ + "/a/" + name, std::string("contents of ") + name + "\n");
    WriteFile(root_ + "/c/IO.SYS", "");
    WriteFile(root_ + "/c/AUTOEXEC.BAT", kAutoexec);
  }
  void TearDown() override {
    chmod((root_ + "/c/AUTOEXEC.BAT").c_str(), 0644);
    RemoveTree(root_);
  }

  // Runs install with `keys` on standard input. `env` sets and `unset`
  // removes variables; DOSDRIVES, COMSPEC and PATH that neither names get the
  // test tree's values.
  RunResult Install(const std::string& keys, const std::vector<std::string>& env = {},
                    const std::string& cwd = "/a", const std::vector<std::string>& unset = {}) {
    RunOptions options;
    options.stdin_bytes = keys;
    options.close_stdin = keys.empty();
    options.env = env;
    options.unset_env = unset;
    const std::string defaults[] = {
        "DOSDRIVES=A=" + root_ + "/a;B=" + root_ + "/b;C=" + root_ + "/c",
        "COMSPEC=" + BinPath("command.com"), "PATH=/nonexistent"};
    for (const std::string& entry : defaults) {
      std::string name = entry.substr(0, entry.find('='));
      auto sets_it = [&](const std::string& e) { return e.substr(0, e.find('=')) == name; };
      if (std::none_of(env.begin(), env.end(), sets_it) &&
          std::find(unset.begin(), unset.end(), name) == unset.end())
        options.env.push_back(entry);
    }
    options.cwd = root_ + cwd;
    options.timeout_seconds = 30;
    RunResult r = RunProgram(program_, {}, options);
    EXPECT_FALSE(r.timed_out);
    return r;
  }

  // Runs install, answering C and Y, with one fault in the AUTOEXEC.BAT
  // update (see install_with_faults.cpp).
  RunResult InstallWithFault(const std::string& fault) {
    program_ = INSTALL_WITH_FAULTS;
    RunResult r = Install("cy", {"INSTALL_FAULT=" + fault});
    program_ = BinPath("install");
    return r;
  }

  std::string File(const std::string& path) { return ReadFile(root_ + "/" + path); }
  bool Exists(const std::string& path) {
    return std::filesystem::exists(root_ + "/" + path);
  }
  // Names in a directory of the tree, sorted.
  std::vector<std::string> Names(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(root_ + "/" + dir))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  void ExpectInstalledIn(const std::string& dir) {
    for (const char* name : kDistFiles) {
      std::string upper = name;
      for (char& c : upper) c = static_cast<char>(toupper(c));
      EXPECT_EQ(File(dir + "/" + upper), std::string("contents of ") + name + "\n") << name;
    }
  }

  std::string root_;
  std::string program_ = BinPath("install");
};

TEST_F(InstallTest, ExampleDialogueOnTwoFloppies) {
  RunResult r = Install("bcy");
  EXPECT_EQ(r.out, kOpening + kTargetQuestion + "B\n\n** Drive B is not bootable **\n" +
                       kBootQuestion + "C\n" + Summary("Create", 'B', "Modify", 'C') +
                       kConfirm + "Y\n" + kBeginning + kCreating + Copies() + kUpdating +
                       kComplete);
  EXPECT_EQ(r.err, kTitle);
  EXPECT_EQ(r.exit_code, 0);
  ExpectInstalledIn("b/VEXLOR");
  EXPECT_EQ(File("c/AUTOEXEC.BAT"),
            "@ECHO OFF\r\nprompt $p$g\r\nPATH C:\\DOS;C:\\WINDOWS;B:\\VEXLOR\r\n"
            "SET PATH=%PATH%;C:\\UTIL\r\nSET TEMP=C:\\TEMP\r\n");
  EXPECT_EQ(Names("c"), (std::vector<std::string>{"AUTOEXEC.BAT", "IO.SYS"}));
}

TEST_F(InstallTest, BootDriveIsTheTarget) {
  RunResult r = Install("cy");
  EXPECT_EQ(r.out, kOpening + kTargetQuestion + "C\n" + Summary("Create", 'C', "Modify", 'C') +
                       kConfirm + "Y\n" + kBeginning + kCreating + Copies() + kUpdating +
                       kComplete);
  EXPECT_EQ(r.exit_code, 0);
  ExpectInstalledIn("c/VEXLOR");
  EXPECT_EQ(File("c/AUTOEXEC.BAT"), kAutoexecAfter);
}

TEST_F(InstallTest, AnswersThatAreAskedAgain) {
  // 5 is no letter, a cursor key (0xE0 and a code) is "?", Q is no drive;
  // B is not bootable, and asked again it still is not; then C. At the
  // confirmation: x, a two-byte key with a 0 first byte, then a lower-case n.
  RunResult r = Install("5\xe0Hqbb5c" "x" + std::string("\0;", 2) + "n");
  EXPECT_EQ(r.out, kOpening + kTargetQuestion + "5\n** Invalid Drive: 5 **\n" + kTargetQuestion +
                       "?\n** Invalid Drive: ? **\n" + kTargetQuestion +
                       "Q\n** Drive does not exist: Q **\n" + kTargetQuestion + "B\n" +
                       "\n** Drive B is not bootable **\n" + kBootQuestion + "B\n" +
                       "\n** Drive B is not bootable **\n" + kBootQuestion +
                       "5\n** Invalid Drive: 5 **\n" + kBootQuestion + "C\n" +
                       Summary("Create", 'B', "Modify", 'C') + kConfirm + "X\n" +
                       "** Invalid selection -- Please select Y or N **\n" + kConfirm + "?\n" +
                       "** Invalid selection -- Please select Y or N **\n" + kConfirm + "N\n");
  EXPECT_EQ(r.exit_code, 0);
  // N changes nothing.
  EXPECT_TRUE(Names("b").empty());
  EXPECT_EQ(File("c/AUTOEXEC.BAT"), kAutoexec);
}

TEST_F(InstallTest, EndOfInputAborts) {
  const std::string kEnd = Abort("End of input while waiting for a key");
  struct Case { const char* name; std::string keys, out; } cases[] = {
      {"at the first question", "", kOpening + kTargetQuestion + kEnd},
      {"at the confirmation", "c", kOpening + kTargetQuestion + "C\n" +
                                       Summary("Create", 'C', "Modify", 'C') + kConfirm + kEnd},
      {"in a two-byte key", "c\xe0", kOpening + kTargetQuestion + "C\n" +
                                         Summary("Create", 'C', "Modify", 'C') + kConfirm +
                                         "?\n** Invalid selection -- Please select Y or N **\n" +
                                         kConfirm + kEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = Install(c.keys);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_FALSE(Exists("c/VEXLOR"));
    EXPECT_EQ(File("c/AUTOEXEC.BAT"), kAutoexec);
  }
}

TEST_F(InstallTest, StartedInTheProductDirectory) {
  // DOS reports the current directory in upper case, so a directory made in
  // lower case on the host is still the product directory.
  mkdir((root_ + "/c/vexlor").c_str(), 0777);
  RunResult r = Install("cy", {}, "/c/vexlor");
  EXPECT_EQ(r.out, kOpening + kTargetQuestion + "C\n" +
                       Abort("Source and target directories are the same"));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(Names("c/vexlor").empty());
}

TEST_F(InstallTest, NoCommandInterpreter) {
  struct Case { const char* name; std::vector<std::string> env, unset; } cases[] = {
      {"COMSPEC unset", {}, {"COMSPEC"}},
      {"COMSPEC empty", {"COMSPEC="}, {}},
      {"COMSPEC names no file", {"COMSPEC=" + root_ + "/no/command.com"}, {}},
      {"neither COMSPEC nor PATH", {}, {"COMSPEC", "PATH"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = Install("cy", c.env, "/a", c.unset);
    EXPECT_EQ(r.out, Abort("Could not execute COMMAND.COM -- No such file or directory"));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit_code, 1);
  }
  // Without a usable COMSPEC, command.com is found along PATH.
  std::string bin_dir = BinPath("");
  RunResult r = Install("cy", {"COMSPEC=" + root_ + "/no/command.com",
                               "PATH=/nonexistent::" + bin_dir});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(File("c/AUTOEXEC.BAT"), kAutoexecAfter);
}

TEST_F(InstallTest, FileNamedVexlorInTheWay) {
  WriteFile(root_ + "/c/vexlor", "in the way");
  RunResult r = Install("cy");
  EXPECT_EQ(r.out, kOpening + kTargetQuestion + "C\n" + Summary("Create", 'C', "Modify", 'C') +
                       kConfirm + "Y\n" + kBeginning + "Deleting file C:\\VEXLOR\n" + kCreating +
                       Copies() + kUpdating + kComplete);
  EXPECT_EQ(r.exit_code, 0);
  ExpectInstalledIn("c/VEXLOR");
}

TEST_F(InstallTest, RunningTwice) {
  ASSERT_EQ(Install("cy").exit_code, 0);
  WriteFile(root_ + "/c/VEXLOR/OLD.TXT", "kept");
  WriteFile(root_ + "/c/VEXLOR/READ.ME", "old");
  RunResult r = Install("cy");
  EXPECT_EQ(r.out, kOpening + kTargetQuestion + "C\n" + Summary("Modify", 'C', "Modify", 'C') +
                       kConfirm + "Y\n" + kBeginning + Copies() + kUpdating + kComplete);
  EXPECT_EQ(r.exit_code, 0);
  ExpectInstalledIn("c/VEXLOR");
  EXPECT_EQ(File("c/VEXLOR/OLD.TXT"), "kept");
  EXPECT_EQ(File("c/AUTOEXEC.BAT"), kAutoexecAfter);
}

TEST_F(InstallTest, MissingDistributionFile) {
  std::filesystem::remove(root_ + "/a/dbase3.rul");
  RunResult r = Install("cy");
  EXPECT_EQ(r.out, kOpening + kTargetQuestion + "C\n" + Summary("Create", 'C', "Modify", 'C') +
                       kConfirm + "Y\n" + kBeginning + kCreating + Copies(8) +
                       "Copying dbase3.rul\n" +
                       Abort("Installation disk is missing file: dbase3.rul"));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(Names("c/VEXLOR").size(), 8u);
  EXPECT_EQ(File("c/AUTOEXEC.BAT"), kAutoexec);
}

TEST_F(InstallTest, NoAutoexec) {
  std::filesystem::remove(root_ + "/c/AUTOEXEC.BAT");
  RunResult r = Install("cy");
  EXPECT_EQ(r.out, kOpening + kTargetQuestion + "C\n" + Summary("Create", 'C', "Create", 'C') +
                       kConfirm + "Y\n" + kBeginning + kCreating + Copies() + kUpdating +
                       kComplete);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(File("c/AUTOEXEC.BAT"), "PATH=C:\\VEXLOR\r\n");
}

TEST_F(InstallTest, AutoexecInAnyCaseWithCtrlZAndLongLines) {
  std::filesystem::remove(root_ + "/c/AUTOEXEC.BAT");
  std::string long_line(600, 'x');
  WriteFile(root_ + "/c/autoexec.bat", "path c:\\dos\r\n" + long_line + "\r\n\x1arem unread\r\n");
  ASSERT_EQ(Install("cy").exit_code, 0);
  EXPECT_EQ(Names("c"), (std::vector<std::string>{"AUTOEXEC.BAT", "IO.SYS", "VEXLOR"}));
  // The bytes from the Ctrl-Z on are kept, unread.
  EXPECT_EQ(File("c/AUTOEXEC.BAT"),
            "PATH C:\\DOS;C:\\VEXLOR\r\n" + long_line + "\r\n\x1arem unread\r\n");
}

// Former fault: a write-protected AUTOEXEC.BAT was found only after every
// file had been copied. It is checked before anything is done.
TEST_F(InstallTest, ReadOnlyAutoexec) {
  chmod((root_ + "/c/AUTOEXEC.BAT").c_str(), 0444);
  RunResult r = Install("cy");
  EXPECT_EQ(r.out, kOpening + kTargetQuestion + "C\n" + Summary("Create", 'C', "Modify", 'C') +
                       kConfirm + "Y\n" + kBeginning +
                       Abort("C:\\autoexec.bat is write-protected"));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(File("c/AUTOEXEC.BAT"), kAutoexec);
  EXPECT_EQ(Names("c"), (std::vector<std::string>{"AUTOEXEC.BAT", "IO.SYS"}));
}

// Former fault: a symbolic link AUTOEXEC.BAT was replaced by a plain file,
// and the file it named kept the old text. The file it names is updated
// and the link stays; a link that leads off the DOS drives or to nothing is
// refused before anything is copied.
TEST_F(InstallTest, AutoexecThatIsALink) {
  std::filesystem::remove(root_ + "/c/AUTOEXEC.BAT");
  mkdir((root_ + "/c/CONFIG").c_str(), 0777);
  mkdir((root_ + "/outside").c_str(), 0777);
  WriteFile(root_ + "/c/CONFIG/boot.bat", kAutoexec);
  WriteFile(root_ + "/outside/boot.bat", kAutoexec);
  struct Case { const char* name; const char* target; std::string message; } cases[] = {
      {"to a file on the drive", "c/CONFIG/boot.bat", ""},
      {"to a file off the drives", "outside/boot.bat",
       "C:\\autoexec.bat is a symbolic link to a file on no DOS drive -- put the file itself "
       "there and run INSTALL again"},
      {"to nothing", "c/CONFIG/none.bat",
       "C:\\autoexec.bat is a symbolic link to a file that does not exist -- delete it or make "
       "the file and run INSTALL again"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RemoveTree(root_ + "/c/VEXLOR");
    std::filesystem::remove(root_ + "/c/AUTOEXEC.BAT");
    std::filesystem::create_symlink(root_ + "/" + c.target, root_ + "/c/AUTOEXEC.BAT");
    RunResult r = Install("cy");
    EXPECT_TRUE(std::filesystem::is_symlink(root_ + "/c/AUTOEXEC.BAT"));
    EXPECT_EQ(File("outside/boot.bat"), kAutoexec);
    if (c.message.empty()) {
      EXPECT_EQ(r.exit_code, 0);
      EXPECT_EQ(File("c/CONFIG/boot.bat"), kAutoexecAfter);
      EXPECT_EQ(Names("c/CONFIG"), std::vector<std::string>{"boot.bat"});
    } else {
      EXPECT_EQ(r.out, kOpening + kTargetQuestion + "C\n" +
                           Summary("Create", 'C', c.target[0] == 'o' ? "Modify" : "Create", 'C') +
                           kConfirm + "Y\n" + kBeginning + Abort(c.message));
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_FALSE(Exists("c/VEXLOR"));
    }
  }
}

// Former faults: each lost the contents of AUTOEXEC.BAT.

TEST_F(InstallTest, UnreadableAutoexecIsNotReplaced) {
  // A directory of that name exists but cannot be read as a file, also by
  // a superuser.
  std::filesystem::remove(root_ + "/c/AUTOEXEC.BAT");
  mkdir((root_ + "/c/AUTOEXEC.BAT").c_str(), 0777);
  WriteFile(root_ + "/c/AUTOEXEC.BAT/inside", "x");
  RunResult r = Install("cy");
  EXPECT_EQ(r.out, kOpening + kTargetQuestion + "C\n" + Summary("Create", 'C', "Modify", 'C') +
                       kConfirm + "Y\n" + kBeginning + kCreating + Copies() + kUpdating +
                       Abort("Could not read C:\\autoexec.bat -- Is a directory"));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(Names("c"), (std::vector<std::string>{"AUTOEXEC.BAT", "IO.SYS", "VEXLOR"}));
  EXPECT_EQ(File("c/AUTOEXEC.BAT/inside"), "x");
}

TEST_F(InstallTest, CarriageReturnsInsideLinesAreKept) {
  // Only CR LF is a line end: a CR before it, or on its own, is kept; as
  // DOS ends the command there, the entry goes before it.
  WriteFile(root_ + "/c/AUTOEXEC.BAT", "rem a\r\r\nrem b\rc\r\npath c:\\dos\r\r\n");
  ASSERT_EQ(Install("cy").exit_code, 0);
  EXPECT_EQ(File("c/AUTOEXEC.BAT"), "rem a\r\r\nrem b\rc\r\nPATH C:\\DOS;C:\\VEXLOR\r\r\n");
}

TEST_F(InstallTest, FailedRenameLeavesAutoexecAsItWas) {
  // The rename fails as on a disk error: the old file keeps its place and
  // the temporary file, made by this run, goes.
  RunResult r = InstallWithFault("rename-fails@written");
  EXPECT_EQ(r.out, kOpening + kTargetQuestion + "C\n" + Summary("Create", 'C', "Modify", 'C') +
                       kConfirm + "Y\n" + kBeginning + kCreating + Copies() + kUpdating +
                       Abort("Could not rename C:\\vexlaut.new to autoexec.bat -- "
                             "Input/output error; AUTOEXEC.BAT is unchanged"));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(Names("c"), (std::vector<std::string>{"AUTOEXEC.BAT", "IO.SYS", "VEXLOR"}));
  EXPECT_EQ(File("c/AUTOEXEC.BAT"), kAutoexec);
}

TEST_F(InstallTest, FullDiskLeavesAutoexecAlone) {
  // Writing the new file fails: it must not take the place of the old one.
  RunResult r = InstallWithFault("full-disk@created");
  EXPECT_EQ(r.out, kOpening + kTargetQuestion + "C\n" + Summary("Create", 'C', "Modify", 'C') +
                       kConfirm + "Y\n" + kBeginning + kCreating + Copies() + kUpdating +
                       Abort("Could not write C:\\vexlaut.new -- No space left on device"));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(File("c/AUTOEXEC.BAT"), kAutoexec);
  EXPECT_EQ(Names("c"), (std::vector<std::string>{"AUTOEXEC.BAT", "IO.SYS", "VEXLOR"}));
}

const std::string kStale =
    "C:\\vexlaut.new already exists and may hold the old AUTOEXEC.BAT -- save what you "
    "need of it, delete it and run INSTALL again";

TEST_F(InstallTest, TemporaryFileOfAnotherRunIsLeftAlone) {
  // It may be the only copy of the user's AUTOEXEC.BAT (an earlier run was
  // cut short between removing the old file and renaming the new one), or
  // stand for something else entirely: it is neither emptied nor written.
  struct Case { const char* name; bool autoexec; const char* temp; } cases[] = {
      {"no AUTOEXEC.BAT beside it", false, "VEXLAUT.NEW"},
      {"beside AUTOEXEC.BAT", true, "VEXLAUT.NEW"},
      {"in lower case", true, "vexlaut.new"},
      {"a link to a device", true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RemoveTree(root_ + "/c/VEXLOR");
    for (const char* name : {"VEXLAUT.NEW", "vexlaut.new", "AUTOEXEC.BAT"})
      std::filesystem::remove(root_ + "/c/" + name);
    if (c.autoexec) WriteFile(root_ + "/c/AUTOEXEC.BAT", kAutoexec);
    if (c.temp) {
      WriteFile(root_ + "/c/" + c.temp, kAutoexec);
    } else {
      std::filesystem::create_symlink("/dev/full", root_ + "/c/VEXLAUT.NEW");
    }
    RunResult r = Install("cy");
    EXPECT_EQ(r.out, kOpening + kTargetQuestion + "C\n" +
                         Summary("Create", 'C', c.autoexec ? "Modify" : "Create", 'C') +
                         kConfirm + "Y\n" + kBeginning + kCreating + Copies() + kUpdating +
                         Abort(kStale));
    EXPECT_EQ(r.exit_code, 1);
    if (c.temp) {
      EXPECT_EQ(File(std::string("c/") + c.temp), kAutoexec);
    }
    EXPECT_EQ(Exists("c/AUTOEXEC.BAT"), c.autoexec);
    if (c.autoexec) {
      EXPECT_EQ(File("c/AUTOEXEC.BAT"), kAutoexec);
    }
  }
}

TEST_F(InstallTest, KilledAtAnyStepTheUsersLinesSurvive) {
  // The program ends at one step of the update, then is run again. A
  // temporary file left behind that holds the text the run would write, or
  // the start of it (empty, when killed before it wrote), is this
  // program's and is replaced. Through it all the boot drive holds the
  // whole old or the whole new AUTOEXEC.BAT, under its own name. Former
  // fault: such a file stopped every later run.
  struct Case { const char* step; const char* autoexec_name; std::string left, temp; } cases[] = {
      {"read", "AUTOEXEC.BAT", kAutoexec, ""},
      {"created", "AUTOEXEC.BAT", kAutoexec, "empty"},
      {"written", "AUTOEXEC.BAT", kAutoexec, kAutoexecAfter},
      {"replaced", "AUTOEXEC.BAT", kAutoexecAfter, ""},
      {"read", "autoexec.bat", kAutoexec, ""},
      {"written", "autoexec.bat", kAutoexec, kAutoexecAfter},
      {"replaced", "autoexec.bat", kAutoexecAfter, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.step) + ", " + c.autoexec_name);
    RemoveTree(root_ + "/c/VEXLOR");
    std::filesystem::remove(root_ + "/c/AUTOEXEC.BAT");
    WriteFile(root_ + "/c/" + c.autoexec_name, kAutoexec);
    RunResult killed = InstallWithFault(std::string("kill@") + c.step);
    EXPECT_EQ(killed.exit_code, 128 + SIGKILL);
    std::vector<std::string> names = Names("c");
    ASSERT_EQ(names.size(), c.temp.empty() ? 3u : 4u);
    // One AUTOEXEC.BAT, whole, in whatever case DOS finds it.
    EXPECT_TRUE(names[0] == "AUTOEXEC.BAT" || names[names.size() - 1] == "autoexec.bat");
    std::string autoexec = names[0] == "AUTOEXEC.BAT" ? names[0] : names.back();
    EXPECT_EQ(File("c/" + autoexec), c.left);
    if (!c.temp.empty()) {
      EXPECT_EQ(File("c/VEXLAUT.NEW"), c.temp == "empty" ? "" : c.temp);
    }
    RunResult again = Install("cy");
    EXPECT_EQ(again.exit_code, 0);
    EXPECT_EQ(Names("c"), (std::vector<std::string>{"AUTOEXEC.BAT", "IO.SYS", "VEXLOR"}));
    EXPECT_EQ(File("c/AUTOEXEC.BAT"), kAutoexecAfter);
  }
}

TEST_F(InstallTest, LeftoverTemporaryFileIsReplacedOnlyWhenItIsThisProgramsText) {
  struct Case { const char* name; std::string leftover; bool replaced; } cases[] = {
      {"the new text", kAutoexecAfter, true},
      {"the start of it", kAutoexecAfter.substr(0, 30), true},
      {"empty", "", true},
      {"the new text and more", kAutoexecAfter + "rem mine\r\n", false},
      {"the new text for another drive", "PATH=B:\\VEXLOR\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RemoveTree(root_ + "/c/VEXLOR");
    WriteFile(root_ + "/c/AUTOEXEC.BAT", kAutoexec);
    WriteFile(root_ + "/c/VEXLAUT.NEW", c.leftover);
    RunResult r = Install("cy");
    EXPECT_EQ(r.exit_code, c.replaced ? 0 : 1);
    EXPECT_EQ(File("c/AUTOEXEC.BAT"), c.replaced ? kAutoexecAfter : kAutoexec);
    EXPECT_EQ(Exists("c/VEXLAUT.NEW"), !c.replaced);
    if (!c.replaced) {
      EXPECT_NE(r.out.find(Abort(kStale)), std::string::npos);
      EXPECT_EQ(File("c/VEXLAUT.NEW"), c.leftover);
    }
  }
}

TEST_F(InstallTest, TemporaryFileThatIsALinkToNothing) {
  // Former fault: it got "Could not open ... No such file or directory".
  std::filesystem::create_symlink(root_ + "/c/none", root_ + "/c/VEXLAUT.NEW");
  RunResult r = Install("cy");
  EXPECT_EQ(r.out, kOpening + kTargetQuestion + "C\n" + Summary("Create", 'C', "Modify", 'C') +
                       kConfirm + "Y\n" + kBeginning + kCreating + Copies() + kUpdating +
                       Abort("C:\\vexlaut.new is a symbolic link to a file that does not exist "
                             "-- delete it and run INSTALL again"));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(File("c/AUTOEXEC.BAT"), kAutoexec);
  EXPECT_FALSE(Exists("c/none"));
}

// Without a mapped drive install says so at once, before any question,
// instead of answering every key with "Drive does not exist".
TEST_F(InstallTest, NoDriveMapped) {
  const std::string kNoDrive = Abort(
      "No drive is mapped: set DOSDRIVES to letter=directory entries separated by ;, "
      "as in DOSDRIVES=\"A=/path/to/distribution;C=/path/to/boot-drive\"");
  struct Case { const char* name; std::vector<std::string> env, unset; } cases[] = {
      {"DOSDRIVES unset", {}, {"DOSDRIVES"}},
      {"only missing directories", {"DOSDRIVES=A=" + root_ + "/none;C="}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = Install("cy", c.env, "/a", c.unset);
    EXPECT_EQ(r.out, kNoDrive);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(File("c/AUTOEXEC.BAT"), kAutoexec);
    EXPECT_FALSE(Exists("c/VEXLOR"));
  }
}

// Keys given on a pipe one per line: the line end after a key is not a
// second key, but an empty line is a key of its own.
TEST_F(InstallTest, KeysOnLinesOfAPipe) {
  const std::string kDone = Summary("Create", 'C', "Modify", 'C') + kConfirm + "Y\n" +
                            kBeginning + kCreating + Copies() + kUpdating + kComplete;
  struct Case { const char* name; std::string keys, out; } cases[] = {
      {"LF", "c\ny\n", kOpening + kTargetQuestion + "C\n" + kDone},
      {"CR LF", "c\r\ny\r\n", kOpening + kTargetQuestion + "C\n" + kDone},
      {"an empty line", "\nc\n\ny\n",
       kOpening + kTargetQuestion + "\n\n** Invalid Drive: \n **\n" + kTargetQuestion +
           "C\n" + Summary("Create", 'C', "Modify", 'C') + kConfirm + "\n\n" +
           "** Invalid selection -- Please select Y or N **\n" + kConfirm + "Y\n" +
           kBeginning + kCreating + Copies() + kUpdating + kComplete},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = Install(c.keys);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.exit_code, 0);
    RemoveTree(root_ + "/c/VEXLOR");
    WriteFile(root_ + "/c/AUTOEXEC.BAT", kAutoexec);
  }
}

}  // namespace
