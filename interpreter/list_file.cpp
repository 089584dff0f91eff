#include "interpreter/list_file.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "interpreter/coverage.h"
#include "interpreter/coverage_report.h"
#include "interpreter/listing.h"
#include "interpreter/outputs.h"
#include "interpreter/run.h"

namespace vexlor {
namespace {

RunState run;
CoverTally tally;
// The listing the interrupt handler drops; set once the run is prepared.
Output* volatile pListing = nullptr;
// Whether an interrupt ends the listing with a line break (the text
// listing; JSON Lines end after their last complete object): the output's
// row says.
volatile sig_atomic_t bBreakLine = 1;
bool bHandlerInstalled = false;

// The keyboard interrupt (SIGINT, SIGTERM): drops the pending listing, ends
// it with a line break when the output's row says so, exit code 3.
void OnBreak(int sig) {
  // A JSON listing being written out finishes its line first, then comes
  // back here (Output's iStopSignal).
  Output* out = pListing;
  if (out != nullptr && out->bWriting && out->iStopSignal == 0) {
    out->iStopSignal = sig;
    return;
  }
  signal(SIGINT, SIG_IGN);
  signal(SIGTERM, SIG_IGN);
  // Between two writes the last one may have ended inside a line (a page
  // goes out in blocks): the pending bytes complete it. Not when the write
  // under way has just finished its line and raised the signal again.
  if (out != nullptr && out->bWholeLines && out->iStopSignal == 0 && out->pCapture == nullptr &&
      out->iError == 0) {
    const char* nl = static_cast<const char*>(memchr(out->saBuf, '\n', out->nPending));
    ssize_t ignored = 0;
    if (nl != nullptr) {
      ignored = write(out->fd, out->saBuf, static_cast<size_t>(nl - out->saBuf) + 1);
    } else if (out->cLast != '\n') {
      ignored = write(out->fd, "\n", 1);  // a line too long to complete
    }
    (void)ignored;
  }
  if (pListing != nullptr) DiscardOutput(*pListing);
  if (bBreakLine) {
    ssize_t ignored = write(1, "\n", 1);
    (void)ignored;
  }
  _exit(3);
}

void InstallBreakHandler() {
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = OnBreak;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

// Whether the open descriptors `a` and `b` are the same file: a binary file
// named /dev/stdin while the rules come from standard input would be read
// by both at once.
bool SameFile(int a, int b) {
  struct stat sa, sb;
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace

RunState& ProcessRun() {
  if (!bHandlerInstalled) {
    bHandlerInstalled = true;
    InstallBreakHandler();
  }
  return run;
}

void PrepareProcessRun(const FileRequest& request) {
  ProcessRun();
  pListing = nullptr;
  // Coverage lists the file as asked, into nothing, and keeps the tally;
  // its page is the report's, so the walk then lists as JSON.
  SinkKind kind = request.coverage && request.kind == SINK_HTML ? SINK_JSON : request.kind;
  bBreakLine = kOutputs[kind].bBreakLine;
  static int iNull = -1;
  if (request.coverage && iNull < 0) iNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
  InitRun(run, kind, request.coverage ? iNull : 1, nullptr);
  run.sink.out.bWholeLines = kOutputs[kind].bWholeLines;
  if (request.coverage) {
    CoverBegin(tally, run.rules, request.kind == SINK_HTML);
    run.sink.pCover = &tally;
    run.bValueRuns = false;
  }
  pListing = &run.sink.out;
}

int ListFile(const FileRequest& request, Input& rules) {
  const char* name = request.name;
  run.params.iSchema = request.schema;
  run.params.bRunRecords = request.run_records;
  NameBinary(run, name);
  if (request.from_stdin) {
    InitInput(run.binary, 0);
  } else if (!OpenBinary(run.binary, name)) {
    run.iSysError = errno;
    Fail(run, "Cannot open %s", name);
    return CloseListing(run, nullptr);
  }
  if (rules.fd >= 0 && SameFile(run.binary.fd, rules.fd)) {
    Fail(run, "Cannot list %s: it is standard input, where the rules are read from",
         name);
    return CloseListing(run, nullptr);
  }
  PrepareRun(run);
  RunListing(run, request.words, request.nWords, rules);
  int code = CloseListing(run, nullptr);
  if (request.coverage) {
    CoverFinish(tally, run.params.lSize, run.end, run.wLastRule);
    if (request.cover_lines) {
      FILE* lines = request.lines != nullptr ? request.lines : stdout;
      WriteCoverLines(lines, tally, run.params.lSize, run.end);
      if (fflush(lines) != 0 && code == 0) code = 3;
    } else {
      char* p = nullptr;
      size_t n = 0;
      FILE* f = open_memstream(&p, &n);
      WriteCoverLines(f, tally, run.params.lSize, run.end);
      fclose(f);
      CoverReport report;
      if (request.kind == SINK_HTML) {
        std::string title = std::string("Coverage of ") + request.name;
        CoverReportBeginPage(report, stdout, title.c_str());
      } else {
        CoverReportBegin(report, stdout, request.kind == SINK_JSON);
      }
      CoverReportFile(report, request.name, std::string(p, n));
      CoverReportEnd(report);
      free(p);
    }
    if (fflush(stdout) != 0 && code == 0) code = 3;
  }
  if (code == 0 && request.strict && run.end.nNotes > 0) return kExitNoted;
  return code;
}

}  // namespace vexlor
