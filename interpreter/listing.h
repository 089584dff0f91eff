// The driver of a listing: starts the run's sink, runs the walk over the
// binary file, keeps the bytes an output shows (its window), and closes the
// listing, in the order every entry point needs. Each entry point (vexlfi,
// the in-memory listing of the tests and fuzz targets) goes through these
// steps; what differs between outputs comes from the table of outputs.
#ifndef VEXLOR_INTERPRETER_LISTING_H_
#define VEXLOR_INTERPRETER_LISTING_H_

#include <string>
#include <vector>

#include "interpreter/run.h"

namespace vexlor {

/// The binary file's name as given: the run's, and the one the sink shows
/// even when the listing ends before it starts.
void NameBinary(RunState& run, const char* name);

/// Once the binary input is open, before the parameters: the output's
/// range without L and the most L may be (its row's lDefaultLength and
/// lMaxLength).
void PrepareRun(RunState& run);

/// Starts the run's sink with what the run knows of the file and the
/// parameters (after the rules have loaded); for an output that shows the
/// bytes, the window from the start offset's row of 16 to its row's slack
/// past the range, kept from here on as the walk reads a pipe.
void StartSink(RunState& run);

/// The listing after start-up: the parameters `words` (L, S, W) checked in
/// order, the binary file (already in run.binary) measured and its range
/// set, the compiled rules read from `rules`, then the walk, again and again
/// from rule 0, until the listing ends. run.end says how it ended.
void RunListing(RunState& run, const char* const* words, int nWords,
                Input& rules);

/// The last steps of every run, in the order the listing needs: the pending
/// listing written out, then the error (if any) to standard error or into
/// `error`, then the sink's end (the text listing's last line break) written
/// out. A listing that cannot be written out becomes the error "Cannot write
/// the listing". With nothing to list, only an output whose row says
/// bPageWhenNothing writes its end. Returns the exit code: 0, or 3 after an
/// error.
int CloseListing(RunState& run, std::string* error);

/// A whole listing made in memory, as the program would make it.
struct MemoryListing {
  std::string listing;  // what the program writes to standard output
  std::string error;    // what it writes to standard error after its banner
  EndStatus end;
  int exit_code;
};

/// Lists `bytes`, named `name`, by the compiled rule file `rules` with the
/// parameters `words` (such as "S4", "W10") into the output `kind`, a JSON
/// listing in `schema` (schema 2 with runs as records when `run_records`).
MemoryListing ListInMemory(const std::string& rules, const std::string& bytes,
                           const std::vector<std::string>& words = {},
                           SinkKind kind = SINK_TEXT,
                           const char* name = "data.bin", int schema = 1,
                           bool run_records = false);

/// The same, with the binary file read from the open descriptor `fd` (a
/// file, or a pipe read to its end) as vexlfi reads the file it opens.
MemoryListing ListDescriptor(const std::string& rules, int fd,
                             const std::vector<std::string>& words = {},
                             SinkKind kind = SINK_TEXT,
                             const char* name = "data.bin", int schema = 1);

}  // namespace vexlor

#endif  // VEXLOR_INTERPRETER_LISTING_H_
