// vexlfi: lists a binary file by a compiled rule file read from standard
// input (or attached to a copy of the program). The entry point: the
// interrupt handler, the banner, the command line, the binary file; then the
// listing, and the one place where the program writes its last line break
// and exits.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/options.h"
#include "interpreter/attached.h"
#include "interpreter/listing.h"
#include "interpreter/outputs.h"
#include "interpreter/parameters.h"

namespace vexlor {
namespace {

RunState run;
// The listing the interrupt handler drops; set once the run is initialised.
Output* volatile pListing = nullptr;
// Whether an interrupt ends the listing with a line break (the text
// listing; JSON Lines end after their last complete object): the output's
// row says.
volatile sig_atomic_t bBreakLine = 1;

// The keyboard interrupt (SIGINT, SIGTERM): drops the pending listing, ends
// it with a line break, exit code 3.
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

const char kUsage[] = "Usage:  %s  <binary file>  [L<length>]  [S<start>]  [W<width>]\n";

void PrintUsage(const char* argv0) {
  char name[256];
  ProgramBaseName(argv0, name, sizeof name);
  fprintf(stderr, kUsage, name);
}

// --help and --version answer at once, before the banner.
[[noreturn]] void Answer(const char* argv0, unsigned given) {
  if (given & kOptionHelp) {
    char name[256];
    ProgramBaseName(argv0, name, sizeof name);
    printf("Usage:  %s  [options]  <binary file>  [L<length>]  [S<start>]\n"
           "        [W<width>]  < rules.cmp\n"
           "Lists the binary file by the compiled rules (written by vexl4gl) read\n"
           "from standard input: the listing goes to standard output, the banner\n"
           "and messages to standard error.\n"
           "\n"
           "%s"
           "\n"
           "Exit status 0 when the listing ended normally, 1 after the usage text,\n"
           "3 after an error or Ctrl-C. See vexlfi(1) and vexlor-rules(5).\n",
           name, ListingHelp().c_str());
  } else {
    printf("Vexlor File Interpreter, Version 1.0a\n"
           "Vexlor %s. Copyright (C) The Vexlor developers; MIT licence.\n",
           kPackageVersion);
  }
  // An answer that does not reach standard output fails as a listing does.
  errno = 0;
  if (fflush(stdout) != 0 || ferror(stdout)) {
    run.iSysError = errno != 0 ? errno : EIO;
    Fail(run, "Cannot write the listing");
    char line[kMessageMax + 128];
    FormatError(run.end, line, sizeof line);
    fputs(line, stderr);
    exit(3);
  }
  exit(0);
}

int Main(int argc, char** argv) {
  InstallBreakHandler();
  ScannedOptions options =
      ScanOptions(argc, argv,
                  kOptionHelp | kOptionVersion | kOptionQuiet | OutputOptionBits(),
                  kOutputOptions);
  int other;
  SinkKind kind = ChosenOutput(options.given, &other);
  bBreakLine = kOutputs[kind].bBreakLine;
  InitRun(run, kind, 1, nullptr);
  run.sink.out.bWholeLines = kOutputs[kind].bWholeLines;
  pListing = &run.sink.out;
  const char* argv0 = argc > 0 ? argv[0] : nullptr;
  if (!options.unknown && (options.given & (kOptionHelp | kOptionVersion)))
    Answer(argv0, options.given);
  bool quiet = (options.given & kOptionQuiet) != 0;
  int attached = OpenAttachedRules(run, argv0, !quiet);
  if (attached < 0) return CloseListing(run, nullptr);
  if (!quiet) {
    if (attached == 0)
      fprintf(stderr, "Vexlor File Interpreter, Version 1.0%c\n", 'a');
    fprintf(stderr, "Lists a binary file by its compiled rules; Ctrl-C stops.\n\n");
  }
  if (options.unknown) fprintf(stderr, "Unknown option: %s\n", options.unknown);
  // Options do not count among the arguments.
  int first = options.operands;
  int count = argc - first;
  // One listing, one form: the outputs' options exclude each other.
  bool both = other != kOutputCount;
  if (both)
    fprintf(stderr, "%s and %s cannot be given together\n", kOutputs[other].sOption,
            kOutputs[kind].sOption);
  if (options.unknown || both || count < 1 || count > 4) {
    PrintUsage(argv0);
    return 1;
  }
  const char* name = argv[first];
  NameBinary(run, name);
  if (!OpenBinary(run.binary, name)) {
    run.iSysError = errno;
    Fail(run, "Cannot open %s", name);
    return CloseListing(run, nullptr);
  }
  PrepareRun(run);
  static Input rules;
  InitInput(rules, 0);
  RunListing(run, argv + first + 1, count - 1, rules);
  return CloseListing(run, nullptr);
}

}  // namespace
}  // namespace vexlor

int main(int argc, char** argv) { exit(vexlor::Main(argc, argv)); }
