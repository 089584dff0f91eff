// One run of the interpreter: everything a listing needs, in one structure
// with one lifetime, passed explicitly. The walk and the values work on it;
// the listing sees only the entries handed to its sink. Every end of the
// listing, and every error, comes back from RunListing as the run's end
// status; only an entry point writes the last line break, flushes and exits.
#ifndef VEXLOR_INTERPRETER_RUN_H_
#define VEXLOR_INTERPRETER_RUN_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "interpreter/binary_file.h"
#include "interpreter/rules.h"
#include "interpreter/sink.h"

namespace vexlor {

/// Longest message an end status holds (a longer one is cut).
constexpr int kMessageMax = 256;

/// How the listing ended.
enum EndKind : uint8_t {
  END_NONE,     // still running
  END_NOTHING,  // nothing to list (empty file, start beyond it): no output
  END_EOF,      // a field would start exactly at the end of the file
  END_RANGE,    // a field took the offset past the requested range
  END_EXIT,     // an EXIT rule
  END_ERROR,    // an error; sMessage says which
};

struct EndStatus {
  EndKind kind;
  uint32_t lOffset;             // the current offset when it ended
  int iSysError;                // errno behind an error, 0 when none
  char sMessage[kMessageMax];   // an error's message, without the prefix
  char sNote[2 * kMessageMax];  // a note standard error gets after it
                                // (one line, without its line end); "" none
};

/// Longest piece of an ASCIIZ field handed to the sink as one entry; a
/// longer text goes on in further pieces. A piece, escaped, fits an output
/// buffer beside its keys.
constexpr uint32_t kRunPiece = 2048;

/// Bytes of a HEX rule on one line of a listing.
constexpr int kHexPerLine = 16;

/// A line of a HEX rule being gathered by the walk: up to 16 listed bytes
/// of one rule visit, handed to the sink as one entry when it is full, when
/// the visit ends, or when the listing ends inside it.
struct HexLine {
  Entry first;  // the entry of the line's first byte (offset, instance)
  unsigned char saBytes[kHexPerLine];
  int nBytes;
  bool bAllZero;  // every byte is zero under (OMIT0): the line is hidden
};

/// The command line's parameters and what start-up derives from them.
struct RunParams {
  const char* sBinaryName;  // the binary file name as given
  uint32_t lStart;          // fields ending at or before it are not listed
  uint32_t lLength;         // bytes to list from lStart
  uint32_t lMaxLength;      // the most lLength may be (the HTML view's page)
  uint32_t lEnd;            // the listing ends after the field passing it
  uint32_t lWidth;          // text characters per listing line
  uint64_t lSize;           // the file's size as measured at the start
  int wHostOrder;           // 0: this machine is LSB first, 1: MSB first
};

struct RunState {
  RunParams params;
  RuleTable rules;
  Entry aEntry[kMaxRules];  // each rule's entry, as far as it is fixed
  Input binary;
  Sink sink;
  // The walk.
  uint32_t lOffset;    // current offset in the binary file
  uint16_t wLastRule;  // the rule visited last
  uint16_t wMatched;   // the data rule started last; kNoRule: none since the
                       // last step back
  uint16_t wDepth;     // member walks in progress
  int iSysError;       // errno of the failed system call reported next
  bool bRuleSource;    // the rule input was a rule source, not compiled rules
  EndStatus end;
  HexLine hex;         // the HEX line being gathered
  unsigned char saPiece[kRunPiece + 1];  // the ASCIIZ piece being read
};

/// Default parameters, an empty walk state, no end yet. The sink's output
/// goes to `fd`, or into `capture` when that is set.
void InitRun(RunState& run, SinkKind kind, int fd, std::string* capture);

/// Ends the run with an error: formats the message (cut at kMessageMax) with
/// the current offset and the pending system error. Returns false, so that
/// callers can `return Fail(...)`.
bool Fail(RunState& run, const char* fmt, ...)
    __attribute__((format(printf, 2, 3)));

/// Ends the run without error (END_EOF, END_RANGE, END_EXIT, END_NOTHING).
/// Returns false, like Fail.
bool EndWith(RunState& run, EndKind kind);

/// Ends the run at the end of the file (END_EOF). Returns false, like Fail.
bool EndAtEof(RunState& run);

/// While the walk unwinds from the end of the file: rule `wIndex` was
/// running instance `lInstance` of `lCount`. The outermost rule that had
/// completed some but not all of a limited count is the one noted, in
/// end.sNote.
void NoteCutShort(RunState& run, uint16_t wIndex, uint32_t lInstance,
                  uint32_t lCount);



/// The error as standard error shows it:
/// "\nERROR(offset 0x<offset>): <message>[: <system text>]\n".
void FormatError(const EndStatus& end, char* out, size_t size);

/// Starts the run's sink with what the run knows of the file and the
/// parameters (after the rules have loaded).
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
/// the listing". With nothing to list, only the HTML view writes its page.
/// Returns the exit code: 0, or 3 after an error.
int CloseListing(RunState& run, std::string* error);

/// A whole listing made in memory, as the program would make it.
struct MemoryListing {
  std::string listing;  // what the program writes to standard output
  std::string error;    // what it writes to standard error after its banner
  EndStatus end;
  int exit_code;
};

/// Lists `bytes`, named `name`, by the compiled rule file `rules` with the
/// parameters `words` (such as "S4", "W10") into the sink `kind`.
MemoryListing ListInMemory(const std::string& rules, const std::string& bytes,
                           const std::vector<std::string>& words = {},
                           SinkKind kind = SINK_TEXT,
                           const char* name = "data.bin");

}  // namespace vexlor

#endif  // VEXLOR_INTERPRETER_RUN_H_
