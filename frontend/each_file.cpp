#include "frontend/each_file.h"

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

#include "compiler/compiler.h"
#include "compiler/source_files.h"
#include "frontend/frontend.h"
#include "interpreter/binary_file.h"
#include "interpreter/coverage_report.h"
#include "frontend/in_order.h"

namespace vexlor::frontend {
namespace {

void WriteError(const std::string& text) { fwrite(text.data(), 1, text.size(), stderr); }

struct Child {
  const std::string* rules;
  FileRequest* request;
  int capture_fd;  // the read end of the capture pipe, or -1
  char* room;      // the shared room its output is captured in, or null
};

// A listing's few lines of output (a coverage tally) come back in memory
// shared with the front end, read when the listing has ended: the front
// end then wakes once a file, as when a listing writes to standard output,
// where reading them from a pipe to its end woke it three times, each a
// wait for a processor on a busy machine. The room holds the tally of the
// most rules several times over; untouched pages cost nothing.
constexpr size_t kCaptureRoom = size_t{1} << 20;

// The room, made on first use; null where shared memory cannot be had
// (a pipe is then used).
char* CaptureRoom() {
  static char* room = nullptr;
  static bool tried = false;
  if (!tried) {
    tried = true;
    void* p = mmap(nullptr, kCaptureRoom, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS,
                   -1, 0);
    if (p != MAP_FAILED) room = static_cast<char*>(p);
  }
  return room;
}

// In the child: one listing, then the process ends with its exit code.
void ListBody(void* data) {
  Child& child = *static_cast<Child*>(data);
  if (child.capture_fd >= 0) close(child.capture_fd);
  if (child.room != nullptr) {
    // The text ends at its first zero byte.
    child.request->lines = fmemopen(child.room, kCaptureRoom, "w");
    if (child.request->lines == nullptr) _exit(3);
  }
  ListAndEnd(*child.rules, *child.request);
}

// The listings of a run in parallel go to standard output as they come;
// the error that stopped them is kept for the run's end.
struct ListingSink {
  int error = 0;
};

bool TakeListing(void* data, size_t, const char* bytes, size_t n) {
  ListingSink& sink = *static_cast<ListingSink*>(data);
  while (n > 0) {
    ssize_t done = write(1, bytes, n);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      sink.error = done < 0 ? errno : EIO;
      return false;
    }
    bytes += done;
    n -= static_cast<size_t>(done);
  }
  return true;
}

void ListingDone(void*, size_t, const FileOutcome&) {}

// The coverage report of a run in parallel: each file's tally lines as
// they come, its row when its listing has ended.
struct CoverSink {
  CoverReport* report;
  const std::vector<const char*>* names;
  std::string lines;
  bool failed = false;
};

bool TakeCover(void* data, size_t, const char* bytes, size_t n) {
  static_cast<CoverSink*>(data)->lines.append(bytes, n);
  return true;
}

void CoverDone(void* data, size_t index, const FileOutcome&) {
  CoverSink& sink = *static_cast<CoverSink*>(data);
  if (!CoverReportFile(*sink.report, (*sink.names)[index], sink.lines)) sink.failed = true;
  sink.lines.clear();
  fflush(stdout);
}

}  // namespace

void ListAndEnd(const std::string& rules, FileRequest& request) {
  PrepareProcessRun(request);
  static Input in;
  InitMemoryInput(in, rules.data(), rules.size());
  int code = ListFile(request, in);
  fflush(stderr);
  _exit(code);
}

int CompileRules(const char* source, bool quiet, std::string& rules) {
  if (!quiet) fputs(compiler::kBanner, stderr);
  std::unique_ptr<compiler::Compilation> c = compiler::BeginRun();
  bool from_stdin = strcmp(source, "-") == 0;
  int status = compiler::ReadSources(*c, &source, from_stdin ? 0 : 1);
  // A read error has been reported.
  if (status != 0 && !c->Abend) return status;
  compiler::Outcome outcome = compiler::FinishRun(*c);
  if (outcome.status != 0) {
    WriteError(outcome.error);
    return outcome.status;
  }
  WriteError(outcome.warnings);
  rules = std::move(outcome.rules);
  return 0;
}

void InterpreterBanner() {
  fprintf(stderr, "Vexlor File Interpreter, Version 1.0%c\n", 'a');
  fprintf(stderr, "Lists a binary file by its compiled rules; Ctrl-C stops.\n\n");
}

