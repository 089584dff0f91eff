#include "interpreter/run.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "interpreter/values.h"

namespace vexlor {
namespace {

int HostOrder() {
  uint16_t one = 1;
  unsigned char first;
  memcpy(&first, &one, 1);
  return first == 0 ? ORDER_MSB : ORDER_LSB;
}

}  // namespace

void InitRun(RunState& run, SinkKind kind, int fd, std::string* capture) {
  RunParams& p = run.params;
  p.sBinaryName = "";
  p.lStart = 0;
  p.lLength = 0xFFFFFFFFu;
  p.bLengthGiven = false;
  p.lMaxLength = 0xFFFFFFFFu;
  p.lEnd = 0xFFFFFFFFu;
  p.lWidth = 35;
  p.lSize = 0;
  p.wHostOrder = HostOrder();
  p.iSchema = 1;
  p.bRunRecords = false;
  run.rules.wRuleCount = 0;
  run.rules.wFileOrder = run.rules.wStartOrder = ORDER_LSB;
  run.rules.wVersion = kFormatVersion;
  run.rules.bOrderRules = false;
  run.rules.bPassState = false;
  run.rules.nExprs = run.rules.nTexts = run.rules.nNames = 0;
  run.nBitsUsed = 0;
  run.lBitsAt = 0;
  run.bBitByte = 0;
  run.wVisits = 0;
  run.bSeekable = run.bSeekChecked = false;
  ResetVisits(run.visits);
  run.compute.nLogs = 0;
  run.compute.lIndex = 0;
  run.compute.bPassAtEnd = false;
  InitInput(run.binary, -1);
  run.sink.iRow = kind;
  run.sink.pCover = nullptr;
  InitOutput(run.sink.out, fd, capture);
  SinkOpen(run.sink, "");
  run.window = ByteWindow{0, 0, 0, false, nullptr, nullptr, nullptr};
  run.pWindowBytes = nullptr;
  run.lOffset = 0;
  run.wLastRule = 0;
  run.wMatched = 0;
  run.wDepth = 0;
  run.hex.nBytes = 0;
  run.iSysError = 0;
  run.bRuleSource = false;
  run.bStarted = false;
  run.bValueRuns = kOutputs[kind].bValueRuns;
  run.lPass = 0xFFFFFFFFu;  // the first pass makes it 0
  run.lPassStart = 0;
  memset(run.saFlags, 0, sizeof run.saFlags);
  memset(run.notes.laOverrun, 0, sizeof run.notes.laOverrun);
  run.notes.nOverrunRules = 0;
  run.notes.iCutKind = 0;
  run.end.kind = END_NONE;
  run.end.lOffset = 0;
  run.end.iSysError = 0;
  run.end.sMessage[0] = '\0';
  run.end.nNotes = 0;
}

void AddNote(EndStatus& end, const char* fmt, ...) {
  if (end.nNotes >= kMaxNotes) return;
  va_list args;
  va_start(args, fmt);
  vsnprintf(end.saNote[end.nNotes++], kNoteMax, fmt, args);
  va_end(args);
}

bool FailOutput(RunState& run) {
  const Output& out = run.sink.out;
  if (out.iError == kOutputRefused) return Fail(run, "%s", out.sRefusal);
  run.iSysError = out.iError;
  return Fail(run, "Cannot write the listing");
}

bool Fail(RunState& run, const char* fmt, ...) {
  // vsnprintf cuts a message that carries a long user-given name at the
  // buffer's end instead of writing past it.
  va_list args;
  va_start(args, fmt);
  vsnprintf(run.end.sMessage, sizeof run.end.sMessage, fmt, args);
  va_end(args);
  run.end.kind = END_ERROR;
  run.end.lOffset = run.lOffset;
  run.end.iSysError = run.iSysError;
  return false;
}

bool EndWith(RunState& run, EndKind kind) {
  run.end.kind = kind;
  run.end.lOffset = run.lOffset;
  return false;
}

bool EndAtEof(RunState& run) { return EndWith(run, END_EOF); }

namespace {

// The kinds of note on where the end of the file came, each preferred to
// the ones before it.
enum CutKind {
  CUT_NONE,
  CUT_INSIDE_SIZED,  // inside a block with a size
  CUT_FIRST,         // inside the first instance of a counted rule
  CUT_AFTER,         // after some but not all instances of a counted rule
};

// Keeps a note of `kind` unless one of a preferred kind is kept already;
// the levels unwind from the inside out, so of one kind the outermost wins.
void NoteCut(RunState& run, CutKind kind, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));
void NoteCut(RunState& run, CutKind kind, const char* fmt, ...) {
  if (kind < run.notes.iCutKind) return;
  run.notes.iCutKind = kind;
  va_list args;
  va_start(args, fmt);
  vsnprintf(run.notes.sCut, sizeof run.notes.sCut, fmt, args);
  va_end(args);
}

// The end of the file came after the pass had read a byte: before that it
// is the ordinary end of a listing.
bool PassHasRead(const RunState& run) { return run.end.lOffset > run.lPassStart; }

bool IsNamed(const Entry& e) { return strcmp(e.sLabel, "..") != 0; }

}  // namespace

