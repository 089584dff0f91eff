// vexlor --diff: two files listed by the same rules, side by side (two
// listings in children of their own, JSON schema 2, read line by line), their
// entries aligned by path and pass, and only the differences written.
#ifndef VEXLOR_FRONTEND_DIFF_H_
#define VEXLOR_FRONTEND_DIFF_H_

#include <string>

#include "interpreter/list_file.h"

namespace vexlor::frontend {

/// Writes the differences between the listings of `a` and `b` by `rules`
/// to standard output: unified-diff style with `context` unchanged values
/// around each, or one JSON object per difference when `json`. `request`
/// gives the parameters and strictness. Returns 0 when the listings are the
/// same, 1 when they differ, 2 after any trouble (an error, or a note under
/// --strict, in either walk).
int DiffFiles(const std::string& rules, const FileRequest& request, const char* a,
              const char* b, bool json, int context);

}  // namespace vexlor::frontend

#endif  // VEXLOR_FRONTEND_DIFF_H_
