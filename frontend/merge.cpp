/*
 * Sums several JSON Lines coverage reports into one report on standard output. MergeInput reads an
 * input line by line, ReadObject turns each line into an Object, and its "kind" sends it to
 * AddFile or AddRule. File rows are handed to the report as they are read, while the rule sums
 * gather in the shared Merge until CoverReportEnd. The first input with rule lines sets the list
 * of rules; later ones must match it in index, label and count, or the run ends.
 */
#include "frontend/merge.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <cinttypes>
#include <map>
#include <string>

#include "frontend/frontend.h"
#include "interpreter/coverage.h"
#include "interpreter/coverage_report.h"

namespace vexlor::frontend {
namespace {

// One line of the report: its keys with string and with number values
// (the list of never-matched rules is not needed: it is made again).
struct Object {
  // Values that SkipValue passes over are in neither map, so a lookup finds such a key missing. A
  // key repeated with the same sort of value keeps the last one.
  std::map<std::string, std::string> text;
  std::map<std::string, uint64_t> number;
};

void SkipBlanks(const char*& p) {
  while (*p == ' ' || *p == '\t' || *p == '\r') ++p;
}

// Appends code point `c` as one to four bytes, six bits in each byte after the first: 0x20AC gives
// E2 82 AC.
void PutUtf8(std::string& s, uint32_t c) {
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Reads exactly four hex digits and leaves `p` after them. The string's final NUL is no digit, so
// a cut-off line fails here and is not read past its end.
bool Hex4(const char*& p, uint32_t& c) {
  c = 0;
  for (int i = 0; i < 4; ++i, ++p) {
    char h = *p;
    int d = h >= '0' && h <= '9' ? h - '0'
            : h >= 'a' && h <= 'f' ? h - 'a' + 10
            : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
    if (d < 0) return false;
    c = c * 16 + static_cast<uint32_t>(d);
  }
  return true;
}

// A JSON string at `p` (its opening quote), into `s`.
bool ReadString(const char*& p, std::string& s) {
  if (*p++ != '"') return false;
  s.clear();
  while (*p != '"') {
    if (*p == '\0') return false;
    if (*p != '\\') {
      s += *p++;
      continue;
    }
    ++p;
    char e = *p++;
    const char* plain = strchr("\"\\/bfnrt", e);
    // strchr also finds the terminating NUL, hence the test of `e`. The two strings run in
    // parallel: 'n' is at index 5 in the first, the newline at index 5 in the second.
    if (e != '\0' && plain != nullptr) {
      s += "\"\\/\b\f\n\r\t"[plain - "\"\\/bfnrt"];
      continue;
    }
    uint32_t c;
    if (e != 'u' || !Hex4(p, c)) return false;
    // A pair of surrogates is one character.
    uint32_t low;
    // D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. `q` looks ahead, so
    // when the second escape is not a low surrogate, `p` stays before it and the loop reads it by
    // itself.
    if (c >= 0xD800 && c < 0xDC00 && p[0] == '\\' && p[1] == 'u') {
      const char* q = p + 2;
      if (Hex4(q, low) && low >= 0xDC00 && low < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        p = q;
      }
    }
    PutUtf8(s, c);
  }
  ++p;
  return true;
}

// Passes over a value that is neither a string nor a whole number: a list
// of strings, true, false, null.
bool SkipValue(const char*& p) {
  if (*p == '[') {
    ++p;
    SkipBlanks(p);
    std::string unused;
    while (*p != ']') {
      if (!ReadString(p, unused)) return false;
      SkipBlanks(p);
      if (*p == ',') ++p;
      SkipBlanks(p);
    }
    ++p;
    return true;
  }
  for (const char* word : {"true", "false", "null"}) {
    size_t n = strlen(word);
    // Only the word's own letters are compared. In "nullx" the x is left over, and ReadObject then
    // refuses it because the next key must open with a quote.
    if (strncmp(p, word, n) == 0) {
      p += n;
      return true;
    }
  }
  return false;
}

// One line: a flat JSON object.
bool ReadObject(const char* p, Object& o) {
  SkipBlanks(p);
  if (*p++ != '{') return false;
  SkipBlanks(p);
  std::string key, value;
  while (*p != '}') {
    if (!ReadString(p, key)) return false;
    SkipBlanks(p);
    if (*p++ != ':') return false;
    SkipBlanks(p);
    if (*p == '"') {
      if (!ReadString(p, value)) return false;
      o.text[key] = value;
    } else if (*p >= '0' && *p <= '9') {
      uint64_t n = 0;
      // Stops at the first character that is no digit. Of 1.5 it takes the 1, and the point then
      // fails as the start of a key, so fractions are refused.
      for (; *p >= '0' && *p <= '9'; ++p) n = n * 10 + static_cast<uint64_t>(*p - '0');
      o.number[key] = n;
    } else if (!SkipValue(p)) {
      return false;
    }
    SkipBlanks(p);
    if (*p == ',') ++p;
    SkipBlanks(p);
  }
  ++p;
  SkipBlanks(p);
  // getline keeps the newline, which the last line of an input may lack; anything else after the
  // brace makes the line invalid.
  return *p == '\0' || *p == '\n';
}

// The state of the merge: the report, and the input that set the rules.
struct Merge {
  CoverReport report;
  std::string rules_from;
  // Stays false until the first input with rule lines has been read to its end; only until then
  // may AddRule append rules.
  bool rules_set = false;
  size_t rule_lines = 0;  // of the input being read
};

[[noreturn]] void BadLine(const char* name, unsigned long line) {
  Fatal("%s, line %lu: not a line of vexlor --coverage --json", name, line);
}

// A file's line: its row, as the tally lines of its walk would give it.
void AddFile(Merge& m, const Object& o, const char* name, unsigned long line) {
  auto file = o.text.find("file"), end = o.text.find("end");
  if (file == o.text.end() || end == o.text.end() || o.number.count("size") == 0)
    BadLine(name, line);
  // The fields go by position: F, the size, one count for each name in kCoverClassNames, the end,
  // the note. A missing count therefore ends the run, since leaving it out would shift the fields
  // after it.
  std::string tally = "F " + std::to_string(o.number.at("size"));
  for (const char* c : kCoverClassNames) {
    auto n = o.number.find(c);
    if (n == o.number.end()) BadLine(name, line);
    tally += " " + std::to_string(n->second);
  }
  auto note = o.text.find("note");
  tally += " " + end->second + " " + (note == o.text.end() ? "" : note->second) + "\n";
  CoverReportFile(m.report, file->second.c_str(), tally);
}

// A rule's line: its sums added to the same rule's of the other runs.
void AddRule(Merge& m, const Object& o, const char* name, unsigned long line) {
  auto label = o.text.find("rule");
  if (label == o.text.end() || o.number.count("index") == 0) BadLine(name, line);
  uint64_t index = o.number.at("index");
  std::vector<CoverRuleSum>& rules = m.report.rules;
  // While the list is being set, rules must come in index order: with one rule stored, index 1
  // appends, but index 2 falls through to the mismatch message.
  if (!m.rules_set && index == rules.size()) {
    if (rules.empty()) m.rules_from = name;
    // A new rule starts at zero, so the additions below serve new and known rules alike.
    rules.push_back(CoverRuleSum{label->second, 0, 0, 0, 0});
  } else if (index >= rules.size() || rules[index].label != label->second) {
    Fatal("%s: rule %" PRIu64 " is %s, not as in %s: the runs used different rules", name,
          index, label->second.c_str(), m.rules_from.c_str());
  }
  CoverRuleSum& s = rules[index];
  auto get = [&o](const char* key) {
    auto n = o.number.find(key);
    return n == o.number.end() ? uint64_t{0} : n->second;
  };
  s.files += get("files");
  s.instances += get("instances");
  s.bytes += get("bytes");
  ++m.rule_lines;
}

void MergeInput(Merge& m, const char* name) {
  bool from_stdin = strcmp(name, "-") == 0;
  FILE* in = from_stdin ? stdin : fopen(name, "r");
  if (in == nullptr) Fatal("Cannot open %s: %s", name, strerror(errno));
  m.rule_lines = 0;
  char* text = nullptr;
  size_t room = 0;
  unsigned long line = 0;
  // getline returns -1 at the end of input and on a read error alike; ferror tells them apart
  // below, and has to be asked before fclose.
  while (getline(&text, &room, in) >= 0) {
    ++line;
    // Made anew for each line, so that no key of the line before is carried over.
    Object o;
    if (!ReadObject(text, o) || o.text.count("kind") == 0) BadLine(name, line);
    const std::string& kind = o.text["kind"];
    if (kind == "file") {
      AddFile(m, o, name, line);
    } else if (kind == "rule") {
      AddRule(m, o, name, line);
    } else if (kind != "total") {
      BadLine(name, line);
    }
  }
  free(text);
  bool failed = ferror(in) != 0;
  if (!from_stdin) fclose(in);
  if (failed) Fatal("Cannot read %s", name);
  // Inputs without rule lines are accepted until the rules are set. After that they fail the
  // count, as does an input cut short among its rules.
  if (!m.rules_set && m.rule_lines > 0) {
    m.rules_set = true;
  } else if (m.rules_set && m.rule_lines != m.report.rules.size()) {
    Fatal("%s has %zu rules, %s %zu: the runs used different rules", name, m.rule_lines,
          m.rules_from.c_str(), m.report.rules.size());
  }
}

}  // namespace

int MergeCoverage(const std::vector<const char*>& inputs, bool json) {
  Merge m;
  CoverReportBegin(m.report, stdout, json);
  for (const char* name : inputs) {
    MergeInput(m, name);
    // Sends out what is written so far before the next input, which may be a standard input that
    // keeps the run waiting.
    fflush(stdout);
  }
  CoverReportEnd(m.report);
  // ferror also catches a write that failed earlier, when this last flush succeeds; errno may then
  // be 0, so EIO stands in.
  if (fflush(stdout) != 0 || ferror(stdout))
    Fatal("Cannot write to standard output: %s", strerror(errno != 0 ? errno : EIO));
  return 0;
}

}  // namespace vexlor::frontend
