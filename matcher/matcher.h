// Pattern matcher and line reader: a library of its own, which no program
// links today (the installer compares PATH entries whole). A small
// regular-expression matcher (alternation, groups, classes, "*" "+" "?", "^" "$", escapes) that
// compiles a pattern into a compact byte form and finds the first match in a
// text, and a line reader for DOS text files that splits each line into fields
// at the matches of a separator pattern.
//
// The module keeps its results (the last match, the field table) in
// module-level state and is used from one thread only.
#ifndef VEXLOR_MATCHER_MATCHER_H_
#define VEXLOR_MATCHER_MATCHER_H_

#include <array>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vexlor {

/// Size of a compiled-form buffer, terminator included. A pattern whose
/// compiled form does not fit is not valid.
constexpr std::size_t kPatternSize = 2048;

/// Slots of a field table: slot 0 holds the whole text last split, slots 1 to
/// 127 its fields. Fields beyond the 127th are dropped.
constexpr std::size_t kFieldSlots = 128;
constexpr int kMaxFields = static_cast<int>(kFieldSlots) - 1;

/// A field table. An empty slot is an empty string.
using FieldTable = std::array<std::string, kFieldSlots>;

// ---- Pattern matcher ----

/// Compiles `pattern` into `out` (a 0-terminated compiled form) and returns
/// out.data(); returns nullptr, leaving `out` untouched, when the pattern is
/// not valid.
const char* compile_pattern(std::string_view pattern,
                            std::span<char, kPatternSize> out);

/// Finds the first position of `text` where `compiled` matches and returns
/// it; sets match_start() and match_length() to that match, or both to 0
/// when nothing matches (an empty text never matches).
std::optional<std::size_t> search_pattern(std::string_view text,
                                          const char* compiled);

/// Compiles `pattern` and searches `text` with it as search_pattern() does.
/// Returns nothing, leaving match_start() and match_length() alone, when the
/// pattern is not valid.
std::optional<std::size_t> match_pattern(std::string_view text,
                                         std::string_view pattern);

/// Tells whether `compiled` matches `text` at `position` for an attempt that
/// began at offset `start` ("^" holds only when start is 0); returns where
/// the match ends, or nothing.
std::optional<std::size_t> match_term(std::string_view text, std::size_t start,
                                      std::size_t position,
                                      const char* compiled);

/// Offset of the first character of the last match; 0 after a failed search.
std::size_t match_start();

/// Characters in the last match (possibly 0); 0 after a failed search.
std::size_t match_length();

/// True when the last search_pattern(), match_pattern() or match_term() gave
/// up at the matcher's depth or work limit: its "nothing" then means that no
/// answer was found in time, not that the text has no match.
bool match_limit_reached();

// ---- Line reader and fields ----

/// Resets the module: separator "[ \t]+", no fields, no match, every slot of
/// the field table empty. Call once before any other routine.
void init_matcher();

/// Makes `pattern` the field separator and returns its compiled form (owned
/// by the module until the next change); returns nullptr and keeps the old
/// separator when the pattern is not valid or memory runs out.
const char* set_field_separator(std::string_view pattern);

/// Reads one line of a DOS text file into `buffer`: at most size - 1
/// characters, up to and including a line end (LF or CR LF), which is then
/// removed; a longer line comes back in pieces. Ctrl-Z ends the input for
/// good. Splits the whole line (a 0 byte in it included) into field_table()
/// with the current separator.
/// Returns 0 when a line was read, -1 at the end of the input, on a read
/// error before any character, or when size is below 2.
int read_line(char* buffer, std::size_t size, std::FILE* file);

/// Splits `text` at the matches of the compiled `separator` into `table`:
/// slot 0 gets the whole text, slots 1.. the fields, and returns their count.
/// Separators at the ends give no empty fields; a separator match of length 0
/// separates nothing. Fields beyond kMaxFields are dropped; when memory runs
/// out the fields stored so far are kept and counted. Leaves match_start()
/// and match_length() as they were.
int split_fields(std::string_view text, FieldTable& table,
                 const char* separator);

/// The field table filled by read_line().
const FieldTable& field_table();

/// Number of fields of the last line read_line() split.
int field_count();

/// Characters in the last line read_line() returned, which may hold a 0
/// byte (a damaged file): the terminator alone would hide the rest of it.
std::size_t line_length();

}  // namespace vexlor

#endif  // VEXLOR_MATCHER_MATCHER_H_
