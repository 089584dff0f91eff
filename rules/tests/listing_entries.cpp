#include "rules/tests/listing_entries.h"

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>

#include <nlohmann/json.hpp>

namespace vexlor::test {
namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::string PathText(const std::vector<PathPart>& path) {
  std::string text;
  for (const auto& part : path) {
    if (!text.empty()) text += ".";
    text += part.name;
    if (part.instance >= 0) text += "(" + std::to_string(part.instance) + ")";
  }
  return text;
}

std::vector<PathPart> ParsePath(const std::string& text) {
  std::vector<PathPart> path;
  // Expected paths write an instance as (n), the JSON listing as [n].
  static const std::regex part_re(
      R"(([A-Za-z_][A-Za-z0-9_]*)([\(\[](\d+)[\)\]])?)");
  std::istringstream in(text);
  for (std::string piece; std::getline(in, piece, '.');) {
    std::smatch m;
    PathPart part{piece};
    if (std::regex_match(piece, m, part_re)) {
      part.name = m[1];
      if (m[3].matched) part.instance = std::stol(m[3]);
    }
    path.push_back(part);
  }
  return path;
}

bool IsQuoted(const std::string& value) {
  return value.size() >= 2 && value.front() == '"' && value.back() == '"';
}

// A decimal number as a 64-bit pattern, so that the unsigned 8-byte
// values and the negative ones compare alike on both sides.
bool Number(const std::string& text, unsigned long long& number) {
  if (text.empty()) return false;
  char* end = nullptr;
  number = std::strtoull(text.c_str(), &end, 10);
  return *end == '\0';
}

bool ValueMatches(const std::string& expected, const std::string& listed) {
  if (!expected.empty() && expected.front() == '"') return expected == listed;
  if (expected.rfind("octal:", 0) == 0) {
    if (!IsQuoted(listed)) return false;
    std::string digits;
    for (char c : listed.substr(1, listed.size() - 2))
      if (c != ' ') digits += c;
    char* end = nullptr;
    unsigned long long value = std::strtoull(digits.c_str(), &end, 8);
    return !digits.empty() && *end == '\0' &&
           value == std::strtoull(expected.c_str() + 6, nullptr, 10);
  }
  unsigned long long want = 0, got = 0;
  return Number(expected, want) && Number(listed, got) && want == got;
}

bool PathMatches(const std::vector<PathPart>& expected,
                 const std::vector<PathPart>& listed) {
  if (expected.size() != listed.size()) return false;
  for (size_t i = 0; i < expected.size(); ++i) {
    if (expected[i].name != listed[i].name) return false;
    if (expected[i].instance >= 0 &&
        expected[i].instance != listed[i].instance)
      return false;
  }
  return true;
}

// Appends a character of a text as the readers print it: codes 32 to 126
// as themselves, a backslash and a double quote escaped, any other as the
// \xNN of its low byte.
void PutPrinted(std::string& text, unsigned code) {
  if (code == '\\') {
    text += "\\\\";
  } else if (code == '"') {
    text += "\\\"";
  } else if (code >= 32 && code <= 126) {
    text += static_cast<char>(code);
  } else {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", code & 0xFF);
    text += hex;
  }
}

// A text as the readers print it. The JSON listing gives each byte of a
// text as the character of that code.
std::string Quoted(const std::string& utf8) {
  std::string text = "\"";
  for (size_t i = 0; i < utf8.size(); ++i) {
    unsigned code = static_cast<unsigned char>(utf8[i]);
    if (code >= 0xC0 && i + 1 < utf8.size()) {  // two-byte UTF-8: codes to 0x7FF
      code = (code & 0x1F) << 6 | (static_cast<unsigned char>(utf8[++i]) & 0x3F);
    }
    PutPrinted(text, code);
  }
  return text + "\"";
}

// A decoded text (UTF8, UTF16LE, UTF16BE) as the readers print the bytes
// of its UTF-8 form: the bytes above 126 as \xNN each.
std::string QuotedUtf8(const std::string& utf8) {
  std::string text = "\"";
  for (unsigned char code : utf8) PutPrinted(text, code);
  return text + "\"";
}

// A RECORD being read: when all its members are text, the listing gets
// one more entry for the RECORD itself, its members' texts joined (a field
// spelt out character by character reads as one text).
struct OpenRecord {
  std::string path;
  std::string text;  // the members' texts, without quotes
  bool all_text = true;
  int members = 0;
};

}  // namespace

