// The JSON pieces of the JSON listing, read back with a real JSON parser:
// every byte of file text survives, names stay readable, numbers read back
// as the values they were written from.
#include "interpreter/json_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

namespace vexlor {
namespace {

using nlohmann::json;

// The code points of a UTF-8 string, each below 0x100 taken as one byte:
// the inverse of the listing's text mapping.
std::string Latin1Of(const std::string& utf8) {
  std::string bytes;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      bytes += static_cast<char>(c);
      ++i;
    } else {
      EXPECT_TRUE(c == 0xC2 || c == 0xC3) << "code point above U+00FF";
      bytes += static_cast<char>(((c & 0x1F) << 6) | (utf8[i + 1] & 0x3F));
      i += 2;
    }
  }
  return bytes;
}

std::string TextString(const std::string& bytes) {
  std::string out(bytes.size() * kJsonByteMax + 2, '\0');
  out[0] = '"';
  size_t n = JsonText(&out[1], reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size());
  out[n + 1] = '"';
  out.resize(n + 2);
  return out;
}

TEST(JsonText, EveryByteRoundTrips) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::string text = TextString(all);
  json parsed = json::parse(text);  // throws on anything that is not JSON
  EXPECT_EQ(Latin1Of(parsed.get<std::string>()), all);
}

TEST(JsonText, EscapesAsDocumented) {
  struct Row {
    std::string bytes, json;
  };
  const Row rows[] = {
      {"a\"b\\c", R"("a\"b\\c")"},
      {std::string("\0\x1f\x7f", 3), R"("\u0000\u001F\u007F")"},
      {"\t\n\r", R"("\u0009\u000A\u000D")"},
      // 0x80 to 0x9F as escapes: U+0085 would end the line for readers
      // that split lines there (Python's splitlines).
      {"\x80\x85\x9f\xa0\xe9\xff", "\"\\u0080\\u0085\\u009F\xc2\xa0\xc3\xa9\xc3\xbf\""},
      {" ~/", "\" ~/\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.json);
    EXPECT_EQ(TextString(row.bytes), row.json);
    char one[kJsonByteMax];
    size_t n = JsonTextByte(one, static_cast<unsigned char>(row.bytes[0]));
    EXPECT_EQ(std::string(one, n), TextString(row.bytes.substr(0, 1)).substr(1, n));
  }
}

std::string Name(const std::string& name, size_t room = 1000) {
  char out[1000];
  return std::string(out, JsonName(out, room, name.c_str()));
}

TEST(JsonName, KeepsUtf8AndMapsOtherBytes) {
  struct Row {
    const char* what;
    std::string name, json;
  };
  const Row rows[] = {
      {"plain", "data.bin", "data.bin"},
      {"utf-8 kept", "donn\xc3\xa9" "es \xe2\x82\xac \xf0\x9f\x98\x80",
       "donn\xc3\xa9" "es \xe2\x82\xac \xf0\x9f\x98\x80"},
      {"lone high byte", "caf\xe9", "caf\xc3\xa9"},
      {"overlong", "\xc0\x80", "\xc3\x80\\u0080"},
      {"surrogate", "\xed\xa0\x80", "\xc3\xad\xc2\xa0\\u0080"},
      {"cut sequence", "\xe2\x82", "\xc3\xa2\\u0082"},
      // Characters that end a line for some readers, given as UTF-8.
      {"next line and separators", "a\xc2\x85" "b\xe2\x80\xa8" "c\xe2\x80\xa9",
       R"(a\u0085b\u2028c\u2029)"},
      {"escapes", "a\"\\\n", R"(a\"\\\u000A)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(Name(row.name), row.json);
    EXPECT_NO_THROW(json::parse("\"" + Name(row.name) + "\""));
  }
}

TEST(JsonName, RoomNeverSplitsAnEscapeOrCharacter) {
  EXPECT_EQ(Name("ab\ncd", 7), "ab");  // \u000A needs 6, only 5 left
  EXPECT_EQ(Name("ab\ncd", 8), "ab\\u000A");
  EXPECT_EQ(Name("a\xe2\x82\xac", 3), "a");
  EXPECT_EQ(Name("a\xe2\x82\xac", 4), "a\xe2\x82\xac");
}

TEST(JsonNumber, IntegersAtTheirBounds) {
  char out[kJsonNumberMax];
  auto s = [&](int64_t v) { return std::string(out, JsonSigned(out, v)); };
  auto u = [&](uint64_t v) { return std::string(out, JsonUnsigned(out, v)); };
  EXPECT_EQ(s(INT64_MIN), "-9223372036854775808");
  EXPECT_EQ(s(-1), "-1");
  EXPECT_EQ(s(0), "0");
  EXPECT_EQ(u(UINT64_MAX), "18446744073709551615");
}

TEST(JsonNumber, FloatsReadBackAsTheirValue) {
  const double doubles[] = {0.0, -0.0, 1.5, 1.0 / 3, 1e300, -2.2250738585072014e-308,
                            4.9e-324, 123456789012345678.0};
  char out[kJsonNumberMax];
  for (double v : doubles) {
    std::string text(out, JsonFloat(out, v, false));
    SCOPED_TRACE(text);
    json parsed = json::parse(text);
    ASSERT_TRUE(parsed.is_number());
    EXPECT_EQ(parsed.get<double>(), v);
    EXPECT_EQ(std::signbit(parsed.get<double>()), std::signbit(v));
  }
  const float floats[] = {0.1f, 3.99f, 3e10f, -1.17549435e-38f,
                          std::numeric_limits<float>::denorm_min()};
  for (float v : floats) {
    std::string text(out, JsonFloat(out, v, true));
    SCOPED_TRACE(text);
    EXPECT_EQ(static_cast<float>(json::parse(text).get<double>()), v);
  }
  EXPECT_EQ(std::string(out, JsonFloat(out, 0.1f, true)), "0.1");
}

TEST(JsonNumber, NonFiniteFloatsAreNamedStrings) {
  char out[kJsonNumberMax];
  auto f = [&](double v) { return std::string(out, JsonFloat(out, v, false)); };
  EXPECT_EQ(f(std::numeric_limits<double>::quiet_NaN()), "\"NaN\"");
  EXPECT_EQ(f(-std::numeric_limits<double>::quiet_NaN()), "\"NaN\"");
  EXPECT_EQ(f(std::numeric_limits<double>::infinity()), "\"Infinity\"");
  EXPECT_EQ(f(-std::numeric_limits<double>::infinity()), "\"-Infinity\"");
}

}  // namespace
}  // namespace vexlor
