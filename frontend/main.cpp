// vexlor [options] <rule source> <binary file>... [L<length>] [S<start>]
// [W<width>]: compile and list in one step. One binary file is listed by
// the two tools, started beside vexlor; several (or standard input) are
// listed by the tools' cores, each in a process of its own (each_file.h).
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cli/options.h"
#include "frontend/diff.h"
#include "frontend/each_file.h"
#include "frontend/frontend.h"
#include "frontend/in_order.h"
#include "frontend/merge.h"
#include "interpreter/outputs.h"
#include "interpreter/parameters.h"
#include "interpreter/run.h"

using namespace vexlor::frontend;

namespace {

const char kUsageLine[] =
    "Usage:  %s  <rule source>  <binary file>  [L<length>]  [S<start>]  "
    "[W<width>]\n";

[[noreturn]] void Usage(const char* argv0) {
  std::string name = ProgramName(argv0);
  fprintf(stderr, kUsageLine, name.c_str());
  fputs("Compiles the rule source with vexl4gl and lists the binary file "
        "with vexlfi.\n",
        stderr);
  exit(1);
}

// Help and version go to standard output; one that does not get there
// (a full disk) is an error, not a success.
[[noreturn]] void EndAnswer() {
  errno = 0;
  if (fflush(stdout) != 0 || ferror(stdout))
    Fatal("Cannot write to standard output: %s", strerror(errno != 0 ? errno : EIO));
  exit(0);
}

void Help(const char* argv0, const std::string& self) {
  std::string name = ProgramName(argv0);
  printf("Usage:  %s  [options]  <rule source>  <binary file>...  [L<length>]\n"
         "        [S<start>]  [W<width>]\n"
         "        %s  --merge  [--json]  <coverage JSON Lines>...\n",
         name.c_str(), name.c_str());
  printf(
      "Compiles the rule source with vexl4gl and lists the binary file with\n"
      "vexlfi: the listing goes to standard output, banners and messages to\n"
      "standard error. Several binary files (\"-\": standard input) are listed\n"
      "one after another, each with its own header, by the same rules.\n"
      "\n"
      "  rule source  a rule source file, or \"-\" for standard input. A bare\n"
      "               name (no /) is also looked for with .rul added, in the\n"
      "               current directory first, then among the installed rules\n"
      "               (%s)\n"
      "%s"
      "  --list-rules list the installed rule files and exit\n"
      "  --coverage   in place of the listings, a table of which bytes the\n"
      "               rules list, hide, seek over, leave out of the range or\n"
      "               never reach, per file, per rule and in total (with\n"
      "               --json: JSON Lines; with --html: a page, a bar per file)\n"
      "  --diff       with two binary files: only the differences of their\n"
      "               listings, value by value (-U n: n unchanged values\n"
      "               around each; --json: one object per difference; --html:\n"
      "               both files side by side); exit status 0 same, 1\n"
      "               different, 2 trouble\n"
      "  --merge      in place of a rule source and binary files, the JSON Lines\n"
      "               of --coverage --json runs: their report summed into one\n"
      "               (with --json: JSON Lines)\n"
      "  -j N, --jobs N\n"
      "               list (or cover) several files in up to N processes at\n"
      "               once, the output the same and in the same order\n"
      "               (default: one per processor, here %d)\n"
      "\n"
      "Exit status: 1 after the usage text; the compiler's (2 after an error in\n"
      "the rule source); else the interpreter's: 0 listed, 3 after an error\n"
      "(in any of the files), 4 after a note under --strict.\n"
      "See vexlor(1), vexl4gl(1), vexlfi(1) and vexlor-rules(5).\n",
      RulesDirectory(self).c_str(), vexlor::ListingHelp().c_str(), DefaultJobs());
}

// --list-rules: one line per installed rule file.
void ListRules(const std::string& self) {
  std::vector<std::pair<std::string, std::string>> rules = InstalledRules(self);
  for (const auto& [name, comment] : rules)
    printf("%-12s %s\n", name.c_str(), comment.c_str());
  if (rules.empty())
    fprintf(stderr, "No rule files are installed in %s\n", RulesDirectory(self).c_str());
}

std::string FindTool(const std::string& self, const char* name) {
  std::string path = ToolPath(self, name);
  if (path.empty()) {
    Fatal("Cannot find %s beside %s", name,
          self.empty() ? "this program" : self.c_str());
  }
  return path;
}

// The options of vexlor's command line that it hands on to each tool.
constexpr unsigned kCompilerOptions = vexlor::kOptionQuiet;
constexpr unsigned kInterpreterOptions =
    vexlor::kOptionQuiet | vexlor::kOptionStrict | vexlor::kOptionSchema |
    vexlor::OutputOptionBits();

// The words for the options in `given` that go to a tool, then "--" before
// a file name that the tool would otherwise take for an option; an
// ordinary command line reaches the tools unchanged.
std::vector<std::string> ToolOptions(unsigned given, int schema, const char* file) {
  std::vector<std::string> words;
  for (unsigned bit = 1; bit != 0; bit <<= 1) {
    if ((given & bit) == 0) continue;
    words.push_back(vexlor::OptionWord(bit, vexlor::kOutputOptions));
    if (bit == vexlor::kOptionSchema) words.push_back(std::to_string(schema));
  }
  if (vexlor::LooksLikeOption(file)) words.push_back("--");
  return words;
}

// Whether `word` is a parameter the interpreter takes (L, S, W with a
// good number), tried on a run of its own.
bool IsParameter(const char* word) {
  static vexlor::RunState scratch;
  static std::string unused;
  vexlor::InitRun(scratch, vexlor::SINK_TEXT, -1, &unused);
  return vexlor::SetParameter(scratch, word);
}

// The words after the options: the rule source, the binary files and the
// parameters. The first word after the rule source is a binary file, as it
// has always been; of the later ones, a good parameter is a parameter, "-"
// or a name of an existing file that does not look like an option is a
// binary file, and any other word is a parameter, refused as the
// interpreter refuses it.
struct Operands {
  const char* source;
  std::vector<const char*> files;
  std::vector<const char*> parameters;
};

Operands SortOperands(int count, char** words, int files = 1) {
  Operands sorted{count > 0 ? words[0] : "", {}, {}};
  struct stat st;
  for (int i = 1; i < count; ++i) {
    const char* word = words[i];
    bool file = i <= files || strcmp(word, "-") == 0 ||
                (!IsParameter(word) && !vexlor::LooksLikeOption(word) &&
                 stat(word, &st) == 0);
    (file ? sorted.files : sorted.parameters).push_back(word);
  }
  return sorted;
}

// Reports the first bad parameter as vexlfi would, before anything is
// compiled; returns when every parameter is good.
void CheckParameters(const vexlor::FileRequest& base, const Operands& sorted,
                     bool quiet) {
  for (const char* word : sorted.parameters) {
    if (IsParameter(word)) continue;
    vexlor::FileRequest request = base;
    request.name = sorted.files[0];
    request.from_stdin = strcmp(request.name, "-") == 0;
    request.words = sorted.parameters.data();
    request.nWords = static_cast<int>(sorted.parameters.size());
    vexlor::PrepareProcessRun(request);
    if (!quiet) InterpreterBanner();
    // No rule is read: the parameters are checked first.
    static vexlor::Input none;
    vexlor::InitMemoryInput(none, "", 0);
    exit(vexlor::ListFile(request, none));
  }
}

// After the compiler's own report on a bare rule name found nowhere: where
// it was looked for, and how to see what there is.
[[noreturn]] void MissingRules(const std::string& self, const char* name) {
  std::vector<std::string> dirs = RuleDirectories(self);
  std::string where = "the current directory";
  for (size_t i = 1; i < dirs.size(); ++i)
    where += (i + 1 == dirs.size() ? " and " : ", ") + dirs[i];
  bool has_extension = strlen(name) > 4 && strcasecmp(name + strlen(name) - 4, ".rul") == 0;
  FatalWith(2, "No rule source %s%s%s in %s; vexlor --list-rules lists "
               "the installed rule files",
            name, has_extension ? "" : " or ", has_extension ? "" : (std::string(name) + ".rul").c_str(),
            where.c_str());
}

}  // namespace

