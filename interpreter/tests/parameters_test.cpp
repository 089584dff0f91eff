// Parameter numbers, the program name in the usage text, and where an
// executable image ends.
#include "interpreter/parameters.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "interpreter/attached.h"
#include "tests/support/run_program.h"

namespace vexlor {
namespace {

struct NumberRow {
  const char* text;
  bool ok;
  uint32_t value;  // where ok
};

// Each row's text through `convert`: taken or refused, and the number taken.
void ExpectNumbers(bool (*convert)(const char*, uint32_t*),
                   std::initializer_list<NumberRow> rows) {
  for (const NumberRow& row : rows) {
    SCOPED_TRACE(row.text);
    uint32_t value = 0;
    EXPECT_EQ(convert(row.text, &value), row.ok);
    if (row.ok) {
      EXPECT_EQ(value, row.value);
    }
  }
}

TEST(Startup, ParameterNumbers) {
  ExpectNumbers(ConvertParameter, {
      {"256", true, 256},        {"0x100", true, 256},
      {"0X1a", true, 26},        {" +7", true, 7},
      {"-1", true, 0xFFFFFFFFu}, {"-0x7FFFFFFF", true, 0x80000001u},
      {"010", true, 10},  // decimal unless the conversion stops at an x
      {"2147483647", true, 0x7FFFFFFFu},
      {"2147483648", false, 0},  {"0xFFFFFFFF", false, 0},
      {"12x", false, 0},         {"0x", false, 0},
      {"", false, 0},            {"5 ", false, 0},
      {"x1", false, 0},
  });
}

// A start or a length takes every unsigned 32-bit number as well, in
// decimal and in hexadecimal; the checks of an invalid number stay.
TEST(Startup, OffsetParameterNumbers) {
  ExpectNumbers(ConvertOffsetParameter, {
      {"2147483648", true, 0x80000000u}, {"4294967295", true, 0xFFFFFFFFu},
      {"0xFFFFFFF8", true, 0xFFFFFFF8u}, {"0X80000000", true, 0x80000000u},
      {"-8", true, 0xFFFFFFF8u},         {"-2147483648", true, 0x80000000u},
      {"4294967296", false, 0},          {"0x100000000", false, 0},
      {"-2147483649", false, 0},         {"0xFFFFFFFFx", false, 0},
      {"12x", false, 0},                 {"", false, 0},
  });
}

TEST(Startup, ProgramBaseName) {
  struct {
    const char* path;
    const char* name;
  } rows[] = {{"vexlfi", "vexlfi"},         {"/usr/bin/vexlfi", "vexlfi"},
              {"./LISTER.EXE", "LISTER"},   {"a.b/c.d.e", "c.d"},
              {"/opt/.hidden", ".hidden"},  {"", "vexlfi"},
              {nullptr, "vexlfi"}};
  for (auto& row : rows) {
    SCOPED_TRACE(row.name);
    char name[64];
    ProgramBaseName(row.path, name, sizeof name);
    EXPECT_STREQ(name, row.name);
  }
}

// An open descriptor on a file of `bytes`; the file itself is gone.
int FileOf(const std::string& bytes) {
  std::string dir = test::MakeTempDir();
  test::WriteFile(dir + "/image", bytes);
  int fd = open((dir + "/image").c_str(), O_RDONLY);
  test::RemoveTree(dir);
  return fd;
}

TEST(Attached, ImageEnd) {
  struct {
    const char* name;
    std::string head;
    uint64_t end;
  } rows[] = {
      // 3 pages, 100 bytes in the last: 2 * 512 + 100.
      {"ms_dos", std::string("MZ\x64\x00\x03\x00", 6) + std::string(64, '\0'),
       1124},
      {"ms_dos_no_pages", std::string("MZ\x64\x00\x00\x00", 6), 0},
      {"elf_header_cut_short", "\x7f" "ELF\x02\x01", 0},
      {"neither", std::string(64, 'x'), 0},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.name);
    int fd = FileOf(row.head);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ImageEnd(fd), row.end);
    close(fd);
  }
}

TEST(Attached, ElfImageEndsAfterItsLastTable) {
  // The test program itself: everything it holds lies within its image.
  int fd = open("/proc/self/exe", O_RDONLY);
  ASSERT_GE(fd, 0);
  off_t size = lseek(fd, 0, SEEK_END);
  EXPECT_EQ(ImageEnd(fd), static_cast<uint64_t>(size));
  close(fd);
}

}  // namespace
}  // namespace vexlor
