// The distribution folder: the eleven names and nothing else, DOS text
// files, the programs as built, and a packing list that matches.
#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <set>
#include <string_view>

#include <gtest/gtest.h>

#include "dist/dist_files.h"
#include "tests/dist/dist_support.h"
#include "tests/support/messages.h"

namespace vexlor::test {
namespace {

std::set<std::string> ExpectedNames() {
  return std::set<std::string>(std::begin(kDistFiles), std::end(kDistFiles));
}

std::set<std::string> NamesIn(const std::string& dir) {
  std::set<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (!d) return names;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.insert(name);
  }
  closedir(d);
  return names;
}

TEST(DistFiles, HoldsExactlyTheDistributionNames) {
  EXPECT_EQ(NamesIn(VEXLOR_DIST_DIR), ExpectedNames());
}

// Every line ends with CR LF (no bare LF, no bare CR, the last line
// included) and the text is plain printable ASCII, as a DOS editor and the
// printer expect it.
TEST(DistFiles, TextFilesAreDosText) {
  for (const std::string name : kDistTextFiles) {
    SCOPED_TRACE(name);
    std::string text = ReadFile(DistPath(name));
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    for (size_t i = 0; i < text.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(text[i]);
      if (c == '\n') {
        ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "bare LF at byte " << i;
      } else if (c == '\r') {
        ASSERT_TRUE(i + 1 < text.size() && text[i + 1] == '\n')
            << "bare CR at byte " << i;
      } else {
        ASSERT_TRUE(c >= 32 && c < 127) << "byte " << int(c) << " at " << i;
      }
    }
  }
}

TEST(DistFiles, ProgramsAreTheBuiltOnes) {
  for (const std::string tool : kDistPrograms) {
    SCOPED_TRACE(tool);
    EXPECT_TRUE(IsProgram(DistPath(tool + ".exe")));
    EXPECT_EQ(ReadFile(DistPath(tool + ".exe")), ReadFile(BinPath(tool)));
  }
}

TEST(DistFiles, PackingListNamesEveryFile) {
  std::string list = ReadFile(DistPath("packing.lst"));
  for (const std::string name : kDistFiles) {
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    EXPECT_NE(list.find("\r\n" + upper + " "), std::string::npos) << upper;
  }
}

// Every message the tools, the front end and the installer can report
// (each is a literal at its call site) is in the manual's list, so a
// message added to a program without an entry there is caught here.
TEST(DistFiles, ManualListsEveryMessage) {
  std::string manual = ReadFile(DistPath("vexlor.doc"));
  manual.erase(std::remove(manual.begin(), manual.end(), '\r'), manual.end());
  struct Source {
    const char* dir;
    std::vector<std::string> calls;
    std::vector<std::string> tables;  // types of constants that hold messages
  } sources[] = {
      {"interpreter", {"Fail("}, {}},
      {"compiler", {"Error("}, {"SizeField"}},
      {"frontend", {"Fatal(", "FatalWith(", "dprintf("}, {}},
      {"installer", {"abort_install("}, {}},
  };
  for (const auto& source : sources) {
    for (const auto& [name, message] :
         MessagesOfFolder(SourcePath(source.dir), source.calls, source.tables)) {
      SCOPED_TRACE(std::string(source.dir) + "/" + name);
      EXPECT_NE(manual.find(message), std::string::npos) << message;
    }
  }
}

}  // namespace
}  // namespace vexlor::test
