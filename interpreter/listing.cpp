#include "interpreter/listing.h"

#include "interpreter/expressions.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "interpreter/coverage.h"
#include "interpreter/outputs.h"
#include "interpreter/parameters.h"
#include "interpreter/rules_reader.h"
#include "interpreter/values.h"
#include "interpreter/walk.h"

namespace vexlor {
namespace {

const OutputRow& Row(const RunState& run) { return kOutputs[run.sink.iRow]; }

// ByteWindow::Read for a file: its bytes read a second time.
long ReadAgain(void* pSource, uint64_t lAt, unsigned char* dst, size_t size) {
  const Input& in = *static_cast<const Input*>(pSource);
  ssize_t r;
  do r = pread(in.fd, dst, size, static_cast<off_t>(lAt));
  while (r < 0 && errno == EINTR);
  return r < 0 ? 0 : static_cast<long>(r);
}

// The window an output that shows the bytes asks for, once the range is
// set: from the start offset's row of 16 to the row's slack past the
// range's end. A pipe's bytes cannot be read again: they are kept from here
// on as the walk reads them.
void OpenWindow(RunState& run) {
  const RunParams& p = run.params;
  ByteWindow& w = run.window;
  w.lFrom = p.lStart & ~uint32_t{15};
  uint64_t end = uint64_t{p.lStart} + p.lLength;
  if (p.lSize != kUnknownSize && end > p.lSize) end = p.lSize;
  if (end > 0xFFFFFFFFu) end = 0xFFFFFFFFu;
  w.lTo = end + Row(run).lWindowSlack;
  w.p = nullptr;
  w.n = 0;
  w.bMore = false;
  w.Read = nullptr;
  w.pSource = nullptr;
  Input& in = run.binary;
  // During the walk the bytes it has read can be had already: in memory,
  // as kept from a pipe, or read again from a file.
  if (in.fd < 0) {
    if (p.lSize > w.lFrom) w.p = in.p + w.lFrom;
  } else if (p.lSize == kUnknownSize) {
    run.pWindowBytes = static_cast<unsigned char*>(malloc(w.lTo - w.lFrom));
    in.pKeep = run.pWindowBytes;
    in.lKeepFrom = w.lFrom;
    in.lKeepTo = w.lTo;
    in.nKept = 0;
    // Bytes read before the window opened (the look into a file that says
    // it is empty) are kept as well.
    if (in.lSeen == 0 && in.nLen > 0) InputKeep(in, in.p, in.nLen);
    w.p = run.pWindowBytes;
  } else {
    w.Read = ReadAgain;
    w.pSource = &in;
  }
}

// Completes the window after the walk: the bytes in memory, a pipe read on
// to the window's end (the walk may have stopped before), or a file to be
// read again.
void FillWindow(RunState& run) {
  ByteWindow& w = run.window;
  Input& in = run.binary;
  uint64_t size = run.params.lSize;
  if (in.fd < 0) {  // listed from memory: the bytes are at hand
    uint64_t to = size < w.lTo ? size : w.lTo;
    if (to > w.lFrom) {
      w.p = in.p + w.lFrom;
      w.n = static_cast<uint32_t>(to - w.lFrom);
    }
    return;
  }
  if (size == kUnknownSize) {
    unsigned char buf[4096];
    bool bEnded = false;
    while (in.pKeep != nullptr && in.lSeen <= w.lTo) {
      ssize_t r = read(in.fd, buf, sizeof buf);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) {
        bEnded = true;
        break;
      }
      InputKeep(in, buf, static_cast<size_t>(r));
    }
    w.p = run.pWindowBytes;
    w.n = in.nKept;
    w.bMore = !bEnded && in.lSeen > uint64_t{w.lFrom} + w.n;
    return;
  }
  // A file is read again, in pieces, as the output takes its bytes.
  uint64_t to = size < w.lTo ? size : w.lTo;
  w.n = to > w.lFrom ? static_cast<uint32_t>(to - w.lFrom) : 0;
  w.bMore = size > to;
  w.Read = ReadAgain;
  w.pSource = &in;
}

// The sink's end; an output that shows the bytes gets them complete first.
void FinishSink(RunState& run, bool bStarted) {
  if (bStarted && Row(run).bWindow) FillWindow(run);
  SinkFinish(run.sink, run.end);
}

// Every note, each on its line.
std::string NotesText(const EndStatus& end) {
  std::string text;
  for (int i = 0; i < end.nNotes; ++i) text += std::string(end.saNote[i]) + "\n";
  return text;
}

// The state of an in-memory listing, made zeroed once and then kept from one
// listing to the next as the last one left it: InitRun, the loading of the
// rules and each output's Open and Start set everything a listing reads, so
// nothing passes from one listing to the next. Clearing its 6 MB for each
// listing (or handing new memory over page by page) cost the fuzz targets
// more than a short listing itself. Kept per thread: one listing at a time.
template <typename T>
T& Kept() {
  static thread_local std::unique_ptr<T> kept;
  if (!kept) kept = std::make_unique<T>();
  return *kept;
}

// Standard error's text, or the caller's string.
void Report(const std::string& text, std::string* error) {
  if (text.empty()) return;
  if (error != nullptr) {
    *error += text;
  } else {
    fputs(text.c_str(), stderr);
    fflush(stderr);
  }
}

}  // namespace

