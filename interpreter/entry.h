// What the walk hands a listing sink: one entry per block instance or field
// instance, what a sink learns once at its start, and how the listing ended.
// See sink.h for the steps.
#ifndef VEXLOR_INTERPRETER_ENTRY_H_
#define VEXLOR_INTERPRETER_ENTRY_H_

#include <cstdint>
#include <cstring>

namespace vexlor {

/// Longest piece of an ASCIIZ field handed to the sink as one entry; a
/// longer text goes on in further pieces. A piece, escaped, fits an output
/// buffer beside its keys.
constexpr uint32_t kRunPiece = 2048;

/// Bytes of a HEX rule on one line of a listing.
constexpr int kHexPerLine = 16;

/// Whether and why an entry is listed, decided by the walk in this order of
/// precedence.
enum Shown : uint8_t {
  SHOW_ZERO,          // (OMIT0) and all its bytes are zero: not listed, the
                      // next listed line is preceded by its offset
  SHOW_OMIT,          // (OMIT): not listed, an offset line marks the gap
  SHOW_BEFORE_START,  // ends at or before the start offset: not listed
  SHOW_LISTED,
};

/// One instance of a block (ListBlock, EndBlock) or of a data rule
/// (ListField).
struct Entry {
  const char* sLabel;  // the rule's label; ".." for an unnamed block
  const unsigned char* pValue;  // ListField: the value's lSize bytes in the
                                // machine's byte order (up to 8 for numbers;
                                // a run of raw bytes for variable-length
                                // types). Valid during the step only.
  uint32_t lOffset;    // the first byte
  uint32_t lSize;      // bytes read (ListField); 0 for a block
  uint32_t lInstance;  // 0-based instance number within this rule visit
  uint16_t wRule;      // rule index
  uint16_t wType;      // RuleTypeCode
  uint16_t wIndent;    // nesting level of the entry's line
  Shown wShown;        // blocks: SHOW_LISTED for a labelled block that is
                       // not (OMIT), else SHOW_OMIT (an unnamed one too)
  uint8_t bNumbered;   // the label carries the instance number: the rule's
                       // instance count, as it stands now, is above 1
  uint8_t bCountByRef; // the instance count is a rule reference (a text
                       // listing writes such a line before the start offset
                       // too, and discards it, so that its buffer is written
                       // out where it always was)
  uint8_t bLabelFailed;  // evaluating the instance count for the label
                         // failed; the walk ends with that error after this
                         // step. A text listing writes the line's start up
                         // to the label column.
  uint8_t bRepeats;    // the rule can repeat within its block: its count is
                       // a reference or a number other than 1, or it has a
                       // WHILE (so bNumbered implies it)
  // The newer types only, set by the walk for their rules (and sName for a
  // rule with NAMES); every other entry keeps them as PlanEntries made them.
  uint8_t bBit;        // BITS: the first bit's place in its byte, 0 to 7,
                       // in the order the bits are taken
  uint8_t bBits;       // BITS: the bits
  uint8_t bNoNumber;   // OCTAL, DECIMAL: the text holds no number
  uint8_t bNames;      // the rule has NAMES (constant for the rule)
  uint8_t bContinues;  // UTF8, UTF16LE, UTF16BE: this piece goes on from
                       // the one before it, of the same field
  uint8_t bTerminated; // ... and it ends with the zero character that ends
                       // a text of -1 bytes (not shown)
  const char* sName;   // the value's name (NAMES); null when it has none
  const unsigned char* pText;  // OCTAL, DECIMAL: the field's lSize bytes
                               // (pValue holds the number)
};

/// A number entry's value bytes as T, in the machine's byte order as the
/// walk left them.
template <class T>
inline T ValueAs(const Entry& e) {
  T x;
  memcpy(&x, e.pValue, sizeof x);
  return x;
}

/// The bytes of the binary file from lFrom on that an output asked the
/// driver to keep (OutputRow::bWindow), complete by the time Finish comes:
/// at hand in p (bytes in memory, a pipe's kept as the walk read them), or
/// read again in pieces through Read (a file, which a page of many MiB
/// should not hold in memory).
struct ByteWindow {
  uint32_t lFrom;
  uint64_t lTo;            // one past the last byte it may hold (set before
                           // Start)
  uint32_t n;              // bytes it holds from lFrom
  bool bMore;              // the input goes on past lFrom + n
  const unsigned char* p;  // the n bytes, or null: read them through Read
  /// Up to `size` bytes from offset `lAt` into `dst`; fewer where the file
  /// has shrunk since, 0 at its end.
  long (*Read)(void* pSource, uint64_t lAt, unsigned char* dst, size_t size);
  void* pSource;
};

/// A run of listed values of one rule (ListRun): value i is the entry
/// `first` with its offset lStep * i bytes on and (unless bVisits) its
/// instance i on, and
/// its lStep bytes at pValues + lStep * i in the machine's byte order.
/// A run of BITS values (bBits) is laid out bit by bit instead: value i
/// starts first.bBit + bBits * i bits after the first byte of `first`,
/// which gives its offset, bBit and size (BitBytes); lStep is 8.
struct ValueRun {
  Entry first;
  const unsigned char* pValues;
  uint32_t lValues;  // how many
  uint32_t lStep;    // bytes per value
  bool bVisits;      // each value is a rule visit of its own (the one member
                     // of an unnamed block's instance): BeginRule before it,
                     // EndRule after it
  uint8_t bBits;     // BITS: the bits of each value; 0 for other types
};

/// What every sink learns once, at Start.
struct ListingInfo {
  const char* sBinaryName;  // the binary file name as given
  int wFileOrder;           // ORDER_LSB or ORDER_MSB
  uint64_t lFileSize;       // bytes, as measured at the start
  bool bSizeKnown;          // false for a pipe or a device without size
  uint32_t lStart;          // S
  uint32_t lLength;         // L: bytes to list from S (0xFFFFFFFF: all)
  uint32_t lWidth;          // W: text characters per line
  const ByteWindow* pWindow;  // the bytes kept for the output, complete at
                              // Finish (during the walk, p or Read give
                              // the bytes the walk has read, n is 0); null
                              // when its row asks for none
  int iSchema;              // the JSON listing's schema (1 or 2)
  const uint32_t* pPass;    // the pass over the rules that the entries of a
                            // step belong to (0 first; each start again at
                            // rule 0 is the next), read during the step
  uint16_t wRules;          // rules in the table (a sink's per-rule state
                            // needs no more)
  bool bNewer;              // a version-1 file: entries may be of the newer
                            // types, have names, or come in another order
  bool bRunRecords;         // the JSON listing of schema 2 writes runs of
                            // values as records (run_records.h)
};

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

/// Most notes a listing keeps; later ones are not kept.
constexpr int kMaxNotes = 16;

/// Longest note (one line, without its line end).
constexpr int kNoteMax = 2 * kMessageMax;

struct EndStatus {
  EndKind kind;
  uint32_t lOffset;             // the current offset when it ended
  int iSysError;                // errno behind an error, 0 when none
  char sMessage[kMessageMax];   // an error's message, without the prefix
  // The notes standard error gets after the listing (and after the error,
  // if any), in order: where the listing may be out of step with the file.
  int nNotes;
  char saNote[kMaxNotes][kNoteMax];
};

}  // namespace vexlor

#endif  // VEXLOR_INTERPRETER_ENTRY_H_
