/*
 * Cuts a text in one pass, copying out each run between separators as its own string.
 */
#include "dos/split.h"

#include <cstring>

namespace vexlor::dos {

std::vector<std::string> split_pieces(const char* text, const char* separators) {
  std::vector<std::string> pieces;
  while (*text) {
    size_t n = strcspn(text, separators);
    if (n > 0) pieces.emplace_back(text, n);
    text += n;
    // The last piece ends at the terminator, which must not be stepped over.
    if (*text) ++text;
  }
  return pieces;
}

}  // namespace vexlor::dos
