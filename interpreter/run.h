// One run of the interpreter: everything a listing needs, in one structure
// with one lifetime, passed explicitly, and how the run ends. The walk and
// the values work on it; the driver (listing.h) starts, runs and closes it;
// a sink sees only the entries handed to it (entry.h) and never this file.
// Every end of the listing, and every error, comes back from RunListing as
// the run's end status; only an entry point writes the last line break,
// flushes and exits.
#ifndef VEXLOR_INTERPRETER_RUN_H_
#define VEXLOR_INTERPRETER_RUN_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "interpreter/binary_file.h"
#include "interpreter/entry.h"
#include "interpreter/rules.h"
#include "interpreter/output_steps.h"
#include "interpreter/computed.h"
#include "interpreter/visits.h"

namespace vexlor {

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
  bool bLengthGiven;        // L was on the command line (else lLength is the
                            // output's default)
  uint32_t lMaxLength;      // the most lLength may be (the HTML view's page)
  uint32_t lEnd;            // the listing ends after the field passing it
  uint32_t lWidth;          // text characters per listing line
  uint64_t lSize;           // the file's size as measured at the start
  int wHostOrder;           // 0: this machine is LSB first, 1: MSB first
};

/// Values of a run handed to the sink at once, at most.
constexpr uint32_t kRunValues = 256;

struct RunState {
  RunParams params;
  RuleTable rules;
  Entry aEntry[kRuleTable];  // each rule's entry, as far as it is fixed
  Input binary;
  Sink sink;
  ByteWindow window;     // the bytes kept for the output, when its row asks
  unsigned char* pWindowBytes;  // the window's own copy (a pipe, a file)
  // The walk.
  uint32_t lOffset;    // current offset in the binary file
  uint16_t wLastRule;  // the rule visited last
  uint16_t wMatched;   // the data rule started last; kNoRule: none since the
                       // last step back
  uint16_t wDepth;     // member walks in progress
  int iSysError;       // errno of the failed system call reported next
  bool bRuleSource;    // the rule input was a rule source, not compiled rules
  bool bStarted;       // the sink has started
  bool bValueRuns;     // the output's row takes runs of values (ListRun)
  EndStatus end;
  HexLine hex;         // the HEX line being gathered
  unsigned char saPiece[kRunPiece + 1];  // the ASCIIZ piece being read
  unsigned char saRun[kRunValues * 8];   // a run's values, in machine order
  // Bit fields: the last byte read for BITS, while bits of it are left.
  // They are taken while the offset stays where they left it (lBitsAt);
  // nBitsUsed 0: none left.
  uint32_t lBitsAt;
  uint8_t nBitsUsed;
  uint8_t bBitByte;
  // AT: visits in progress; whether the input was found to be one that can
  // be read again; the offsets each AT rule visited.
  uint16_t wVisits;
  bool bSeekable;
  bool bSeekChecked;
  VisitTable visits;
  // Expressions: .INDEX, LET signs, COUNT and SIZEOF, LABEL[i] logs.
  ComputeState compute;
};

/// Default parameters, an empty walk state, no end yet; the sink writes by
/// row `kind` of the table of outputs, to `fd`, or into `capture` when that
/// is set.
void InitRun(RunState& run, SinkKind kind, int fd, std::string* capture);

/// The error for an output that stopped (Output::iError set): its refusal,
/// or "Cannot write the listing" with the failed write's errno. Returns
/// false.
bool FailOutput(RunState& run);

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

}  // namespace vexlor

#endif  // VEXLOR_INTERPRETER_RUN_H_
