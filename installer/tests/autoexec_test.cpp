// The PATH update as text in, text out: which lines count as setting the
// path, what they become, and how lines are read and written.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "installer/autoexec.h"
#include "installer/matcher/matcher.h"

namespace {

using namespace std::string_literals;

// Rewrites `before` for product drive `drive`; "absent" stands for no file.
std::string Rewrite(const std::string& before, const char* drive = "C",
                    bool absent = false) {
  vexlor::init_matcher();
  FILE* in = nullptr;
  if (!absent) {
    in = tmpfile();
    fwrite(before.data(), 1, before.size(), in);
    rewind(in);
  }
  FILE* out = tmpfile();
  EXPECT_TRUE(rewrite_autoexec(in, out, drive));
  rewind(out);
  std::string after;
  for (int c; (c = fgetc(out)) != EOF;) after += static_cast<char>(c);
  if (in) fclose(in);
  fclose(out);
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
      {"pathx arg", "PATHX ARG;C:\\VEXLOR\r\n"},
      {" \tpath c:\\dos", " \tPATH C:\\DOS;C:\\VEXLOR\r\n"},
      {"PATH", "PATH\r\n" + kAdded},
      {"PATH;", "PATH;\r\n" + kAdded},
      {"PATHX", "PATHX\r\n" + kAdded},
      {"PATH; ", "PATH; \r\n" + kAdded},
      {"Path c:\\dos", "Path c:\\dos\r\n" + kAdded},
      {"@PATH C:\\DOS", "@PATH C:\\DOS\r\n" + kAdded},
      {"SET PATH=C:\\DOS", "SET PATH=C:\\DOS;C:\\VEXLOR\r\n"},
      {"set path =c:\\dos", "set path =c:\\dos;C:\\VEXLOR\r\n"},
      {"SETPATH=C:\\DOS", "SETPATH=C:\\DOS;C:\\VEXLOR\r\n"},
      {"Set Path=c:\\dos", "Set Path=c:\\dos\r\n" + kAdded},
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
       "PATH C:\\VEXLOR2;C:\\DOS\r\n"},
      // A first SET PATH line is tested as written: lower case is not seen.
      {"first set path line", "set path=c:\\vexlor\r\n", "set path=c:\\vexlor;C:\\VEXLOR\r\n"},
      {"first set path line, upper case", "SET PATH=C:\\VEXLOR\r\n", "SET PATH=C:\\VEXLOR\r\n"},
      {"another drive's directory", "PATH D:\\VEXLOR\r\n", "PATH D:\\VEXLOR;C:\\VEXLOR\r\n"},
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
  std::string x511(511, 'x'), x512(512, 'x');
  std::string path511 = "path " + std::string(506, 'a');
  struct Case { const char* name; std::string before, after; bool absent = false; } cases[] = {
      {"no file at all", "", kAdded, true},
      {"empty file", "", kAdded},
      {"empty lines stay", "\r\n\r\nPATH A\r\n\r\n", "\r\n\r\nPATH A;C:\\VEXLOR\r\n\r\n"},
      {"last line without a line end", "rem x\r\nPATH A", "rem x\r\nPATH A;C:\\VEXLOR\r\n"},
      {"bare LF line ends", "rem x\nPATH A\n", "rem x\r\nPATH A;C:\\VEXLOR\r\n"},
      {"Ctrl-Z ends the text", "PATH A\r\n\x1aPATH B\r\n", "PATH A;C:\\VEXLOR\r\n"},
      {"Ctrl-Z within a line", "rem a\x1a" "b\r\n", "rem a\r\n" + kAdded},
      {"511 characters: the line end reads as an empty line", x511 + "\r\n",
       x511 + "\r\n\r\n" + kAdded},
      {"512 characters: two pieces", x512 + "\r\n", x511 + "\r\nx\r\n" + kAdded},
      {"0 bytes are copied", "rem a\0b\r\npath c\0d\r\n"s, "rem a\0b\r\nPATH C\0D;C:\\VEXLOR\r\n"s},
      {"a path line of 511 characters", path511 + "\r\n",
       "PATH " + std::string(506, 'A') + ";C:\\VEXLOR\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Rewrite(c.before, "C", c.absent), c.after);
  }
}

TEST(RewriteAutoexecTest, ProductOnAnotherDrive) {
  EXPECT_EQ(Rewrite("PATH C:\\DOS;C:\\VEXLOR\r\n", "B"), "PATH C:\\DOS;C:\\VEXLOR;B:\\VEXLOR\r\n");
  EXPECT_EQ(Rewrite("rem\r\n", "B"), "rem\r\nPATH=B:\\VEXLOR\r\n");
}

}  // namespace
