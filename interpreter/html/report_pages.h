// The pages built on the HTML view for reports over several listings: the
// coverage of many files and the differences of two. Each is the view's
// style and script with its own after them (coverage.*, diff.*), cut at its
// slots, which the report's writer fills (coverage_report.h, the front
// end's diff).
#ifndef VEXLOR_INTERPRETER_HTML_REPORT_PAGES_H_
#define VEXLOR_INTERPRETER_HTML_REPORT_PAGES_H_

#include <string_view>

namespace vexlor {

/// The coverage page around its slots: the title, the report's JSON Lines.
extern const std::string_view kCoveragePageParts[3];

/// The diff page around its slots: the title, the differences (JSON
/// Lines), then each file's model and bytes as the view's page holds them.
extern const std::string_view kDiffPageParts[7];

}  // namespace vexlor

#endif  // VEXLOR_INTERPRETER_HTML_REPORT_PAGES_H_
