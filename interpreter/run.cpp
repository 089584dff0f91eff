#include "interpreter/run.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "interpreter/parameters.h"
#include "interpreter/rules_reader.h"
#include "interpreter/values.h"
#include "interpreter/walk.h"

namespace vexlor {
namespace {

int HostOrder() {
  uint16_t one = 1;
  unsigned char first;
  memcpy(&first, &one, 1);
  return first == 0 ? ORDER_MSB : ORDER_LSB;
}

}  // namespace

void StartSink(RunState& run) {
  const RunParams& p = run.params;
  ListingInfo info;
  info.sBinaryName = p.sBinaryName;
  info.wFileOrder = run.rules.wFileOrder;
  info.lFileSize = p.lSize;
  info.bSizeKnown = p.lSize != kUnknownSize;
  info.lStart = p.lStart;
  info.lLength = p.lLength;
  info.lWidth = p.lWidth;
  SinkStart(run.sink, info);
}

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
  run.rules.wFileOrder = ORDER_LSB;
  InitInput(run.binary, -1);
  run.sink.kind = kind;
  InitOutput(run.sink.out, fd, capture);
  run.lOffset = 0;
  run.wLastRule = 0;
  run.wMatched = 0;
  run.wDepth = 0;
  run.hex.nBytes = 0;
  run.iSysError = 0;
  run.bRuleSource = false;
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

void RunListing(RunState& run, const char* const* words, int nWords,
                Input& rules) {
  for (int i = 0; i < nWords; ++i)
    if (!SetParameter(run, words[i])) return;
  uint64_t size;
  if (!BinarySize(run.binary, &size)) {
    run.iSysError = errno;
    Fail(run, "Cannot read file info. from %s", run.params.sBinaryName);
    return;
  }
  if (!SetRange(run, size)) return;
  // Rules typed at a terminal are never what a user means: without a
  // redirection the listing would wait for input that does not come.
  if (rules.fd >= 0 && isatty(rules.fd)) {
    Fail(run, "Error reading rule information");
    return;
  }
  if (!ReadRules(run, rules)) {
    run.bRuleSource = strcmp(run.end.sMessage, "Error reading rule information") == 0 &&
                      LooksLikeRuleSource(rules);
    return;
  }
  PlanEntries(run);
  StartSink(run);
  while (WalkRules(run, 0, 0, 0xFFFFFFFFu) != STATUS_END) {
  }
}

int CloseListing(RunState& run, std::string* error) {
  Output& out = run.sink.out;
  if (run.end.kind == END_NOTHING) {
    // Where the text and JSON listings have nothing to say, the view still
    // says so.
    if (run.sink.kind == SINK_HTML) {
      SinkFinish(run.sink, run.end);
      FlushOutput(out);
    }
    return 0;
  }
  if (run.end.kind != END_ERROR) {
    SinkFinish(run.sink, run.end);
    FlushOutput(out);
    if (out.iError == 0) {
      // The listing is whole; standard error says what cut it short.
      if (run.end.sNote[0] != '\0') {
        std::string note = std::string(run.end.sNote) + "\n";
        if (error != nullptr) {
          *error += note;
        } else {
          fputs(note.c_str(), stderr);
          fflush(stderr);
        }
      }
      return 0;
    }
    run.iSysError = out.iError;
    Fail(run, "Cannot write the listing");
  }
  // Everything listed before the error comes before its message.
  FlushOutput(out);
  char line[kMessageMax + 128];
  FormatError(run.end, line, sizeof line);
  std::string text = line;
  // A rule source fed in place of its compiled rules is the usual slip.
  if (run.bRuleSource)
    snprintf(run.end.sNote, sizeof run.end.sNote,
             "Standard input holds a rule source: compile it with vexl4gl first "
             "(vexl4gl rules.rul > rules.cmp), or list with vexlor "
             "(vexlor rules.rul %s)", run.params.sBinaryName);
  if (run.end.sNote[0] != '\0') text += std::string(run.end.sNote) + "\n";
  if (error != nullptr) {
    *error += text;
  } else {
    fputs(text.c_str(), stderr);
    fflush(stderr);
  }
  SinkFinish(run.sink, run.end);
  FlushOutput(out);
  return 3;
}

MemoryListing ListInMemory(const std::string& rules, const std::string& bytes,
                           const std::vector<std::string>& words,
                           SinkKind kind, const char* name) {
  MemoryListing result;
  auto run = std::make_unique<RunState>();
  InitRun(*run, kind, -1, &result.listing);
  run->params.sBinaryName = name;
  InitMemoryInput(run->binary, bytes.data(), bytes.size());
  if (kind == SINK_HTML) {
    HtmlInit(run->sink.html, name);
    HtmlPrepareRun(*run);
  }
  auto in = std::make_unique<Input>();
  InitMemoryInput(*in, rules.data(), rules.size());
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  RunListing(*run, argv.data(), static_cast<int>(argv.size()), *in);
  result.exit_code = CloseListing(*run, &result.error);
  result.end = run->end;
  return result;
}

}  // namespace vexlor
