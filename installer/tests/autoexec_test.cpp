// The PATH update as text in, text out: which lines count as setting the
// path, what they become, and how lines are read and written.
#include <gtest/gtest.h>

#include <string>

#include "installer/autoexec.h"

using namespace vexlor::installer;

namespace {

using namespace std::string_literals;

// Rewrites `before` for product drive `drive`; "absent" stands for no file,
// which reads as an empty one.
std::string Rewrite(const std::string& before, const char* drive = "C",
                    bool absent = false) {
  std::string after;
  rewrite_autoexec(absent ? "" : before, std::string(drive) + ":\\VEXLOR", after);
  return after;
}

const std::string kAdded = "PATH=C:\\VEXLOR\r\n";

TEST(RewriteAutoexecTest, ExampleFile) {
  EXPECT_EQ(Rewrite("@ECHO OFF\r\nprompt $p$g\r\npath c:\\dos;c:\\windows\r\n"
                    "set path=%path%;c:\\util\r\nSET TEMP=C:\\TEMP\r\n"),
            "@ECHO OFF\r\nprompt $p$g\r\nPATH C:\\DOS;C:\\WINDOWS;C:\\VEXLOR\r\n"
            "SET PATH=%PATH%;C:\\UTIL\r\nSET TEMP=C:\\TEMP\r\n");
  // Without the path line the SET PATH line is the first: it gets the entry
  // and keeps its case.
  EXPECT_EQ(Rewrite("@ECHO OFF\r\nset path=%path%;c:\\util\r\n"),
            "@ECHO OFF\r\nset path=%path%;c:\\util;C:\\VEXLOR\r\n");
}

TEST(RewriteAutoexecTest, WhichLinesSetThePath) {
  struct Case { const char* line; std::string after; } cases[] = {
      {"PATH C:\\DOS", "PATH C:\\DOS;C:\\VEXLOR\r\n"},
      {"path=c:\\dos", "PATH=C:\\DOS;C:\\VEXLOR\r\n"},
      {"PATH=X", "PATH=X;C:\\VEXLOR\r\n"},
      {"PATH ;", "PATH ;;C:\\VEXLOR\r\n"},
      {"pathx arg", "pathx arg\r\n" + kAdded},
      {" \tpath c:\\dos", " \tPATH C:\\DOS;C:\\VEXLOR\r\n"},
      {"PATH", "PATH\r\n" + kAdded},
      {"PATH;", "PATH;\r\n" + kAdded},
      {"PATHX", "PATHX\r\n" + kAdded},
      {"PATH; ", "PATH; \r\n" + kAdded},
      {"Path c:\\dos", "PATH C:\\DOS;C:\\VEXLOR\r\n"},
      {"@PATH C:\\DOS", "@PATH C:\\DOS;C:\\VEXLOR\r\n"},
      {"SET PATH=C:\\DOS", "SET PATH=C:\\DOS;C:\\VEXLOR\r\n"},
      {"set path =c:\\dos", "set path =c:\\dos;C:\\VEXLOR\r\n"},
      {"SETPATH=C:\\DOS", "SETPATH=C:\\DOS;C:\\VEXLOR\r\n"},
      {"Set Path=c:\\dos", "Set Path=c:\\dos;C:\\VEXLOR\r\n"},
      // DOS reads commands in any letter case and runs @PATH as PATH; the
      // word must end where PATH ends.
      {"pAtH\tc:\\dos", "PATH\tC:\\DOS;C:\\VEXLOR\r\n"},
      {"@ path=c:\\dos", "@ PATH=C:\\DOS;C:\\VEXLOR\r\n"},
      {"@Set Path=c:\\dos", "@Set Path=c:\\dos;C:\\VEXLOR\r\n"},
      {"PATHS=1", "PATHS=1\r\n" + kAdded},
      {"PATH2 C:\\DOS", "PATH2 C:\\DOS\r\n" + kAdded},
      {"SET PATHS=1", "SET PATHS=1\r\n" + kAdded},
      {"PATH=", "PATH=\r\n" + kAdded},
      {"rem path c:\\dos", "rem path c:\\dos\r\n" + kAdded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Rewrite(std::string(c.line) + "\r\n"), c.after);
  }
}

TEST(RewriteAutoexecTest, EntryAlreadyThere) {
  struct Case { const char* name; std::string before, after; } cases[] = {
      {"path line in lower case", "path c:\\vexlor\r\n", "PATH C:\\VEXLOR\r\n"},
      {"as the start of a longer name", "PATH C:\\VEXLOR2;C:\\DOS\r\n",
       "PATH C:\\VEXLOR2;C:\\DOS;C:\\VEXLOR\r\n"},
      {"first set path line", "set path=c:\\vexlor\r\n", "set path=c:\\vexlor\r\n"},
      {"first set path line, upper case", "SET PATH=C:\\VEXLOR\r\n", "SET PATH=C:\\VEXLOR\r\n"},
      {"another drive's directory", "PATH D:\\VEXLOR\r\n", "PATH D:\\VEXLOR;C:\\VEXLOR\r\n"},
      // Whole entries count, in any letter case, with or without a
      // trailing backslash and blanks around them.
      {"a longer name alone", "PATH C:\\VEXLOR2\r\n", "PATH C:\\VEXLOR2;C:\\VEXLOR\r\n"},
      {"inside a longer entry", "PATH X\\C:\\VEXLOR\r\n", "PATH X\\C:\\VEXLOR;C:\\VEXLOR\r\n"},
      {"trailing backslash", "path c:\\dos;c:\\vexlor\\\r\n", "PATH C:\\DOS;C:\\VEXLOR\\\r\n"},
      {"two backslashes", "PATH C:\\VEXLOR\\\\\r\n", "PATH C:\\VEXLOR\\\\;C:\\VEXLOR\r\n"},
      {"blanks around the entry", "PATH = C:\\DOS; c:\\Vexlor \r\n", "PATH = C:\\DOS; C:\\VEXLOR \r\n"},
      {"a CR before the line end", "PATH C:\\VEXLOR\r\r\n", "PATH C:\\VEXLOR\r\r\n"},
      {"first entry of a SET PATH line", "Set Path=C:\\VEXLOR;%PATH%\r\n",
       "Set Path=C:\\VEXLOR;%PATH%\r\n"},
      // SET keeps a second "=" as part of the value, so the first entry is
      // "=C:\VEXLOR" and the directory itself is not on the PATH.
      {"SET PATH value starting with =", "set PATH==C:\\VEXLOR\r\n",
       "set PATH==C:\\VEXLOR;C:\\VEXLOR\r\n"},
      {"SET PATH value with blanks and =", "SET \tpath\t= =C:\\vexlor\\;D:\\X\r\n",
       "SET \tpath\t= =C:\\vexlor\\;D:\\X;C:\\VEXLOR\r\n"},
      {"SET PATH with = and the entry after it", "SET PATH==C:\\DOS;c:\\vexlor\r\n",
       "SET PATH==C:\\DOS;c:\\vexlor\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Rewrite(c.before), c.after);
  }
}

TEST(RewriteAutoexecTest, LaterPathLines) {
  EXPECT_EQ(Rewrite("PATH C:\\DOS\r\npath c:\\util\r\nset path=c:\\bin\r\n"
                    "set path=%Path%;c:\\x\r\nset path=%path%;c:\\vexlor\r\n"),
            "PATH C:\\DOS;C:\\VEXLOR\r\nPATH C:\\UTIL;C:\\VEXLOR\r\n"
            "SET PATH=C:\\BIN;C:\\VEXLOR\r\nSET PATH=%PATH%;C:\\X\r\n"
            "SET PATH=%PATH%;C:\\VEXLOR\r\n");
}

TEST(RewriteAutoexecTest, LinesAndLineEnds) {
  std::string x511(511, 'x'), x512(512, 'x'), x600(600, 'x');
  std::string blanks(100000, ' ');
  std::string path511 = "path " + std::string(506, 'a');
  struct Case { const char* name; std::string before, after; bool absent = false; } cases[] = {
      {"no file at all", "", kAdded, true},
      {"empty file", "", kAdded},
      {"empty lines stay", "\r\n\r\nPATH A\r\n\r\n", "\r\n\r\nPATH A;C:\\VEXLOR\r\n\r\n"},
      {"last line without a line end", "rem x\r\nPATH A", "rem x\r\nPATH A;C:\\VEXLOR\r\n"},
      {"bare LF line ends", "rem x\nPATH A\n", "rem x\r\nPATH A;C:\\VEXLOR\r\n"},
      {"Ctrl-Z ends the text", "PATH A\r\n\x1aPATH B\r\n",
       "PATH A;C:\\VEXLOR\r\n\x1aPATH B\r\n"},
      {"Ctrl-Z within a line", "rem a\x1a" "b\r\n", "rem a\r\n" + kAdded + "\x1a" "b\r\n"},
      {"511 characters", x511 + "\r\n", x511 + "\r\n" + kAdded},
      {"512 characters", x512 + "\r\n", x512 + "\r\n" + kAdded},
      {"0 bytes are copied", "rem a\0b\r\npath c\0d\r\n"s, "rem a\0b\r\nPATH C\0D;C:\\VEXLOR\r\n"s},
      {"a path line of 511 characters", path511 + "\r\n",
       "PATH " + std::string(506, 'A') + ";C:\\VEXLOR\r\n"},
      // Lines of any length stay whole; only the PATH line changes.
      {"a line of 600 characters", "rem " + x600 + "\r\npath c:\\dos\r\n",
       "rem " + x600 + "\r\nPATH C:\\DOS;C:\\VEXLOR\r\n"},
      {"a path line of 600 characters", "path c:\\" + x600 + "\r\n",
       "PATH C:\\" + std::string(600, 'X') + ";C:\\VEXLOR\r\n"},
      {"a path line after 100,000 blanks", blanks + "path c:\\dos\r\n",
       blanks + "PATH C:\\DOS;C:\\VEXLOR\r\n"},
      // Former fault: a CR that ended the last line stayed in it, and the
      // line end written after it left a stray CR (CR CR LF).
      {"CR at the very end ends the line", "rem a\r", "rem a\r\n" + kAdded},
      {"CR at the end of a path line", "rem\r\npath c:\\dos\r", "rem\r\nPATH C:\\DOS;C:\\VEXLOR\r\n"},
      {"CR before the Ctrl-Z", "rem a\r\x1a", "rem a\r\n" + kAdded + "\x1a"},
      {"only a CR", "\r", "\r\n" + kAdded},
      // DOS ends a command at a CR inside the line: the entry goes before
      // it, and the bytes from the CR on are kept as they are.
      {"CR before CR LF ends the command", "rem a\r\r\npath b\r\r\n",
       "rem a\r\r\nPATH B;C:\\VEXLOR\r\r\n"},
      {"the entry after a CR is not read", "PATH C:\\DOS\rC:\\VEXLOR\r\n",
       "PATH C:\\DOS;C:\\VEXLOR\rC:\\VEXLOR\r\n"},
      {"text after a CR keeps its case", "path c:\\dos\rrem x;y\r\n",
       "PATH C:\\DOS;C:\\VEXLOR\rrem x;y\r\n"},
      {"PATH; before a CR only shows the PATH", "PATH;\rc:\\vexlor\r\n",
       "PATH;\rc:\\vexlor\r\n" + kAdded},
      {"a CR first hides the whole line", "\rPATH C:\\DOS\r\n", "\rPATH C:\\DOS\r\n" + kAdded},
      {"SET PATH ends at a CR too", "set path=c:\\dos\r;c:\\vexlor\r\n",
       "set path=c:\\dos;C:\\VEXLOR\r;c:\\vexlor\r\n"},
      {"%PATH% after a CR does not build on the PATH",
       "PATH C:\\VEXLOR\r\nset path=c:\\bin\r%path%\r\n",
       "PATH C:\\VEXLOR\r\nSET PATH=C:\\BIN;C:\\VEXLOR\r%path%\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Rewrite(c.before, "C", c.absent), c.after);
  }
}

// Former fault: everything from the first Ctrl-Z on was cut off. DOS stops
// reading there, but the bytes are the user's: they stay as they were,
// unread, and an added PATH line goes before them, where DOS reads it.
TEST(RewriteAutoexecTest, BytesFromTheCtrlZOnAreKept) {
  std::string tail = "\x1a" "path c:\\x\r\nrem \x1a\0\xff\r\rno line end"s;
  struct Case { const char* name; std::string before, after; } cases[] = {
      {"after the lines", "path c:\\dos\r\n" + tail, "PATH C:\\DOS;C:\\VEXLOR\r\n" + tail},
      {"the added line goes before it", "rem\r\n" + tail, "rem\r\n" + kAdded + tail},
      {"only a Ctrl-Z", "\x1a", kAdded + "\x1a"},
      {"at the start", tail, kAdded + tail},
      {"two in a row", "rem\r\n\x1a\x1a", "rem\r\n" + kAdded + "\x1a\x1a"},
      {"the entry there is not read", "rem\r\n\x1aPATH C:\\VEXLOR\r\n",
       "rem\r\n" + kAdded + "\x1aPATH C:\\VEXLOR\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Rewrite(c.before), c.after);
  }
}

// Former fault: a PATH behind IF was not seen, so the PATH=C:\VEXLOR that
// was added replaced the user's PATH at boot. A command that sets the PATH
// only under a condition stays as written and does not count; the added
// line then builds on %PATH%.
TEST(RewriteAutoexecTest, ConditionalAndOtherPathLines) {
  const std::string kBuilt = "PATH %PATH%;C:\\VEXLOR\r\n";
  struct Case { const char* line; std::string after; } cases[] = {
      {"IF EXIST C:\\DOS\\NUL PATH C:\\DOS", "IF EXIST C:\\DOS\\NUL PATH C:\\DOS\r\n" + kBuilt},
      {"if not exist c:\\x set path=c:\\dos", "if not exist c:\\x set path=c:\\dos\r\n" + kBuilt},
      {"@IF ERRORLEVEL 1 PATH=C:\\DOS", "@IF ERRORLEVEL 1 PATH=C:\\DOS\r\n" + kBuilt},
      {"IF NOT ERRORLEVEL 2 SET PATH=%PATH%;C:\\X",
       "IF NOT ERRORLEVEL 2 SET PATH=%PATH%;C:\\X\r\n" + kBuilt},
      {"IF \"%1\"==\"\" PATH C:\\DOS", "IF \"%1\"==\"\" PATH C:\\DOS\r\n" + kBuilt},
      {"IF %CONFIG% == NET PATH C:\\NET", "IF %CONFIG% == NET PATH C:\\NET\r\n" + kBuilt},
      {"IF EXIST A IF EXIST B PATH C:\\DOS", "IF EXIST A IF EXIST B PATH C:\\DOS\r\n" + kBuilt},
      {"FOR %%D IN (C:\\DOS) DO PATH %%D", "FOR %%D IN (C:\\DOS) DO PATH %%D\r\n" + kBuilt},
      // An IF that guards something else sets nothing.
      {"IF EXIST C:\\PATH ECHO PATH C:\\DOS", "IF EXIST C:\\PATH ECHO PATH C:\\DOS\r\n" + kAdded},
      {"IF EXIST PATH", "IF EXIST PATH\r\n" + kAdded},
      // CALL runs another batch file and LH loads a program: neither is a
      // PATH command here.
      {"CALL PATH C:\\DOS", "CALL PATH C:\\DOS\r\n" + kAdded},
      {"LH PATH C:\\DOS", "LH PATH C:\\DOS\r\n" + kAdded},
      {"LOADHIGH SET PATH=C:\\DOS", "LOADHIGH SET PATH=C:\\DOS\r\n" + kAdded},
      // A PATH that builds on %PATH% sets it all the same.
      {"PATH %PATH%;C:\\UTIL", "PATH %PATH%;C:\\UTIL;C:\\VEXLOR\r\n"},
      {"set path=%path%;c:\\util", "set path=%path%;c:\\util;C:\\VEXLOR\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Rewrite(std::string(c.line) + "\r\n"), c.after);
  }
  // Beside an unconditional PATH line only that one changes.
  EXPECT_EQ(Rewrite("IF EXIST C:\\DOS\\NUL PATH C:\\DOS\r\npath c:\\util\r\n"),
            "IF EXIST C:\\DOS\\NUL PATH C:\\DOS\r\nPATH C:\\UTIL;C:\\VEXLOR\r\n");
  // A second run finds the line it added and adds nothing.
  std::string once = Rewrite("IF EXIST C:\\DOS\\NUL PATH C:\\DOS\r\n");
  EXPECT_EQ(Rewrite(once), once);
}

TEST(RewriteAutoexecTest, TellsWhatItDid) {
  struct Case { const char* before; PathUpdate update; } cases[] = {
      {"", PathUpdate::kAppended},
      {"PATHS=1\r\n", PathUpdate::kAppended},
      {"PATH C:\\DOS\r\n", PathUpdate::kAdded},
      {"PATH C:\\VEXLOR\r\nSET PATH=C:\\DOS\r\n", PathUpdate::kAdded},
      {"path c:\\vexlor\\\r\nset path=%path%;c:\\x\r\n", PathUpdate::kPresent},
      {"set path==c:\\vexlor\r\n", PathUpdate::kAdded},
      {"PATH;\rC:\\VEXLOR\r\n", PathUpdate::kAppended},
      {"PATH C:\\DOS\rC:\\VEXLOR\r\n", PathUpdate::kAdded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    std::string after;
    EXPECT_EQ(rewrite_autoexec(c.before, "C:\\VEXLOR", after), c.update);
  }
}

TEST(RewriteAutoexecTest, ProductOnAnotherDrive) {
  EXPECT_EQ(Rewrite("PATH C:\\DOS;C:\\VEXLOR\r\n", "B"), "PATH C:\\DOS;C:\\VEXLOR;B:\\VEXLOR\r\n");
  EXPECT_EQ(Rewrite("rem\r\n", "B"), "rem\r\nPATH=B:\\VEXLOR\r\n");
}

}  // namespace
