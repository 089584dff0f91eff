// Cutting a list held in one text (a command line, a DOS path, PATH,
// DOSDRIVES) into its pieces.
#ifndef VEXLOR_DOS_SPLIT_H_
#define VEXLOR_DOS_SPLIT_H_

#include <string>
#include <vector>

namespace vexlor::dos {

/// The pieces of `text` between the characters of `separators`, in order.
/// Empty pieces are dropped: a run of separators separates once, and an
/// empty PATH or DOSDRIVES entry names nothing.
std::vector<std::string> split_pieces(const char* text, const char* separators);

}  // namespace vexlor::dos

#endif  // VEXLOR_DOS_SPLIT_H_
