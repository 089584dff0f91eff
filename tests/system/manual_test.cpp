// The manual pages: every message a program can report is described on
// its page or in vexlor-rules(5), and each page renders without a warning.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/options.h"
#include "tests/support/messages.h"
#include "tests/support/run_program.h"

namespace vexlor::test {
namespace {

const char* const kPages[] = {"vexl4gl.1", "vexlfi.1", "vexlor.1",
                              "vexlor-rules.5"};

std::string PagePath(const std::string& page) {
  return SourcePath("dist/man/" + page);
}

// A page's source with the escapes that spell ordinary characters written
// as those characters, and font changes left out, so a message can be
// found as the program writes it.
std::string PlainText(const std::string& roff) {
  static const std::pair<const char*, const char*> kEscapes[] = {
      {"\\fB", ""}, {"\\fI", ""}, {"\\fR", ""}, {"\\fP", ""}, {"\\&", ""},
      {"\\c", ""},  {"\\-", "-"}, {"\\(aq", "'"}, {"\\e", "\\"},
  };
  std::string text = roff;
  for (const auto& [escape, plain] : kEscapes) {
    std::string from = escape;
    for (size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at)) {
      text.replace(at, from.size(), plain);
      at += std::string(plain).size();
    }
  }
  return text;
}

TEST(Manual, PagesDescribeEveryMessage) {
  struct Source {
    const char* dir;
    std::vector<std::string> calls;
    std::vector<std::string> tables;  // types of constants that hold messages
    std::vector<std::string> pages;   // the message is on one of these
  } sources[] = {
      {"interpreter", {"Fail("}, {}, {"vexlfi.1", "vexlor-rules.5"}},
      {"compiler", {"Error("}, {"SizeField"}, {"vexl4gl.1", "vexlor-rules.5"}},
      {"frontend", {"Fatal(", "FatalWith(", "dprintf("}, {}, {"vexlor.1"}},
  };
  for (const Source& source : sources) {
    std::string pages;
    for (const std::string& page : source.pages)
      pages += PlainText(ReadFile(PagePath(page)));
    ASSERT_FALSE(pages.empty());
    for (const auto& [name, message] :
         MessagesOfFolder(SourcePath(source.dir), source.calls, source.tables)) {
      SCOPED_TRACE(std::string(source.dir) + "/" + name);
      EXPECT_NE(pages.find(message), std::string::npos) << message;
    }
  }
}

// The pages carry the release they describe.
TEST(Manual, PagesNameTheRelease) {
  for (const char* page : kPages) {
    SCOPED_TRACE(page);
    EXPECT_NE(ReadFile(PagePath(page)).find(std::string("\"Vexlor ") + kPackageVersion + "\""),
              std::string::npos);
  }
}

RunResult Shell(const std::string& command) {
  return RunProgram("/bin/sh", {"-c", command});
}

// groff with every warning on, and man as a user runs it on the file.
TEST(Manual, PagesRenderWithoutWarnings) {
  if (Shell("command -v groff").exit_code != 0) GTEST_SKIP() << "groff is not installed";
  bool have_man = Shell("command -v man").exit_code == 0;
  for (const char* page : kPages) {
    SCOPED_TRACE(page);
    RunResult groff = Shell("groff -ww -man -t -Tutf8 -z '" + PagePath(page) + "'");
    EXPECT_EQ(groff.exit_code, 0);
    EXPECT_EQ(groff.err, "");
    if (!have_man) continue;
    RunResult man = Shell("MANWIDTH=80 man --warnings=w -l '" + PagePath(page) + "'");
    EXPECT_EQ(man.exit_code, 0);
    EXPECT_EQ(man.err, "");
    EXPECT_NE(man.out.find("NAME"), std::string::npos);
  }
}

}  // namespace
}  // namespace vexlor::test
