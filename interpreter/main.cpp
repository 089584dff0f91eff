// vexlfi: lists a binary file by a compiled rule file read from standard
// input (or attached to a copy of the program). The entry point: the
// interrupt handler, the banner, the command line, the binary file; then the
// listing, and the one place where the program writes its last line break
// and exits.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/options.h"
#include "interpreter/attached.h"
#include "interpreter/list_file.h"
#include "interpreter/listing.h"
#include "interpreter/outputs.h"
#include "interpreter/parameters.h"

namespace vexlor {
namespace {

const char kUsage[] = "Usage:  %s  <binary file>  [L<length>]  [S<start>]  [W<width>]\n";

void PrintUsage(const char* argv0) {
  char name[256];
  ProgramBaseName(argv0, name, sizeof name);
  fprintf(stderr, kUsage, name);
}

// --help and --version answer at once, before the banner.
[[noreturn]] void Answer(const char* argv0, unsigned given, RunState& run) {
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
           "  --coverage   in place of the listing, a table of which bytes the\n"
           "               rules list, hide, seek over, leave out of the range or\n"
           "               never reach, and of what each rule matched (with\n"
           "               --json: JSON Lines)\n"
           "\n"
           "Exit status 0 when the listing ended normally, 1 after the usage text,\n"
           "3 after an error or Ctrl-C, 4 after a note under --strict.\n"
           "See vexlfi(1) and vexlor-rules(5).\n",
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
  RunState& run = ProcessRun();
  ScannedOptions options =
      ScanOptions(argc, argv,
                  kOptionHelp | kOptionVersion | kOptionQuiet | kOptionStrict |
                      kOptionSchema | kOptionCoverage | OutputOptionBits(),
                  kOutputOptions);
  int other;
  FileRequest request;
  request.kind = ChosenOutput(options.given, &other);
  request.schema = options.schema;
  request.strict = (options.given & kOptionStrict) != 0;
  request.coverage = (options.given & kOptionCoverage) != 0;
  PrepareProcessRun(request);
  const char* argv0 = argc > 0 ? argv[0] : nullptr;
  bool refused = options.unknown || options.bad_schema;
  if (!refused && (options.given & (kOptionHelp | kOptionVersion)))
    Answer(argv0, options.given, run);
  bool quiet = (options.given & kOptionQuiet) != 0;
  int attached = OpenAttachedRules(run, argv0, !quiet);
  if (attached < 0) return CloseListing(run, nullptr);
  if (!quiet) {
    if (attached == 0)
      fprintf(stderr, "Vexlor File Interpreter, Version 1.0%c\n", 'a');
    fprintf(stderr, "Lists a binary file by its compiled rules; Ctrl-C stops.\n\n");
  }
  if (options.unknown) fprintf(stderr, "Unknown option: %s\n", options.unknown);
  if (options.bad_schema)
    fprintf(stderr, "--schema takes 1 or 2, not \"%s\"\n", options.bad_schema);
  // Options do not count among the arguments.
  int first = options.operands;
  int count = argc - first;
  // One listing, one form: the outputs' options exclude each other.
  bool both = other != kOutputCount;
  if (both)
    fprintf(stderr, "%s and %s cannot be given together\n", kOutputs[other].sOption,
            kOutputs[request.kind].sOption);
  // A schema is the JSON listing's, and the HTML page's, whose model is
  // that listing.
  bool stray = (options.given & kOptionSchema) && request.kind != SINK_JSON &&
               request.kind != SINK_HTML;
  if (stray) fputs("--schema goes with --json\n", stderr);
  if (refused || both || stray || count < 1 || count > 4) {
    PrintUsage(argv0);
    return 1;
  }
  request.name = argv[first];
  request.words = argv + first + 1;
  request.nWords = count - 1;
  static Input rules;
  InitInput(rules, 0);
  return ListFile(request, rules);
}

}  // namespace
}  // namespace vexlor

int main(int argc, char** argv) { exit(vexlor::Main(argc, argv)); }