std::vector<Entry> ReadListing(const std::string& listing) {
  std::vector<Entry> entries;
  std::vector<OpenRecord> open;
  int number = 0;
  for (const auto& line : Lines(listing)) {
    ++number;
    nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
    if (!object.is_object() || !object.contains("path")) continue;
    std::string path = object["path"];
    std::string type = object.value("type", "");
    if (type == "RECORD") {
      if (!open.empty()) ++open.back().members;
      open.push_back({path, "", true, 0});
      continue;
    }
    if (type == "END") {
      if (open.empty()) continue;
      OpenRecord record = open.back();
      open.pop_back();
      if (!open.empty() && !record.all_text) open.back().all_text = false;
      if (record.members > 0 && record.all_text)
        entries.push_back(
            {ParsePath(record.path), Quoted(record.text), number});
      continue;
    }
    Entry entry{ParsePath(path), "", number};
    if (type == "HEX") {
      // A dump line stands for where it starts.
      entry.value = std::to_string(object.value("offset", 0LL));
    } else if ((type == "OCTAL" || type == "DECIMAL") && object.contains("value") &&
               object["value"].is_number()) {
      // A number written as text: its value, as the readers print it.
      entry.value = object["value"].dump();
    } else if (object.contains("text") && type.rfind("UTF", 0) == 0) {
      entry.value = QuotedUtf8(object["text"]);
    } else if (object.contains("text")) {
      entry.value = Quoted(object["text"]);
    } else if (object.contains("value") && object["value"].is_number()) {
      entry.value = object["value"].dump();
    } else {
      entry.value = object.value("shown", "");
    }
    if (!open.empty()) {
      OpenRecord& record = open.back();
      ++record.members;
      if (object.contains("text") && type != "HEX")
        record.text += std::string(object["text"]);
      else
        record.all_text = false;
    }
    entries.push_back(entry);
  }
  return entries;
}

std::vector<Entry> ReadExpected(const std::string& text) {
  std::vector<Entry> entries;
  int number = 0;
  for (const auto& line : Lines(text)) {
    ++number;
    size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    entries.push_back({ParsePath(line.substr(0, tab)), line.substr(tab + 1),
                       number});
  }
  return entries;
}

std::string FindInOrder(const std::vector<Entry>& listing,
                        const std::vector<Entry>& expected) {
  size_t next = 0;
  for (const auto& want : expected) {
    size_t i = next;
    while (i < listing.size() && !(PathMatches(want.path, listing[i].path) &&
                                   ValueMatches(want.value, listing[i].value)))
      ++i;
    if (i < listing.size()) {
      next = i + 1;
      continue;
    }
    std::string message = "not found: " + PathText(want.path) + " " +
                          want.value + " (reader line " +
                          std::to_string(want.line) + "), searching from " +
                          "listing line " +
                          (next < listing.size()
                               ? std::to_string(listing[next].line)
                               : std::string("(end)")) +
                          "; listed under that path:";
    int shown = 0;
    for (size_t j = next; j < listing.size() && shown < 5; ++j) {
      if (!PathMatches(want.path, listing[j].path)) continue;
      message += " [line " + std::to_string(listing[j].line) + "] " +
                 listing[j].value;
      ++shown;
    }
    return message;
  }
  return "";
}

}  // namespace vexlor::test
