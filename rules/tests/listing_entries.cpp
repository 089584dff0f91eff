#include "rules/tests/listing_entries.h"

#include <cstdlib>
#include <regex>
#include <sstream>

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
  static const std::regex part_re(R"(([A-Za-z_][A-Za-z0-9_]*)(\((\d+)\))?)");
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

// The listed number: a decimal value (zero-filled, maybe signed), a
// hexadecimal one, or for a dump line the offset it starts with.
bool ListedNumber(const std::string& listed, long long& number) {
  std::string first = listed.substr(0, listed.find(' '));
  if (first.empty()) return false;
  char* end = nullptr;
  if (first.rfind("0x", 0) == 0) {
    number = static_cast<long long>(std::strtoull(first.c_str() + 2, &end, 16));
  } else {
    number = std::strtoll(first.c_str(), &end, 10);
  }
  return end != nullptr && *end == '\0';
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
  long long number = 0;
  return ListedNumber(listed, number) &&
         number == std::strtoll(expected.c_str(), nullptr, 10);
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

// Whether a quoted run continues the previous entry's text: the same
// field of the same RECORD instance, on the next value line.
bool Continues(const Entry& previous, const Entry& next) {
  if (!IsQuoted(previous.value) || !IsQuoted(next.value)) return false;
  if (previous.path.size() != next.path.size()) return false;
  for (size_t i = 0; i + 1 < next.path.size(); ++i) {
    if (previous.path[i].name != next.path[i].name ||
        previous.path[i].instance != next.path[i].instance)
      return false;
  }
  return previous.path.back().name == next.path.back().name;
}

// A RECORD being read: when all its members are text, the listing gets
// one more entry for the RECORD itself, its members' texts joined (a field
// spelt out character by character reads as one text).
struct OpenRecord {
  PathPart part;
  std::string text;
  bool all_text = true;
  int members = 0;
  int line = 0;
};

void CloseRecords(std::vector<OpenRecord>& open, size_t keep,
                  std::vector<Entry>& entries) {
  while (open.size() > keep) {
    OpenRecord record = open.back();
    open.pop_back();
    if (!open.empty()) open.back().all_text = false;
    if (record.members == 0 || !record.all_text) continue;
    Entry entry{{}, "\"" + record.text + "\"", record.line};
    for (const auto& o : open) entry.path.push_back(o.part);
    entry.path.push_back(record.part);
    entries.push_back(entry);
  }
}

}  // namespace

std::vector<Entry> ReadListing(const std::string& listing) {
  static const std::regex line_re(
      R"(([A-Za-z_][A-Za-z0-9_]*)(\((\d+)\))?: *(.*))");
  std::vector<Entry> entries;
  std::vector<OpenRecord> open;  // the RECORDs around the next line
  int number = 0;
  int last_value_line = -1;
  for (const auto& line : Lines(listing)) {
    ++number;
    size_t indent = line.find_first_not_of(' ');
    if (indent == std::string::npos || line[indent] == '.') continue;
    std::smatch m;
    std::string rest = line.substr(indent);
    if (!std::regex_match(rest, m, line_re)) continue;
    PathPart part{m[1], m[3].matched ? std::stol(m[3]) : -1};
    std::string value = m[4];
    while (!value.empty() && value.back() == ' ') value.pop_back();
    CloseRecords(open, indent / 3, entries);
    if (value.empty()) {
      if (!open.empty()) ++open.back().members;
      open.push_back({part, "", true, 0, number});
      continue;
    }
    Entry entry{{}, value, number};
    for (const auto& o : open) entry.path.push_back(o.part);
    entry.path.push_back(part);
    if (!open.empty()) {
      OpenRecord& record = open.back();
      ++record.members;
      if (IsQuoted(value))
        record.text += value.substr(1, value.size() - 2);
      else
        record.all_text = false;
    }
    if (!entries.empty() && last_value_line == number - 1 &&
        Continues(entries.back(), entry)) {
      std::string& text = entries.back().value;
      text = text.substr(0, text.size() - 1) + value.substr(1);
    } else {
      entries.push_back(entry);
    }
    last_value_line = number;
  }
  CloseRecords(open, 0, entries);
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
