// The line reader and the field splitter: reading one line of a DOS text file
// and cutting a text into fields at the matches of a separator pattern.
#include <new>

#include "matcher/match_internal.h"
#include "matcher/matcher.h"

namespace vexlor {
namespace {

constexpr char kDefaultSeparator[] = "[ \t]+";
constexpr int kCtrlZ = 0x1A;

// The separator as text and as compiled form, replaced together.
std::string separator_text;
std::string separator_form;

FieldTable fields;
int fields_used = 0;
std::size_t last_line_length = 0;

// Copies `text` into `slot`; false, with the slot left empty, when memory
// runs out.
bool store(std::string& slot, std::string_view text) {
  try {
    slot.assign(text);
    return true;
  } catch (const std::bad_alloc&) {
    std::string().swap(slot);
    return false;
  }
}

struct Separator {
  bool found;
  std::size_t start;
  std::size_t length;
};

// The first separator match of `text` at or after `from` that is not empty:
// an empty match separates nothing, so the search goes on past it.
Separator next_separator(std::string_view text, std::size_t from,
                         const char* separator) {
  while (auto at = search_from(text, from, separator)) {
    if (match_length() > 0) return {true, *at, match_length()};
    from = *at + 1;
  }
  return {false, 0, 0};
}

// One character of a DOS text file: CR LF reads as LF; Ctrl-Z is pushed back
// so that it ends this read and every later one.
int read_char(std::FILE* file) {
  int ch = std::getc(file);
  if (ch == kCtrlZ) {
    std::ungetc(ch, file);
    return EOF;
  }
  if (ch == '\r') {
    int after = std::getc(file);
    if (after == '\n') return '\n';
    if (after != EOF) std::ungetc(after, file);
  }
  return ch;
}

}  // namespace

void init_matcher() {
  set_field_separator(kDefaultSeparator);
  fields_used = 0;
  last_line_length = 0;
  restore_match_results({0, 0, false});
  for (std::string& slot : fields) std::string().swap(slot);
}

const char* set_field_separator(std::string_view pattern) {
  char compiled[kPatternSize];
  if (compile_pattern(pattern, compiled) == nullptr) return nullptr;
  std::string text;
  std::string form;
  if (!store(text, pattern) || !store(form, compiled)) return nullptr;
  separator_text.swap(text);
  separator_form.swap(form);
  return separator_form.c_str();
}

int read_line(char* buffer, std::size_t size, std::FILE* file) {
  if (buffer == nullptr || file == nullptr || size < 2) return -1;
  std::size_t length = 0;
  while (length < size - 1) {
    int ch = read_char(file);
    if (ch == EOF) break;
    buffer[length++] = static_cast<char>(ch);
    if (ch == '\n') break;
  }
  if (length == 0) return -1;
  if (buffer[length - 1] == '\n') --length;
  buffer[length] = '\0';
  last_line_length = length;
  if (separator_form.empty()) set_field_separator(kDefaultSeparator);
  fields_used = split_fields({buffer, length}, fields, separator_form.c_str());
  return 0;
}

int split_fields(std::string_view text, FieldTable& table,
                 const char* separator) {
  const MatchResults saved = save_match_results();
  int count = 0;
  if (store(table[0], text)) {
    std::size_t p = 0;
    while (count < kMaxFields) {
      Separator found = next_separator(text.substr(p), 0, separator);
      while (found.found && found.start == 0) {
        p += found.length;
        found = next_separator(text.substr(p), 0, separator);
      }
      if (p == text.size()) break;
      std::size_t length = found.found ? found.start : text.size() - p;
      if (!store(table[count + 1], text.substr(p, length))) break;
      ++count;
      p += length;
    }
  }
  restore_match_results(saved);
  return count;
}

const FieldTable& field_table() { return fields; }
int field_count() { return fields_used; }
std::size_t line_length() { return last_line_length; }

}  // namespace vexlor
