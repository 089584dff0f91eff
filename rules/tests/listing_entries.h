// A listing read back as labelled values, and the check that an
// independent reader's values appear in it, in order.
#ifndef VEXLOR_RULES_TESTS_LISTING_ENTRIES_H_
#define VEXLOR_RULES_TESTS_LISTING_ENTRIES_H_

#include <string>
#include <vector>

namespace vexlor::test {

/// One label of a path: the name and the instance number the listing
/// shows, -1 when it shows none (or, in an expected path, when any will do).
struct PathPart {
  std::string name;
  long instance = -1;
};

/// One value: the labels of the enclosing RECORDs and the field's own.
struct Entry {
  std::vector<PathPart> path;
  std::string value;  // as listed; text runs of one field joined
  int line = 0;       // 1-based line of the listing
};

/// The values of a JSON listing (vexlfi --json): numbers in decimal, texts
/// quoted as the readers print them, a dump line as the offset it starts
/// at; a RECORD whose members are all text also as their joined text.
std::vector<Entry> ReadListing(const std::string& listing);

/// Expected values as the readers print them: PATH<TAB>VALUE lines.
std::vector<Entry> ReadExpected(const std::string& text);

/// Empty when every expected entry matches a listing entry after the
/// previous match; else what was not found and where the search stood.
std::string FindInOrder(const std::vector<Entry>& listing,
                        const std::vector<Entry>& expected);

}  // namespace vexlor::test

#endif  // VEXLOR_RULES_TESTS_LISTING_ENTRIES_H_
