// The PATH update of AUTOEXEC.BAT, as a text-to-text core and the step
// that puts the result in place.
#ifndef VEXLOR_INSTALLER_AUTOEXEC_H_
#define VEXLOR_INSTALLER_AUTOEXEC_H_

#include <cstdio>

/// Copies the lines of `in` (nullptr: no AUTOEXEC.BAT) to `out` as DOS text
/// lines, with target_drive + ":\VEXLOR" added to every line that sets the
/// path, and a PATH line at the end when none did. Needs init_matcher().
/// Returns false on a write error.
bool rewrite_autoexec(FILE* in, FILE* out, const char target_drive[2]);

#endif  // VEXLOR_INSTALLER_AUTOEXEC_H_
