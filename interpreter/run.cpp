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
  p.lMaxLength = 0xFFFFFFFFu;
  p.lEnd = 0xFFFFFFFFu;
  p.lWidth = 35;
  p.lSize = 0;
  p.wHostOrder = HostOrder();
  run.rules.wRuleCount = 0;
  run.rules.wFileOrder = run.rules.wStartOrder = ORDER_LSB;
  run.rules.wVersion = kFormatVersion;
  run.rules.bOrderRules = false;
  run.rules.nExprs = run.rules.nTexts = run.rules.nNames = 0;
  run.nBitsUsed = 0;
  run.lBitsAt = 0;
  run.bBitByte = 0;
  run.wVisits = 0;
  run.bSeekable = run.bSeekChecked = false;
  ResetVisits(run.visits);
  run.compute.nLogs = 0;
  run.compute.lIndex = run.compute.lPass = 0;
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
  run.end.kind = END_NONE;
  run.end.lOffset = 0;
  run.end.iSysError = 0;
  run.end.sMessage[0] = '\0';
  run.end.sNote[0] = '\0';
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

void NoteCutShort(RunState& run, uint16_t wIndex, uint32_t lInstance,
                  uint32_t lCount) {
  // Every pass meets the end of the file at the start of some rule; only a
  // rule that has done part of its count has been cut short. The levels
  // unwind from the inside out, so the last one noted is the outermost.
  if (run.end.kind != END_EOF || lInstance == 0 || lInstance >= lCount ||
      !CountIsLimited(run, wIndex, lCount))
    return;
  snprintf(run.end.sNote, sizeof run.end.sNote,
           "Note: the file ends after %lu of %lu instances of %s",
           static_cast<unsigned long>(lInstance),
           static_cast<unsigned long>(lCount), run.rules.raRule[wIndex].sLabel);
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