// -U n (also -Un): the unchanged neighbours --diff shows, taken out of the
// command line before the other options are scanned. -1: not given; -2:
// not a number.
int TakeContext(int& argc, char** argv) {
  int context = -1;
  int out = 1;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const char* w = argv[i];
    if (options && strcmp(w, "--") == 0) options = false;
    if (options && strncmp(w, "-U", 2) == 0) {
      const char* v = w[2] != '\0' ? w + 2 : (i + 1 < argc ? argv[++i] : "");
      char* end;
      long n = strtol(v, &end, 10);
      context = (*v == '\0' || *end != '\0' || n < 0 || n > 100000) ? -2
                                                                   : static_cast<int>(n);
      continue;
    }
    argv[out++] = argv[i];
  }
  argc = out;
  argv[argc] = nullptr;
  return context;
}

int main(int argc, char** argv) {
  using namespace vexlor;
  int context = TakeContext(argc, argv);
  ScannedOptions options =
      ScanOptions(argc, argv,
                  kOptionHelp | kOptionVersion | kOptionQuiet | kOptionStrict |
                      kOptionSchema | kOptionListRules | kOptionCoverage | kOptionDiff |
                      kOptionJobs | kOptionMerge | OutputOptionBits(),
                  kOutputOptions);
  if (options.unknown) {
    fprintf(stderr, "Unknown option: %s\n", options.unknown);
    Usage(argv[0]);
  }
  if (options.bad_schema) {
    fprintf(stderr, "--schema takes 1 or 2, not \"%s\"\n", options.bad_schema);
    Usage(argv[0]);
  }
  if (options.bad_jobs || options.jobs > kMaxJobs) {
    fprintf(stderr, "-j takes a number of listings from 1 to %d, not \"%s\"\n", kMaxJobs,
            options.bad_jobs ? options.bad_jobs : std::to_string(options.jobs).c_str());
    Usage(argv[0]);
  }
  std::string self = SelfPath(argv[0]);
  if (options.given & kOptionHelp) {
    Help(argv[0], self);
    EndAnswer();
  }
  if (options.given & kOptionVersion) {
    printf("Vexlor One-Step Front End\n"
           "Vexlor %s. Copyright (C) The Vexlor developers; MIT licence.\n",
           kPackageVersion);
    EndAnswer();
  }
  if (options.given & kOptionListRules) {
    ListRules(self);
    EndAnswer();
  }
  // One listing, one form: refused here, before the compiler runs.
  int other;
  SinkKind kind = ChosenOutput(options.given, &other);
  if (other != kOutputCount) {
    fprintf(stderr, "%s and %s cannot be given together\n", kOutputs[other].sOption,
            kOutputs[kind].sOption);
    Usage(argv[0]);
  }
  if ((options.given & kOptionSchema) && kind != SINK_JSON && kind != SINK_HTML) {
    fputs("--schema goes with --json\n", stderr);
    Usage(argv[0]);
  }
  bool coverage = (options.given & kOptionCoverage) != 0;
  bool diff = (options.given & kOptionDiff) != 0;
  // --diff answers as diff(1) does: 2 for any trouble, usage too.
  if (diff && (coverage || context == -2)) {
    fputs(context == -2 ? "-U takes a number of lines\n"
                        : "--diff and --coverage cannot be given together\n",
          stderr);
    exit(2);
  }
  if (!diff && context != -1) {
    fputs("-U goes with --diff\n", stderr);
    Usage(argv[0]);
  }
  int count = argc - options.operands;
  char** operands = argv + options.operands;
  if (options.given & kOptionMerge) {
    if (coverage || diff || kind == SINK_HTML || count == 0) {
      fputs("--merge takes the JSON Lines of --coverage --json runs, and --json\n", stderr);
      Usage(argv[0]);
    }
    int from_stdin = 0;
    for (int i = 0; i < count; ++i) from_stdin += strcmp(operands[i], "-") == 0;
    if (from_stdin > 1) {
      fputs("Standard input can be read once: give - once\n", stderr);
      Usage(argv[0]);
    }
    return MergeCoverage(std::vector<const char*>(operands, operands + count), kind == SINK_JSON);
  }
  // --diff's two files are files even when one cannot be found (an error
  // of the walk, not of the command line).
  Operands sorted = SortOperands(count, operands, diff ? 2 : 1);
  if (diff && sorted.files.size() != 2) {
    fputs("--diff takes two binary files\n", stderr);
    exit(2);
  }
  if (sorted.files.empty() || sorted.parameters.size() > 3) Usage(argv[0]);
  // The view is one page of one file; the coverage page is of many, the
  // diff page of two.
  if (kind == SINK_HTML && !coverage && !diff && sorted.files.size() > 1) {
    fputs("--html takes one binary file\n", stderr);
    Usage(argv[0]);
  }
  int from_stdin = strcmp(sorted.source, "-") == 0;
  for (const char* file : sorted.files) from_stdin += strcmp(file, "-") == 0;
  if (from_stdin > 1) {
    fputs("Standard input can be read once: give - once\n", stderr);
    Usage(argv[0]);
  }
  bool quiet = (options.given & kOptionQuiet) != 0;
  FileRequest request;
  request.kind = kind;
  request.schema = options.schema;
  request.strict = (options.given & kOptionStrict) != 0;
  request.words = sorted.parameters.data();
  request.nWords = static_cast<int>(sorted.parameters.size());
  CheckParameters(request, sorted, quiet);
  bool found;
  std::string source = RuleSourcePath(self, sorted.source, &found);

  // Several files, or standard input: the cores, each file in a process of
  // its own.
  if (diff || coverage || sorted.files.size() > 1 || strcmp(sorted.files[0], "-") == 0) {
    HoldSignals();
    std::string rules;
    int status = CompileRules(source.c_str(), quiet, rules);
    if (status == 2 && !found) MissingRules(self, sorted.source);
    if (status != 0) return diff ? 2 : status;
    if (!quiet) InterpreterBanner();
    if (diff)
      return DiffFiles(rules, request, sorted.files[0], sorted.files[1], kind == SINK_JSON,
                       context < 0 ? 0 : context);
    int jobs = options.jobs > 0 ? options.jobs : DefaultJobs();
    bool progress = isatty(2) != 0;
    if (coverage) return CoverEachFile(rules, request, sorted.files, jobs, progress);
    return ListEachFile(rules, request, sorted.files, jobs, progress);
  }
  std::string compiler = FindTool(self, "vexl4gl");
  std::string interpreter = FindTool(self, "vexlfi");
  HoldSignals();
  std::string rules;
  int status = RunCompiler(compiler,
                           ToolOptions(options.given & kCompilerOptions, options.schema,
                                       source.c_str()),
                           source.c_str(), rules);
  // A compile error has been reported by the compiler; nothing is listed.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 2 && !found)
    MissingRules(self, sorted.source);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) EndLike(status);
  EndLike(RunInterpreter(interpreter,
                         ToolOptions(options.given & kInterpreterOptions, options.schema,
                                     operands[1]),
                         count - 1, operands + 1, rules));
}
