// Compiling a pattern text into the compiled form: a recursive descent over
// the text (alternation, sequence, term, class, escape) with one shared
// cursor, writing straight into one working buffer.
#include <cstring>

#include "matcher/form.h"
#include "matcher/matcher.h"

namespace vexlor {
namespace {

// Deepest nesting of groups. Every level costs a few small frames here and
// while matching; no line pattern comes near 100, and the cap keeps a hostile
// pattern from running the stack dry.
constexpr int kMaxGroupDepth = 100;

// The state of the one compile in progress.
struct Compile {
  std::string_view text;
  std::size_t cursor;
  unsigned char out[kPatternSize];
  std::size_t length;  // bytes in out, terminator not counted
  int depth;           // groups open at the cursor
};
Compile cc;

bool at_end() { return cc.cursor >= cc.text.size(); }

// The character at the cursor, or 0 at the end (the text holds no 0 byte).
char peek() { return at_end() ? '\0' : cc.text[cc.cursor]; }

bool skip(char expected) {
  if (at_end() || cc.text[cc.cursor] != expected) return false;
  ++cc.cursor;
  return true;
}

// Appends one byte; the form and its terminator must fit the buffer.
bool emit(unsigned char byte) {
  if (cc.length + 1 >= kPatternSize) return false;
  cc.out[cc.length++] = byte;
  return true;
}

// Puts `count` bytes (one or two) in front of the form from `at` on.
bool insert(std::size_t at, unsigned char first, unsigned char second,
            std::size_t count) {
  if (cc.length + count >= kPatternSize) return false;
  std::memmove(cc.out + at + count, cc.out + at, cc.length - at);
  cc.out[at] = first;
  if (count == 2) cc.out[at + 1] = second;
  cc.length += count;
  return true;
}

bool compile_alternation(bool in_alternative);

// The character after a backslash; 0 for one the form cannot hold (the value
// 0, or no character at all).
int compile_escape() {
  if (at_end()) return 0;
  char ch = cc.text[cc.cursor++];
  switch (ch) {
    case 'b': return 8;
    case 'f': return 12;
    case 'n': return 10;
    case 'r': return 13;
    case 't': return 9;
    default: break;
  }
  if (ch < '0' || ch > '7') return static_cast<unsigned char>(ch);
  int value = ch - '0';
  for (int digits = 1; digits < 3 && peek() >= '0' && peek() <= '7'; ++digits)
    value = value * 8 + (cc.text[cc.cursor++] - '0');
  return value % 256;
}

bool add_member(int value, int& count) {
  if (count == form::kMaxOperand) return false;
  ++count;
  return emit(static_cast<unsigned char>(value));
}

// A class after its "[", up to (not including) the "]". Members keep their
// order and may repeat; a range runs over signed 8-bit values and never adds
// the value 0, which no text character can have.
bool compile_class() {
  unsigned char op = form::kIn;
  if (skip('^')) op = form::kNotIn;
  std::size_t count_at = cc.length + 1;
  if (!emit(op) || !emit(0)) return false;
  int count = 0;
  int last = 0;  // the last member added, as a signed 8-bit value
  while (!at_end() && peek() != ']') {
    char ch = cc.text[cc.cursor++];
    if (ch == '-' && count > 0 && peek() != ']') {
      if (at_end()) return false;
      int high = static_cast<signed char>(cc.text[cc.cursor++]);
      for (int value = last + 1; value <= high; ++value) {
        if (value != 0 && !add_member(value, count)) return false;
        last = value;
      }
      continue;
    }
    int value = ch == '\\' ? compile_escape() : static_cast<unsigned char>(ch);
    if (value == 0 || !add_member(value, count)) return false;
    last = static_cast<signed char>(value);
  }
  cc.out[count_at] = static_cast<unsigned char>(count);
  return count > 0;
}

// A group after its "(". Inside an alternative of a larger alternation it
// opens with its own marker so that the scan over that alternative passes it.
bool compile_group(bool in_alternative) {
  if (cc.depth == kMaxGroupDepth) return false;
  ++cc.depth;
  bool ok = (!in_alternative || emit(form::kGroup)) &&
            compile_alternation(in_alternative) && skip(')');
  --cc.depth;
  return ok;
}

// One term without its repetition operator.
bool compile_atom(bool in_alternative) {
  if (at_end()) return false;  // a term was expected
  char ch = cc.text[cc.cursor++];
  switch (ch) {
    case '(': return compile_group(in_alternative);
    case '[': return compile_class() && skip(']');
    case '\\': {
      int value = compile_escape();
      return value != 0 && emit(form::kChar) && emit(value);
    }
    case '.':
    case '$': return emit(ch);
    case ')':
    case '*':
    case '+':
    case '?':
    case ']':
    case '^':
    case '|': return false;
    default: return emit(form::kChar) && emit(ch);
  }
}

// A term and at most one repetition operator after it, which goes in front of
// the term's form with the form's length.
bool compile_term(bool in_alternative) {
  std::size_t start = cc.length;
  if (!compile_atom(in_alternative)) return false;
  char op = peek();
  if (op != '*' && op != '+' && op != '?') return true;
  ++cc.cursor;
  std::size_t length = cc.length - start;
  return length <= form::kMaxOperand &&
         insert(start, op, static_cast<unsigned char>(length), 2);
}

// One or more terms, with a "^" first if the text has one there.
bool compile_sequence(bool in_alternative) {
  if (skip('^') && !emit(form::kBegin)) return false;
  do {
    if (!compile_term(in_alternative)) return false;
  } while (!at_end() && !std::strchr("^|)]+?*", peek()));
  return true;
}

// Alternatives separated by "|": every one but the last gets "|" in front,
// every one gets "e" after it. `marked`: groups get their start marker.
bool compile_alternatives(bool marked, bool& has_bar) {
  std::size_t alternative = cc.length;
  if (!compile_sequence(marked)) return false;
  while (skip('|')) {
    has_bar = true;
    if (!insert(alternative, form::kBar, 0, 1) || !emit(form::kAltEnd))
      return false;
    alternative = cc.length;
    if (!compile_sequence(marked)) return false;
  }
  return emit(form::kAltEnd);
}

// An alternation. Its groups need start markers when it lies inside an
// alternative of a larger alternation or has two alternatives itself; the
// second case shows only at its first "|", so it is then compiled again.
bool compile_alternation(bool in_alternative) {
  std::size_t cursor = cc.cursor;
  std::size_t length = cc.length;
  bool has_bar = false;
  if (!compile_alternatives(in_alternative, has_bar)) return false;
  if (!has_bar || in_alternative) return true;
  cc.cursor = cursor;
  cc.length = length;
  return compile_alternatives(true, has_bar);
}

}  // namespace

const char* compile_pattern(std::string_view pattern,
                            std::span<char, kPatternSize> out) {
  // A 0 byte in the pattern could not stand in the 0-terminated form.
  if (pattern.find('\0') != std::string_view::npos) return nullptr;
  cc.text = pattern;
  cc.cursor = 0;
  cc.length = 0;
  cc.depth = 0;
  if (!compile_alternation(false) || !at_end()) return nullptr;
  std::memcpy(out.data(), cc.out, cc.length);
  out[cc.length] = '\0';
  return out.data();
}

}  // namespace vexlor
