// Adding the product directory to the PATH that AUTOEXEC.BAT sets.
#include "installer/autoexec.h"

#include <algorithm>
#include <cstddef>

namespace vexlor::installer {

namespace {

constexpr char kCtrlZ = 0x1a;
constexpr std::string_view kBlanks = " \t";

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Upper-cases the first `length` bytes of `text`.
void upper_case(std::string& text, size_t length) {
  for (size_t i = 0; i < length; ++i) text[i] = upper(text[i]);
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

// An entry without the blanks around it.
std::string_view trim(std::string_view text) {
  size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Whether one of the ";"-separated entries of `value` names `dir`; blanks
// around an entry are not part of it.
bool holds_entry(std::string_view value, std::string_view dir) {
  for (;;) {
    size_t end = value.find(';');
    std::string_view entry = trim(value.substr(0, end));
    if (entry.size() == dir.size() + 1 && entry.back() == '\\') entry.remove_suffix(1);
    if (same_letters(entry, dir)) return true;
    if (end == std::string_view::npos) return false;
    value.remove_prefix(end + 1);
  }
}

// Where the word that ends at `at` is followed by blanks and more text:
// the start of that text, or npos when the word does not end there.
size_t after_word(std::string_view line, size_t at) {
  if (at >= line.size() || kBlanks.find(line[at]) == std::string_view::npos)
    return std::string_view::npos;
  at = skip_blanks(line, at);
  return at < line.size() ? at : std::string_view::npos;
}

// Past one argument (up to a blank) and the blanks after it; npos when no
// command follows.
size_t skip_argument(std::string_view line, size_t at) {
  at = line.find_first_of(kBlanks, at);
  return at == std::string_view::npos ? at : after_word(line, at);
}

// The command that a condition guards, for IF [NOT] EXIST name, IF [NOT]
// ERRORLEVEL n, IF [NOT] one==two (blanks around the "==" allowed) and
// FOR %%v IN (set) DO; npos when `line` starts with neither.
size_t guarded_command(std::string_view line) {
  size_t at = command_start(line);
  size_t word = at;
  if (take_word(line, word, "FOR")) {
    size_t open = line.find('(', word);
    size_t close = open == std::string_view::npos ? open : line.find(')', open);
    if (close == std::string_view::npos) return close;
    size_t do_at = skip_blanks(line, close + 1);
    if (!take_word(line, do_at, "DO")) return std::string_view::npos;
    return after_word(line, do_at);
  }
  if (!take_word(line, at, "IF") || (at = after_word(line, at)) == std::string_view::npos)
    return std::string_view::npos;
  word = at;
  if (take_word(line, word, "NOT") && (word = after_word(line, word)) != std::string_view::npos)
    at = word;
  word = at;
  if ((take_word(line, word, "EXIST") || take_word(line, word, "ERRORLEVEL")) &&
      (word = after_word(line, word)) != std::string_view::npos)
    return skip_argument(line, word);
  size_t equals = line.find("==", at);
  if (equals == std::string_view::npos) return equals;
  at = skip_blanks(line, equals + 2);
  return at < line.size() ? skip_argument(line, at) : std::string_view::npos;
}

// Whether `command` sets the PATH only under a condition: an IF or FOR
// whose command (after any further IF or FOR) is a PATH or SET PATH one.
bool sets_path_conditionally(std::string_view command) {
  size_t guarded = guarded_command(command);
  if (guarded == std::string_view::npos) return false;
  command.remove_prefix(guarded);
  return path_value(command) != std::string_view::npos ||
         set_path_value(command) != std::string_view::npos ||
         sets_path_conditionally(command);
}

bool builds_on_path(std::string_view line) {
  return line.find("%PATH%") != std::string_view::npos;
}

// The update's progress over the lines.
struct Update {
  std::string_view dir;
  bool path_seen = false;
  bool conditional_seen = false;  // a PATH set only under an IF or FOR
  bool added = false;
};

// Gives the command, the first `length` bytes of `line`, the entry at its
// end unless `value` (its directories) holds it already. What follows the
// command stays as it is.
void add_entry(Update& u, std::string& line, size_t length, std::string_view value) {
  u.path_seen = true;
  if (holds_entry(value, u.dir)) return;
  line.insert(length, ";").insert(length + 1, u.dir);
  u.added = true;
}

// The PATH command's directories, from `at` (just after the word) on: the
// separator after the word may be "=" (PATH=C:\DOS), with blanks around it.
std::string_view path_dirs(std::string_view command, size_t at) {
  std::string_view value = trim(command.substr(at));
  if (!value.empty() && value[0] == '=') value.remove_prefix(1);
  return value;
}

void update_line(Update& u, std::string& line) {
  // DOS ends a command at a CR, even one inside the line: only what comes
  // before it is read, and only that part may change.
  size_t length = std::min(line.find('\r'), line.size());
  std::string_view command = std::string_view(line).substr(0, length);
  size_t value = path_value(command);
  if (value != std::string_view::npos) {
    upper_case(line, length);
    add_entry(u, line, length, path_dirs(command, value));
    return;
  }
  value = set_path_value(command);
  if (value == std::string_view::npos) {
    // A conditional PATH stays as written: whether it runs is known only at
    // boot, so it neither gets the entry nor counts as the PATH being set.
    if (sets_path_conditionally(command)) u.conditional_seen = true;
    return;
  }
  // A SET PATH line that builds on an earlier PATH setting keeps it; any
  // other one sets the whole PATH and so needs the entry itself. The first
  // one keeps its letter case. SET keeps every byte after its "=", another
  // "=" too, so the value is taken as it stands.
  if (u.path_seen) {
    upper_case(line, length);
    if (builds_on_path(command)) return;
  }
  add_entry(u, line, length, command.substr(value));
}

}  // namespace

PathUpdate rewrite_autoexec(std::string_view before, std::string_view product_dir,
                            std::string& after) {
  // DOS reads up to the first Ctrl-Z; the bytes from it on are the user's
  // and go back as they were, after the lines DOS reads.
  std::string_view kept_tail = before.substr(std::min(before.find(kCtrlZ), before.size()));
  before.remove_suffix(kept_tail.size());
  after.clear();
  after.reserve(before.size() + before.size() / 8 + product_dir.size() + kept_tail.size() + 32);
  Update u{product_dir};
  std::string line;
  while (!before.empty()) {
    size_t end = before.find('\n');
    line.assign(before.substr(0, end));
    // A CR right before the LF, or at the very end of the text DOS reads,
    // is the line's end: the line is written with CR LF, without a second CR.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    update_line(u, line);
    after += line;
    after += "\r\n";
    if (end == std::string_view::npos) break;
    before.remove_prefix(end + 1);
  }
  PathUpdate update = u.added ? PathUpdate::kAdded : PathUpdate::kPresent;
  if (!u.path_seen) {
    // Where only a condition sets the PATH, the added line builds on it,
    // so that the user's entries survive when the condition held.
    after += u.conditional_seen ? "PATH %PATH%;" : "PATH=";
    after += product_dir;
    after += "\r\n";
    update = PathUpdate::kAppended;
  }
  after += kept_tail;
  return update;
}

}  // namespace vexlor::installer
