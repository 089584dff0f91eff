// Matching a compiled form against a text: plain recursive backtracking, one
// recursion level per repetition taken and per alternation or optional met.
// The parts of the form that a rule puts together ("A followed by R") are not
// copied: a chain of Rest links says what is matched after the current stretch.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "matcher/form.h"
#include "matcher/match_internal.h"
#include "matcher/matcher.h"

namespace vexlor {
namespace {

using Byte = unsigned char;

constexpr std::size_t kNoMatch = SIZE_MAX;

// Deepest recursion of one attempt. A repetition costs one level per time
// taken, so this bounds the text one repetition can run over (4,000
// characters are handled exactly). 5,000 levels fit in 1 MB of stack even in
// the sanitizer build, far inside the usual 8 MB.
constexpr int kMaxDepth = 5000;

// Most match steps of one search. Plain backtracking is exponential on some
// patterns; 4 million steps take about 0.1 s (0.5 s under sanitizers), over a
// thousand times what a 511-character line with the installer's patterns
// needs.
constexpr long kMaxSteps = 4'000'000;

// A stretch of compiled form, and what is matched after it.
struct Rest {
  const Byte* op;
  const Byte* end;
  const Rest* next;
};

// The state of the one search in progress.
struct Match {
  std::string_view text;
  std::size_t start;  // where the attempt began
  int depth;
  long steps;
  bool gave_up;
};
Match ms;

// Results of the last search.
std::size_t last_start = 0;
std::size_t last_length = 0;
bool last_limit_reached = false;

[[noreturn]] void cant_happen() {
  std::fputs("In match_term: can't happen", stderr);
  std::exit(1);
}

// One level of recursion, counted against the depth and step limits. Once a
// limit is hit every further level fails, so the search unwinds at once.
struct Level {
  Level() { ++ms.depth; }
  ~Level() { --ms.depth; }
  Level(const Level&) = delete;
  Level& operator=(const Level&) = delete;
  bool ok() {
    if (!ms.gave_up && (ms.depth > kMaxDepth || ++ms.steps > kMaxSteps))
      ms.gave_up = true;
    return !ms.gave_up;
  }
};

// Where the operator at `op` ends, its operands included. A form cut short
// is not one that compile_pattern() writes.
const Byte* unit_end(const Byte* op, const Byte* end) {
  std::ptrdiff_t size = 1;
  switch (*op) {
    case form::kChar: size = 2; break;
    case form::kIn:
    case form::kNotIn:
    case form::kStar:
    case form::kPlus:
    case form::kOpt: size = end - op >= 2 ? 2 + op[1] : 2; break;
    default: break;
  }
  if (size > end - op) cant_happen();
  return op + size;
}

// Just past the "e" that closes the alternative starting at `p`; "|" and the
// group opener each open one more level that an "e" closes.
const Byte* alternative_end(const Byte* p, const Byte* end) {
  int open = 1;
  while (p < end) {
    Byte op = *p;
    p = unit_end(p, end);
    if (op == form::kBar || op == form::kGroup) {
      ++open;
    } else if (op == form::kAltEnd && --open == 0) {
      return p;
    }
  }
  cant_happen();
}

std::size_t match_here(std::size_t t, const Byte* op, const Byte* end,
                       const Rest* rest);

std::size_t match_rest(std::size_t t, const Rest* rest) {
  return match_here(t, rest->op, rest->end, rest->next);
}

// At "|": the first alternative and the rest, then the others and the rest;
// the longer whole match wins.
std::size_t match_alternation(std::size_t t, const Byte* first,
                              const Byte* end, const Rest* rest) {
  const Byte* others = alternative_end(first, end);
  const Byte* after = alternative_end(others, end);
  Rest r{after, end, rest};
  std::size_t a = match_here(t, first, others, &r);
  if (a == ms.text.size()) return a;  // nothing can be longer
  std::size_t b = match_here(t, others, after, &r);
  if (a == kNoMatch) return b;
  if (b == kNoMatch) return a;
  return a > b ? a : b;
}

// At "?": the operand and the rest, or else the rest alone.
std::size_t match_optional(std::size_t t, const Byte* operand,
                           const Rest* after) {
  std::size_t e = match_here(t, operand, after->op, after);
  return e != kNoMatch ? e : match_rest(t, after);
}

// At "*" or "+": the operand alone, as often as it matches, then the rest,
// giving back one repetition at a time but never the first. An operand that
// matches without advancing ends the repetition there.
std::size_t match_repetition(std::size_t t, const Byte* operand,
                             const Rest* after, bool at_least_one) {
  Level level;
  if (!level.ok()) return kNoMatch;
  std::size_t u = match_here(t, operand, after->op, nullptr);
  if (u == kNoMatch) return at_least_one ? kNoMatch : match_rest(t, after);
  if (u != t) {
    std::size_t e = match_repetition(u, operand, after, true);
    if (e != kNoMatch) return e;
  }
  return match_rest(u, after);
}

bool is_member(const Byte* op, Byte ch) {
  return std::memchr(op + 2, ch, op[1]) != nullptr;
}

// Matches the stretch [op, end) and then `rest` at text position t; returns
// where the whole match ends.
std::size_t match_here(std::size_t t, const Byte* op, const Byte* end,
                       const Rest* rest) {
  Level level;
  if (!level.ok()) return kNoMatch;
  const std::string_view text = ms.text;
  for (;;) {
    if (op == end) {
      if (rest == nullptr) return t;
      op = rest->op;
      end = rest->end;
      rest = rest->next;
      continue;
    }
    const Byte* next = unit_end(op, end);
    switch (*op) {
      case form::kChar:
        if (t == text.size() || static_cast<Byte>(text[t]) != op[1])
          return kNoMatch;
        ++t;
        break;
      case form::kAny:
        if (t == text.size()) return kNoMatch;
        ++t;
        break;
      case form::kEnd:
        if (t != text.size()) return kNoMatch;
        break;
      case form::kBegin:
        if (ms.start != 0) return kNoMatch;
        break;
      case form::kIn:
      case form::kNotIn:
        if (t == text.size() ||
            is_member(op, static_cast<Byte>(text[t])) != (*op == form::kIn))
          return kNoMatch;
        ++t;
        break;
      case form::kAltEnd:
      case form::kGroup: break;
      case form::kBar: return match_alternation(t, op + 1, end, rest);
      case form::kOpt:
      case form::kStar:
      case form::kPlus: {
        Rest after{next, end, rest};
        if (*op == form::kOpt) return match_optional(t, op + 2, &after);
        return match_repetition(t, op + 2, &after, *op == form::kPlus);
      }
      default: cant_happen();
    }
    op = next;
  }
}

void begin_search(std::string_view text) {
  ms.text = text;
  ms.start = 0;
  ms.depth = 0;
  ms.steps = 0;
  ms.gave_up = false;
}

std::size_t attempt(std::size_t start, std::size_t t, const char* compiled) {
  const Byte* form = reinterpret_cast<const Byte*>(compiled);
  ms.start = start;
  return match_here(t, form, form + std::strlen(compiled), nullptr);
}

}  // namespace

std::optional<std::size_t> search_from(std::string_view text, std::size_t from,
                                       const char* compiled) {
  begin_search(text);
  last_start = 0;
  last_length = 0;
  if (compiled != nullptr && *compiled != '\0') {
    for (std::size_t p = from; p < text.size() && !ms.gave_up; ++p) {
      std::size_t end = attempt(p, p, compiled);
      if (end != kNoMatch && !ms.gave_up) {
        last_start = p;
        last_length = end - p;
        last_limit_reached = false;
        return p;
      }
    }
  }
  last_limit_reached = ms.gave_up;
  return std::nullopt;
}

std::optional<std::size_t> search_pattern(std::string_view text,
                                          const char* compiled) {
  return search_from(text, 0, compiled);
}

std::optional<std::size_t> match_pattern(std::string_view text,
                                         std::string_view pattern) {
  char compiled[kPatternSize];
  if (compile_pattern(pattern, compiled) == nullptr) return std::nullopt;
  return search_pattern(text, compiled);
}

std::optional<std::size_t> match_term(std::string_view text, std::size_t start,
                                      std::size_t position,
                                      const char* compiled) {
  begin_search(text);
  std::size_t end = kNoMatch;
  if (compiled != nullptr && *compiled != '\0' && position <= text.size())
    end = attempt(start, position, compiled);
  last_limit_reached = ms.gave_up;
  if (end == kNoMatch || ms.gave_up) return std::nullopt;
  return end;
}

std::size_t match_start() { return last_start; }
std::size_t match_length() { return last_length; }
bool match_limit_reached() { return last_limit_reached; }

MatchResults save_match_results() {
  return {last_start, last_length, last_limit_reached};
}

void restore_match_results(const MatchResults& saved) {
  last_start = saved.start;
  last_length = saved.length;
  last_limit_reached = saved.limit_reached;
}

}  // namespace vexlor