void NameBinary(RunState& run, const char* name) {
  run.params.sBinaryName = name;
  SinkOpen(run.sink, name);
}

void PrepareRun(RunState& run) {
  run.params.lLength = Row(run).lDefaultLength;
  run.params.lMaxLength = Row(run).lMaxLength;
}

void StartSink(RunState& run) {
  if (run.sink.pCover != nullptr) CoverStart(*run.sink.pCover);
  const RunParams& p = run.params;
  ListingInfo info;
  info.sBinaryName = p.sBinaryName;
  info.wFileOrder = run.rules.wStartOrder;
  info.wRules = run.rules.wRuleCount;
  info.bNewer = run.rules.wVersion == kFormatVersion1;
  info.lFileSize = p.lSize;
  info.bSizeKnown = p.lSize != kUnknownSize;
  info.lStart = p.lStart;
  info.lLength = p.lLength;
  info.lWidth = p.lWidth;
  info.pWindow = nullptr;
  info.iSchema = p.iSchema;
  // Schema 2's objects are made one by one, out of the way of schema 1's,
  // unless its runs are to be written as records.
  info.bRunRecords = p.bRunRecords && p.iSchema == 2;
  if (p.iSchema != 1 && !info.bRunRecords) run.bValueRuns = false;
  info.pPass = &run.lPass;
  if (Row(run).bWindow) {
    OpenWindow(run);
    info.pWindow = &run.window;
  }
  SinkStart(run.sink, info);
  run.bStarted = true;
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
  // A file that says it is empty may still hold bytes (those of /proc are
  // made as they are read): it is then listed to its end, as a pipe is. A
  // pipe that ends before its first byte is an empty file.
  if ((size == 0 || size == kUnknownSize) && run.binary.fd >= 0) {
    long got = InputFill(run.binary);
    if (got < 0) {
      run.iSysError = errno;
      Fail(run, "Cannot read %s", run.params.sBinaryName);
      return;
    }
    size = got > 0 ? kUnknownSize : 0;
  }
  if (!SetRange(run, size)) return;
  // A file is read up to the size it has now: beyond it, it grew meanwhile.
  if (run.binary.fd >= 0 && size != kUnknownSize) run.binary.lLimit = size;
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
  FinishNotes(run);
}

int CloseListing(RunState& run, std::string* error) {
  FreeComputed(run);
  Output& out = run.sink.out;
  if (run.end.kind == END_NOTHING) {
    // Where most outputs have nothing to say, a page still says so.
    if (Row(run).bPageWhenNothing) {
      FinishSink(run, run.bStarted);
      FlushOutput(out);
    }
    return 0;
  }
  if (run.end.kind != END_ERROR) {
    FinishSink(run, run.bStarted);
    FlushOutput(out);
    if (out.iError == 0) {
      // The listing is whole; standard error says where it may be out of
      // step with the file.
      Report(NotesText(run.end), error);
      return 0;
    }
    FailOutput(run);
  }
  // Everything listed before the error comes before its message.
  FlushOutput(out);
  char line[kMessageMax + 128];
  FormatError(run.end, line, sizeof line);
  std::string text = line;
  // A rule source fed in place of its compiled rules is the usual slip.
  if (run.bRuleSource)
    AddNote(run.end,
            "Standard input holds a rule source: compile it with vexl4gl first "
            "(vexl4gl rules.rul > rules.cmp), or list with vexlor "
            "(vexlor rules.rul %s)", run.params.sBinaryName);
  Report(text + NotesText(run.end), error);
  FinishSink(run, run.bStarted);
  FlushOutput(out);
  return 3;
}

// The in-memory listing's steps, with the binary file's input set up by
// `open_binary` (bytes in memory, or a descriptor).
template <typename OpenBinary>
static MemoryListing ListCaptured(const std::string& rules,
                                  const std::vector<std::string>& words,
                                  SinkKind kind, const char* name, int schema,
                                  bool run_records, OpenBinary open_binary) {
  MemoryListing result;
  RunState* run = &Kept<RunState>();
  InitRun(*run, kind, -1, &result.listing);
  run->params.iSchema = schema;
  run->params.bRunRecords = run_records;
  NameBinary(*run, name);
  open_binary(run->binary);
  PrepareRun(*run);
  Input* in = &Kept<Input>();
  InitMemoryInput(*in, rules.data(), rules.size());
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  RunListing(*run, argv.data(), static_cast<int>(argv.size()), *in);
  result.exit_code = CloseListing(*run, &result.error);
  result.end = run->end;
  free(run->pWindowBytes);
  return result;
}

MemoryListing ListInMemory(const std::string& rules, const std::string& bytes,
                           const std::vector<std::string>& words,
                           SinkKind kind, const char* name, int schema,
                           bool run_records) {
  return ListCaptured(rules, words, kind, name, schema, run_records, [&](Input& binary) {
    InitMemoryInput(binary, bytes.data(), bytes.size());
  });
}

MemoryListing ListDescriptor(const std::string& rules, int fd,
                             const std::vector<std::string>& words,
                             SinkKind kind, const char* name, int schema) {
  return ListCaptured(rules, words, kind, name, schema, false,
                      [&](Input& binary) { InitInput(binary, fd); });
}

}  // namespace vexlor
