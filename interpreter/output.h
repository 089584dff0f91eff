// The listing's output buffer: 16,384 bytes in front of standard output (or
// of a string, for a listing made in memory), with the three operations the
// listing needs besides appending: write out, discard, and retract the last
// pending byte. An append that does not fit writes the buffer out first, as
// a block-buffered stream does. Where the buffer is written out decides how
// much room is left later, and the text listing breaks quoted text by that
// room, so every append matches one write of the listing's layout (one
// label column, one number, one blank of padding).
#ifndef VEXLOR_INTERPRETER_OUTPUT_H_
#define VEXLOR_INTERPRETER_OUTPUT_H_

#include <cstddef>
#include <csignal>
#include <cstdint>
#include <string>

namespace vexlor {

constexpr size_t kOutputBufferSize = 16384;

/// Output::iError of a listing the output itself cannot go on with (not a
/// failed write: what is pending still goes out before the error).
constexpr int kOutputRefused = -1;

struct Output {
  char saBuf[kOutputBufferSize];
  // The interrupt handler empties it too, but never returns to the code it
  // interrupted, so the count needs no volatile (which would cost every
  // append a load and a store).
  size_t nPending;
  int fd;                 // where the buffer goes out
  std::string* pCapture;  // or, when set, appended here
  int iError;             // errno of the first failed write; 0 none;
                          // kOutputRefused: the output cannot go on
  const char* sRefusal;   // why, for kOutputRefused
  char cLast;             // the last byte written out ('\n' before any)
  // Script-data mode: every '<' goes out as \u003C, so that JSON text can
  // stand inside an HTML script block ("</script" and "<!--" cannot
  // occur). JSON has '<' only inside strings, where both mean the same.
  bool bScriptData;
  // A listing whose lines must reach the output whole (JSON Lines): an
  // interrupt that comes while the buffer is being written out sets
  // iStopSignal and returns; the write goes on to the end of the line under
  // way, then raises that signal again, so that the output ends after a
  // complete line.
  bool bWholeLines;
  volatile sig_atomic_t bWriting;     // the buffer is being written out
  volatile sig_atomic_t iStopSignal;  // the interrupt that came meanwhile
};

/// An empty buffer writing to `fd`, or to `capture` when that is set.
void InitOutput(Output& out, int fd, std::string* capture);

/// Room for at least `n` bytes (n <= kOutputBufferSize), writing the buffer
/// out first when they do not fit. Fill it, then OutCommit what was written.
inline char* OutSpace(Output& out, size_t n);
inline void OutCommit(Output& out, size_t n) { out.nPending += n; }

void OutBytes(Output& out, const char* bytes, size_t n);
void OutText(Output& out, const char* text);
inline void OutChar(Output& out, char c);
/// `n` appends of one blank each: the buffer is filled to its end first.
void OutBlanks(Output& out, size_t n);
/// "%d" with at least `digits` digits ("%.04d", "%.06ld").
void OutDecimal(Output& out, int32_t value, int digits);
/// `prefix`, then upper-case hexadecimal zero-filled to `digits` digits
/// ("0x%08lX"), as one append.
void OutHex(Output& out, const char* prefix, uint32_t value, int digits);

inline size_t OutPending(const Output& out) { return out.nPending; }
inline size_t OutRoom(const Output& out) {
  return kOutputBufferSize - out.nPending;
}
/// Ends the listing at the next check of the walk, with `why` (a literal)
/// as its error; later entries must not be written. The first refusal or
/// failed write is the one kept.
inline void RefuseOutput(Output& out, const char* why) {
  if (out.iError != 0) return;
  out.iError = kOutputRefused;
  out.sRefusal = why;
}

/// Passes the pending bytes on and empties the buffer. A failed write is
/// kept in iError; later writes are dropped.
void FlushOutput(Output& out);
/// Empties the buffer without writing; safe inside a signal handler.
inline void DiscardOutput(Output& out) { out.nPending = 0; }
/// Removes the last pending byte; does nothing when none is pending.
inline void RetractOutput(Output& out) {
  if (out.nPending > 0) --out.nPending;
}

inline char* OutSpace(Output& out, size_t n) {
  if (kOutputBufferSize - out.nPending < n) FlushOutput(out);
  return out.saBuf + out.nPending;
}

inline void OutChar(Output& out, char c) {
  *OutSpace(out, 1) = c;
  OutCommit(out, 1);
}

}  // namespace vexlor

#endif  // VEXLOR_INTERPRETER_OUTPUT_H_