FileOutcome ListInChild(const std::string& rules, FileRequest request,
                        const char* name, std::string* capture) {
  request.name = name;
  request.from_stdin = strcmp(name, "-") == 0;
  int out[2] = {-1, -1};
  char* room = capture != nullptr ? CaptureRoom() : nullptr;
  if (room != nullptr) room[0] = '\0';
  else if (capture != nullptr) MakePipe(out);
  Child child{&rules, &request, out[0], room};
  fflush(stdout);
  fflush(stderr);
  pid_t pid = Spawn("a listing", ListBody, &child, -1, out[1]);
  if (out[0] >= 0) {
    close(out[1]);
    ReadAll(out[0], *capture);
    close(out[0]);
  }
  int status = Wait(pid);
  if (room != nullptr) capture->assign(room, strnlen(room, kCaptureRoom));
  if (WIFEXITED(status)) return {WEXITSTATUS(status), 0, status};
  return {3, WIFSIGNALED(status) ? WTERMSIG(status) : SIGABRT, status};
}

pid_t StartListing(const std::string& rules, FileRequest request,
                   const char* name, int* fd) {
  request.name = name;
  request.from_stdin = strcmp(name, "-") == 0;
  int out[2];
  MakePipe(out);
  // The child gets its own copy of the request in the fork.
  Child child{&rules, &request, out[0], nullptr};
  fflush(stdout);
  fflush(stderr);
  pid_t pid = Spawn("a listing", ListBody, &child, -1, out[1]);
  close(out[1]);
  *fd = out[0];
  return pid;
}

int ListEachFile(const std::string& rules, const FileRequest& request,
                 const std::vector<const char*>& names, int jobs, bool progress) {
  if (jobs > 1 || progress) {
    ListingSink listing;
    struct stat out, err;
    bool one_file = fstat(1, &out) == 0 && fstat(2, &err) == 0 && out.st_dev == err.st_dev &&
                    out.st_ino == err.st_ino;
    int code = ListInOrder(rules, request, names, jobs, progress,
                           {&listing, TakeListing, ListingDone, one_file});
    // A reader gone ends the front end as it ends a listing alone.
    if (listing.error == EPIPE) EndLike(SIGPIPE);
    if (listing.error != 0)
      fprintf(stderr, "\nERROR: Cannot write the listing: %s\n", strerror(listing.error));
    return code;
  }
  bool failed = false, noted = false;
  for (const char* name : names) {
    if (StopSignal() != 0) return 3;
    FileOutcome outcome = ListInChild(rules, request, name);
    if (outcome.signal != 0) EndLike(outcome.wait_status);
    failed |= outcome.exit_code != 0 && outcome.exit_code != kExitNoted;
    noted |= outcome.exit_code == kExitNoted;
  }
  if (failed || StopSignal() != 0) return 3;
  return noted ? kExitNoted : 0;
}

int CoverEachFile(const std::string& rules, const FileRequest& request,
                  const std::vector<const char*>& names, int jobs, bool progress) {
  FileRequest each = request;
  each.coverage = each.cover_lines = true;
  CoverReport report;
  if (request.kind == SINK_HTML) {
    std::string title = std::string("Coverage of ") + (names.empty() ? "" : names[0]);
    if (names.size() > 1) title += " and " + std::to_string(names.size() - 1) + " more";
    CoverReportBeginPage(report, stdout, title.c_str());
  } else {
    CoverReportBegin(report, stdout, request.kind == SINK_JSON);
  }
  if (jobs > 1 || progress) {
    CoverSink cover{&report, &names, {}, false};
    int code = ListInOrder(rules, each, names, jobs, progress, {&cover, TakeCover, CoverDone});
    CoverReportEnd(report);
    if (fflush(stdout) != 0 || cover.failed) return 3;
    return code;
  }
  bool failed = false, noted = false;
  for (const char* name : names) {
    if (StopSignal() != 0) break;
    std::string lines;
    FileOutcome outcome = ListInChild(rules, each, name, &lines);
    if (outcome.signal != 0) EndLike(outcome.wait_status);
    // A file whose walk could not even start (it cannot be opened) has no
    // tally; its error is on standard error.
    if (!CoverReportFile(report, name, lines)) failed = true;
    fflush(stdout);
    failed |= outcome.exit_code != 0 && outcome.exit_code != kExitNoted;
    noted |= outcome.exit_code == kExitNoted;
  }
  CoverReportEnd(report);
  if (fflush(stdout) != 0) failed = true;
  if (failed || StopSignal() != 0) return 3;
  return noted ? kExitNoted : 0;
}

}  // namespace vexlor::frontend
