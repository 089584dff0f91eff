// What the field splitter needs of the matcher beyond the public interface.
#ifndef VEXLOR_MATCHER_MATCH_INTERNAL_H_
#define VEXLOR_MATCHER_MATCH_INTERNAL_H_

#include <cstddef>
#include <optional>
#include <string_view>

namespace vexlor {

/// search_pattern() that tries the start positions from `from` on; attempts
/// are still counted from the start of `text`, so "^" holds only at 0.
std::optional<std::size_t> search_from(std::string_view text, std::size_t from,
                                       const char* compiled);

/// The results of a search, as saved by a caller that must not disturb them.
struct MatchResults {
  std::size_t start;
  std::size_t length;
  bool limit_reached;
};
MatchResults save_match_results();
void restore_match_results(const MatchResults& saved);

}  // namespace vexlor

#endif  // VEXLOR_MATCHER_MATCH_INTERNAL_H_
