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
  int iSchema;              // the JSON listing's schema (1 or 2)
  bool bRunRecords;         // schema 2 writes runs of values as records
                            // (run_records.h), for the diff's children
};

/// What the walk notes while it runs, for the notes at the end.
struct WalkNotes {
  // Instances of each block that read past its size, and where the first
  // of them began; the blocks in the order of their first such instance.
  uint32_t laOverrun[kMaxRules];
  uint32_t laOverrunAt[kMaxRules];
  uint16_t waOverrunOrder[kMaxNotes];
  int nOverrunRules;
  // The note on where the end of the file came, chosen as the walk unwinds
  // from it (see NoteCutShort); iCutKind 0: none yet.
  int iCutKind;
  char sCut[kNoteMax];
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
  uint32_t lPass;      // the pass over the rules under way (0 first; each
                       // visit of rule 0 at the top level starts one)
  WalkNotes notes;
  uint32_t lPassStart; // the offset where it began (apart from lPass, so
                       // that the two stores stay plain ones)
  EndStatus end;
  HexLine hex;         // the HEX line being gathered
  unsigned char saPiece[kRunPiece + 1];  // the ASCIIZ piece being read
  unsigned char saRun[kRunValues * 8];   // a run's values, in machine order
  // A run of one-bit values: only the lowest byte of each 8 is ever
  // written, the others stay zero (InitRun).
  unsigned char saFlags[kRunValues * 8];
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

/// Adds a note (one line, cut at kNoteMax) to how the run ends; past
/// kMaxNotes notes, none is kept.
[[gnu::cold]] void AddNote(EndStatus& end, const char* fmt, ...)
    __attribute__((format(printf, 2, 3)));

/// While the walk unwinds from the end of the file: rule `wIndex` was
/// running instance `lInstance` of `lCount`. One note says where the file
/// ended, the first that applies of: the outermost rule that had completed
/// some but not all of a limited count ("ends after"); once the pass has
/// read a byte, the outermost rule of a limited count other than the
/// number 1 that was in its first instance ("ends inside the first of"),
/// then the outermost block with a size that was under way (NoteCutInside).
[[gnu::cold]] void NoteCutShort(RunState& run, uint16_t wIndex, uint32_t lInstance,
                  uint32_t lCount);

/// While the walk unwinds from the end of the file: the block instance `e`
/// of `lSize` bytes was under way.
[[gnu::cold]] void NoteCutInside(RunState& run, const Entry& e, uint32_t lSize);

/// The block instance `e` of `lSize` bytes has read `lPast` bytes past its
/// size: the first such instance of each block gets a note at once, the
/// others are counted for a note at the end.
[[gnu::cold]] void NoteOverrun(RunState& run, const Entry& e, uint32_t lSize, uint32_t lPast);

/// After the walk: the note on where the end of the file came, then for
/// each block that read past its size more than once, the count of the
/// instances after the first.
[[gnu::cold]] void FinishNotes(RunState& run);

/// The error as standard error shows it:
/// "\nERROR(offset 0x<offset>): <message>[: <system text>]\n".
void FormatError(const EndStatus& end, char* out, size_t size);

}  // namespace vexlor

#endif  // VEXLOR_INTERPRETER_RUN_H_