void NoteCutShort(RunState& run, uint16_t wIndex, uint32_t lInstance,
                  uint32_t lCount) {
  // Every pass meets the end of the file at the start of some rule; only a
  // rule that has done part of its count has been cut short.
  if (run.end.kind != END_EOF || lInstance >= lCount ||
      !CountIsLimited(run, wIndex, lCount))
    return;
  const Rule& rule = run.rules.raRule[wIndex];
  if (lInstance > 0) {
    NoteCut(run, CUT_AFTER, "Note: the file ends after %lu of %lu instances of %s",
            static_cast<unsigned long>(lInstance),
            static_cast<unsigned long>(lCount), rule.sLabel);
    return;
  }
  // A count of the number 1 is no count: a plain RECORD.
  bool bCounted = (rule.wFlags & FLAG_LEN_REF) || rule.lLen != 1;
  if (bCounted && PassHasRead(run))
    NoteCut(run, CUT_FIRST, "Note: the file ends inside the first of %lu instances of %s",
            static_cast<unsigned long>(lCount), rule.sLabel);
}

void NoteCutInside(RunState& run, const Entry& e, uint32_t lSize) {
  if (run.end.kind != END_EOF || !PassHasRead(run)) return;
  unsigned long lRead = run.end.lOffset - e.lOffset;
  if (IsNamed(e))
    NoteCut(run, CUT_INSIDE_SIZED, "Note: the file ends inside %s, %lu of its %lu bytes read",
            e.sLabel, lRead, static_cast<unsigned long>(lSize));
  else
    NoteCut(run, CUT_INSIDE_SIZED,
            "Note: the file ends inside the block at 0x%lX, %lu of its %lu bytes read",
            static_cast<unsigned long>(e.lOffset), lRead, static_cast<unsigned long>(lSize));
}

void NoteOverrun(RunState& run, const Entry& e, uint32_t lSize, uint32_t lPast) {
  WalkNotes& n = run.notes;
  uint16_t r = e.wRule;
  if (n.laOverrun[r]++ != 0) return;
  n.laOverrunAt[r] = e.lOffset;
  if (n.nOverrunRules < kMaxNotes) n.waOverrunOrder[n.nOverrunRules++] = r;
  if (IsNamed(e))
    AddNote(run.end, "Note: RECORD %s at 0x%lX reads %lu bytes past its size of %lu",
            e.sLabel, static_cast<unsigned long>(e.lOffset),
            static_cast<unsigned long>(lPast), static_cast<unsigned long>(lSize));
  else
    AddNote(run.end, "Note: the block at 0x%lX reads %lu bytes past its size of %lu",
            static_cast<unsigned long>(e.lOffset), static_cast<unsigned long>(lPast),
            static_cast<unsigned long>(lSize));
}

void FinishNotes(RunState& run) {
  WalkNotes& n = run.notes;
  if (n.iCutKind != CUT_NONE) AddNote(run.end, "%s", n.sCut);
  for (int i = 0; i < n.nOverrunRules; ++i) {
    uint16_t r = n.waOverrunOrder[i];
    unsigned long more = n.laOverrun[r] - 1;
    if (more == 0) continue;
    const char* label = run.rules.raRule[r].sLabel;
    if (strcmp(label, "..") != 0)
      AddNote(run.end, "Note: RECORD %s read past its size in %lu more instances", label,
              more);
    else
      AddNote(run.end, "Note: the block at 0x%lX read past its size in %lu more instances",
              static_cast<unsigned long>(n.laOverrunAt[r]), more);
  }
}

void FormatError(const EndStatus& end, char* out, size_t size) {
  if (end.iSysError != 0)
    snprintf(out, size, "\nERROR(offset 0x%lX): %s: %s\n",
             static_cast<unsigned long>(end.lOffset), end.sMessage,
             strerror(end.iSysError));
  else
    snprintf(out, size, "\nERROR(offset 0x%lX): %s\n",
             static_cast<unsigned long>(end.lOffset), end.sMessage);
}

}  // namespace vexlor
