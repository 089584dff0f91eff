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

#include "interpreter/attached.h"
#include "interpreter/parameters.h"
#include "interpreter/run.h"

namespace vexlor {
namespace {

RunState run;
// The listing the interrupt handler drops; set once the run is initialised.
Output* volatile pListing = nullptr;

// The keyboard interrupt (SIGINT, SIGTERM): drops the pending listing, ends
// it with a line break, exit code 3.
void OnBreak(int) {
  signal(SIGINT, SIG_IGN);
  signal(SIGTERM, SIG_IGN);
  if (pListing != nullptr) DiscardOutput(*pListing);
  ssize_t ignored = write(1, "\n", 1);
  (void)ignored;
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

void PrintUsage(const char* argv0) {
  char name[256];
  ProgramBaseName(argv0, name, sizeof name);
  fprintf(stderr,
          "Usage:  %s  <binary file>  [L<length>]  [S<start>]  [W<width>]\n",
          name);
}

int Main(int argc, char** argv) {
  InstallBreakHandler();
  InitRun(run, SINK_TEXT, 1, nullptr);
  pListing = &run.sink.out;
  const char* argv0 = argc > 0 ? argv[0] : nullptr;
  int attached = OpenAttachedRules(run, argv0);
  if (attached < 0) return CloseListing(run, nullptr);
  if (attached == 0)
    fprintf(stderr, "Vexlor File Interpreter, Version 1.0%c\n", 'a');
  fprintf(stderr, "Lists a binary file by its compiled rules; Ctrl-C stops.\n\n");
  if (argc < 2 || argc > 5) {
    PrintUsage(argv0);
    return 1;
  }
  run.params.sBinaryName = argv[1];
  if (!OpenBinary(run.binary, argv[1])) {
    run.iSysError = errno;
    Fail(run, "Cannot open %s", argv[1]);
    return CloseListing(run, nullptr);
  }
  static Input rules;
  InitInput(rules, 0);
  RunListing(run, argv + 2, argc - 2, rules);
  return CloseListing(run, nullptr);
}

}  // namespace
}  // namespace vexlor

int main(int argc, char** argv) { exit(vexlor::Main(argc, argv)); }
