// The coverage report over one or many files: each file's tally (the lines
// WriteCoverLines wrote) is read back as it comes, its row written at once,
// and the rules' sums kept; the end writes the rules' rows, the rules that
// never matched and the totals. As an aligned table, or as JSON Lines (one
// object per file, per rule and one total, each with a "kind" key), or as
// a page built on the HTML view that holds those lines, each file's with
// its strip ("bar"), and draws them (html/coverage.js). Memory grows with
// the rules, not with the files: the page too is written as the run goes.
#ifndef VEXLOR_INTERPRETER_COVERAGE_REPORT_H_
#define VEXLOR_INTERPRETER_COVERAGE_REPORT_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "interpreter/coverage.h"

namespace vexlor {

struct CoverRuleSum {
  std::string label;
  unsigned kind;
  uint64_t files;      // files it matched in
  uint64_t instances;
  uint64_t bytes;
};

struct CoverReport {
  FILE* out;
  bool json;
  bool html;  // the page (its lines are the JSON Lines with the strips)
  uint64_t files;
  uint64_t size;
  uint64_t classes[kCoverClasses];
  uint64_t ended[6];   // files by end kind (EndKind)
  std::vector<CoverRuleSum> rules;
};

/// Starts a report to `out`; the table's heading comes first.
void CoverReportBegin(CoverReport& r, FILE* out, bool json);

/// Starts the page to `out`, titled `title` (as text).
void CoverReportBeginPage(CoverReport& r, FILE* out, const char* title);

/// One file's tally lines (`lines`, as WriteCoverLines wrote them) for the
/// file `name`. False when they are not such lines (the listing's process
/// ended before it wrote them): the file is then left out.
bool CoverReportFile(CoverReport& r, const char* name, const std::string& lines);

/// The rules' rows, the rules that never matched, and the totals (and the
/// rest of the page).
void CoverReportEnd(CoverReport& r);

}  // namespace vexlor

#endif  // VEXLOR_INTERPRETER_COVERAGE_REPORT_H_
