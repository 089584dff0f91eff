// Adding the product directory to the PATH that AUTOEXEC.BAT sets.
#include "installer/autoexec.h"

#include <cstddef>

namespace {

constexpr char kCtrlZ = 0x1a;
constexpr std::string_view kBlanks = " \t";

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

void upper_case(std::string& text) {
  for (char& c : text) c = upper(c);
}

bool same_letters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

size_t skip_blanks(std::string_view line, size_t at) {
  while (at < line.size() && kBlanks.find(line[at]) != std::string_view::npos) ++at;
  return at;
}

// Where a command word starts: after blanks and an "@", which DOS reads as
// "do not echo this line" in front of any command.
size_t command_start(std::string_view line) {
  size_t at = skip_blanks(line, 0);
  if (at < line.size() && line[at] == '@') at = skip_blanks(line, at + 1);
  return at;
}

// Whether `word` stands at `at` in any letter case; `at` then moves past it.
bool take_word(std::string_view line, size_t& at, std::string_view word) {
  if (!same_letters(line.substr(at, word.size()), word)) return false;
  at += word.size();
  return true;
}

// The value of a PATH line (what follows the word), or npos when the line
// is none. The word must end there: PATHS=1 is another variable. A line of
// PATH and at most one more character, or with nothing but blanks after the
// character that follows the word (PATH; , PATH=), shows or clears the PATH
// rather than naming directories, and is left as it is.
size_t path_value(std::string_view line) {
  size_t at = command_start(line);
  if (!take_word(line, at, "PATH")) return std::string_view::npos;
  if (at == line.size() || std::string_view(" \t=;").find(line[at]) == std::string_view::npos)
    return std::string_view::npos;
  if (skip_blanks(line, at + 1) == line.size()) return std::string_view::npos;
  return at;
}

// The value of a SET PATH= line (what follows the "="), or npos. As DOS
// reads it, SET and PATH need no blank between them (SETPATH=).
size_t set_path_value(std::string_view line) {
  size_t at = command_start(line);
  if (!take_word(line, at, "SET")) return std::string_view::npos;
  at = skip_blanks(line, at);
  if (!take_word(line, at, "PATH")) return std::string_view::npos;
  at = skip_blanks(line, at);
  if (at == line.size() || line[at] != '=') return std::string_view::npos;
  return at + 1;
}

// An entry without the blanks around it; a CR that is not part of the line
// end (CR CR LF) counts as one of them.
std::string_view trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r";
  size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// Whether one of the ";"-separated entries of `value` names `dir`. A
// leading "=" (PATH=C:\DOS) and blanks around an entry are not part of it.
bool holds_entry(std::string_view value, std::string_view dir) {
  value = trim(value);
  if (!value.empty() && value[0] == '=') value.remove_prefix(1);
  for (;;) {
    size_t end = value.find(';');
    std::string_view entry = trim(value.substr(0, end));
    if (entry.size() == dir.size() + 1 && entry.back() == '\\') entry.remove_suffix(1);
    if (same_letters(entry, dir)) return true;
    if (end == std::string_view::npos) return false;
    value.remove_prefix(end + 1);
  }
}

bool builds_on_path(std::string_view line) {
  return line.find("%PATH%") != std::string_view::npos;
}

// The update's progress over the lines.
struct Update {
  std::string_view dir;
  bool path_seen = false;
  bool added = false;
};

// Gives `line` the entry unless its value, from `value` on, holds it.
void add_entry(Update& u, std::string& line, size_t value) {
  u.path_seen = true;
  if (holds_entry(std::string_view(line).substr(value), u.dir)) return;
  line += ';';
  line += u.dir;
  u.added = true;
}

void update_line(Update& u, std::string& line) {
  size_t value = path_value(line);
  if (value != std::string_view::npos) {
    upper_case(line);
    add_entry(u, line, value);
    return;
  }
  value = set_path_value(line);
  if (value == std::string_view::npos) return;
  // A SET PATH line that builds on an earlier PATH setting keeps it; any
  // other one sets the whole PATH and so needs the entry itself. The first
  // one keeps its letter case.
  if (u.path_seen) {
    upper_case(line);
    if (builds_on_path(line)) return;
  }
  add_entry(u, line, value);
}

}  // namespace

PathUpdate rewrite_autoexec(std::string_view before, std::string_view product_dir,
                            std::string& after) {
  before = before.substr(0, before.find(kCtrlZ));
  after.clear();
  after.reserve(before.size() + before.size() / 8 + product_dir.size() + 16);
  Update u{product_dir};
  std::string line;
  while (!before.empty()) {
    size_t end = before.find('\n');
    line.assign(before.substr(0, end));
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r') line.pop_back();
    update_line(u, line);
    after += line;
    after += "\r\n";
    if (end == std::string_view::npos) break;
    before.remove_prefix(end + 1);
  }
  if (!u.path_seen) {
    after += "PATH=";
    after += product_dir;
    after += "\r\n";
    return PathUpdate::kAppended;
  }
  return u.added ? PathUpdate::kAdded : PathUpdate::kPresent;
}
