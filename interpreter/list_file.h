// One binary file listed as vexlfi lists it, from the point where its
// command line has been read: the interrupt handler, the sink, the binary
// file opened, the walk, the close. vexlfi's main calls it once; vexlor
// calls it in a process of its own for each file it lists.
#ifndef VEXLOR_INTERPRETER_LIST_FILE_H_
#define VEXLOR_INTERPRETER_LIST_FILE_H_

#include <cstdio>

#include "interpreter/binary_file.h"
#include "interpreter/outputs.h"

namespace vexlor {

struct RunState;

/// Exit code of a listing that ended normally but with a note, under
/// --strict.
constexpr int kExitNoted = 4;

/// What a listing of one file takes from a command line.
struct FileRequest {
  SinkKind kind = SINK_TEXT;
  int schema = 1;               // the JSON listing's schema
  bool strict = false;          // a note makes the exit code kExitNoted
  const char* name = "";        // the binary file as given
  bool from_stdin = false;      // list standard input, shown as `name`
  const char* const* words = nullptr;  // the parameters (L, S, W)
  int nWords = 0;
  bool coverage = false;  // the listing is dropped; a coverage report of
                         // the file goes to standard output
  bool cover_lines = false;  // with coverage: the tally's lines
                             // (WriteCoverLines) in place of the report
  FILE* lines = nullptr;     // where the tally's lines go; null: standard
                             // output
  bool run_records = false;  // JSON schema 2 with runs of values as
                             // records (run_records.h): the diff's stream
};

/// The run every listing of this process uses (one at a time), and the
/// interrupt handler that drops its pending listing; installs the handler
/// on the first call.
RunState& ProcessRun();

/// Resets ProcessRun() for `request`'s output, writing to standard output.
void PrepareProcessRun(const FileRequest& request);

/// Lists `request`'s file by the compiled rules read from `rules` (after
/// PrepareProcessRun), writes the listing to standard output and every
/// message to standard error. Returns the exit code: 0, 3 after an error,
/// kExitNoted after a note under `strict`.
int ListFile(const FileRequest& request, Input& rules);

}  // namespace vexlor

#endif  // VEXLOR_INTERPRETER_LIST_FILE_H_
