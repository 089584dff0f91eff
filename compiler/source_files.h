// Rule sources read from files as vexl4gl reads them: named files in order
// as one source, or standard input; each line handed to the core as it
// streams, so that no line longer than the core takes is ever held whole.
#ifndef VEXLOR_COMPILER_SOURCE_FILES_H_
#define VEXLOR_COMPILER_SOURCE_FILES_H_

#include "compiler/state.h"

namespace vexlor::compiler {

/// Feeds the files `names[0..count)` in order into `c` (none: standard
/// input, under the name the run already has), up to the first error. A
/// file that cannot be opened gets a warning on standard error and is
/// passed over; until some file is read, errors name the last file tried.
/// A read error is written to standard error and ends the run: the status
/// is then kErrorStatus while c.Abend stays false. Returns 0 or
/// kErrorStatus.
int ReadSources(Compilation& c, const char* const* names, int count);

}  // namespace vexlor::compiler

#endif  // VEXLOR_COMPILER_SOURCE_FILES_H_
