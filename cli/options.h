// Options on the command lines of vexl4gl, vexlfi, vexlor and install,
// scanned the same way by all four: they come before the file names and
// start with "-" (a lone "-" is a file name: standard input), and "--" ends
// them, so that a file named "--help" or "-x" can still be given after it. Options do not count among the arguments whose number a
// program checks, so a command line without options means what it always
// has.
#ifndef VEXLOR_CLI_OPTIONS_H_
#define VEXLOR_CLI_OPTIONS_H_

#include <cstring>

#ifndef VEXLOR_VERSION
#define VEXLOR_VERSION "0"
#endif

namespace vexlor {

/// The release of the toolset as a whole (the package's version); each
/// program's banner carries its own program version besides.
constexpr const char* kPackageVersion = VEXLOR_VERSION;

/// One bit per option. A program accepts the bits it passes to ScanOptions.
enum OptionBit : unsigned {
  kOptionHelp = 1u << 0,
  kOptionVersion = 1u << 1,
  kOptionQuiet = 1u << 2,
  // The bits from here on select an output: one per row of vexlfi's table
  // of outputs after the first (interpreter/outputs.h), whose words the
  // program passes to ScanOptions.
  kOptionFirstOutput = 1u << 3,
  // Above the outputs' bits:
  kOptionStrict = 1u << 12,     // a note makes the exit code 4
  kOptionSchema = 1u << 13,     // --schema N: the JSON listing's schema
  kOptionListRules = 1u << 14,  // vexlor: list the installed rule files
  kOptionCoverage = 1u << 15,   // report which bytes the rules explain
  kOptionDiff = 1u << 16,       // vexlor: the differences of two listings
  kOptionJobs = 1u << 17,       // vexlor -j N: listings that run at once
  kOptionMerge = 1u << 18,      // vexlor: sum coverage reports
};

/// The JSON listing's schemas: 1, the first one, unless --schema says 2.
constexpr int kSchemaFirst = 1;
constexpr int kSchemaLast = 2;

/// Every option word of the toolset and its bit; -q and --quiet are one.
struct OptionName {
  const char* word;
  unsigned bit;
};
constexpr OptionName kOptionNames[] = {
    {"--help", kOptionHelp},
    {"--version", kOptionVersion},
    {"-q", kOptionQuiet},
    {"--quiet", kOptionQuiet},
    {"--strict", kOptionStrict},
    {"--schema", kOptionSchema},
    {"--list-rules", kOptionListRules},
    {"--coverage", kOptionCoverage},
    {"--diff", kOptionDiff},
    {"--merge", kOptionMerge},
    {"-j", kOptionJobs},
    {"--jobs", kOptionJobs},
};

/// Option words a program adds to kOptionNames (the outputs' options).
struct OptionNames {
  const OptionName* names;
  int count;
};

/// The word that stands for `bit` on a command line ("-q" for the quiet
/// bit), among kOptionNames and `extra`: what vexlor writes when it passes
/// an option on to a tool.
inline const char* OptionWord(unsigned bit, OptionNames extra = {nullptr, 0}) {
  for (const OptionName& name : kOptionNames) {
    if (name.bit == bit) return name.word;
  }
  for (int i = 0; i < extra.count; ++i) {
    if (extra.names[i].bit == bit) return extra.names[i].word;
  }
  return "";
}

/// The lines of --help for the options every listing program has, after
/// its parameters and its outputs' options.
constexpr const char* kCommonOptionHelp =
    "  --schema 2   with --json: schema 2, every repeating rule's instance\n"
    "               number in the path, and pass, label and index keys\n"
    "  --strict     exit status 4 when a note says the listing went wrong\n"
    "  -q, --quiet  leave out the banners\n"
    "  --help       show this help and exit\n"
    "  --version    show the version and exit\n"
    "  --           end of the options (a file name may then start with -)\n";

/// What ScanOptions found: the options given, the index in argv of the
/// first word that is not an option (argc when there is none), the first
/// word that looks like an option but is not one the program accepts (null
/// when there is none; scanning stops there), and the JSON schema asked
/// for. `bad_schema` is set when --schema has no value of 1 or 2 (scanning
/// stops there too): the value given, "" when there is none. `jobs` is the
/// number -j gives (-j N, -jN, --jobs N, --jobs=N), and `bad_jobs` is set
/// as `bad_schema` is when that is not a number from 1 to 9999.
struct ScannedOptions {
  unsigned given = 0;
  int operands = 1;
  const char* unknown = nullptr;
  int schema = kSchemaFirst;
  const char* bad_schema = nullptr;
  int jobs = 0;
  const char* bad_jobs = nullptr;
};

/// Whether `word` has the form of an option: "-" and more. A lone "-" is a
/// file name.
inline bool LooksLikeOption(const char* word) {
  return word[0] == '-' && word[1] != '\0';
}

/// The schema a --schema value names, 0 when it names none.
inline int SchemaNumber(const char* value) {
  for (int n = kSchemaFirst; n <= kSchemaLast; ++n) {
    if (value[0] == '0' + n && value[1] == '\0') return n;
  }
  return 0;
}

/// The number of listings a -j value names, 0 when it names none.
inline int JobsNumber(const char* value) {
  int n = 0;
  for (const char* p = value; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9' || p - value >= 4) return 0;
    n = n * 10 + (*p - '0');
  }
  return n;
}

/// Scans the options at the front of argv[1..argc-1]; `accepted` holds the
/// bits the program knows, `extra` the words it adds. A lone "-" is a file
/// name (standard input).
inline ScannedOptions ScanOptions(int argc, char* const* argv, unsigned accepted,
                                  OptionNames extra = {nullptr, 0}) {
  ScannedOptions scanned;
  for (; scanned.operands < argc; ++scanned.operands) {
    const char* word = argv[scanned.operands];
    if (std::strcmp(word, "--") == 0) {
      ++scanned.operands;
      break;
    }
    if (!LooksLikeOption(word)) break;
    // --schema takes its value as the next word, or after "=".
    const char* value = nullptr;
    unsigned bit = 0;
    if (std::strncmp(word, "--schema=", 9) == 0) {
      value = word + 9;
      bit = kOptionSchema;
    } else if (std::strncmp(word, "--jobs=", 7) == 0) {
      value = word + 7;
      bit = kOptionJobs;
    } else if (std::strncmp(word, "-j", 2) == 0 && word[2] != '\0') {
      value = word + 2;
      bit = kOptionJobs;
    }
    for (const OptionName& name : kOptionNames) {
      if (std::strcmp(word, name.word) == 0) bit = name.bit;
    }
    for (int i = 0; i < extra.count; ++i) {
      if (std::strcmp(word, extra.names[i].word) == 0) bit = extra.names[i].bit;
    }
    if ((bit & accepted) == 0) {
      scanned.unknown = word;
      break;
    }
    if (bit == kOptionSchema) {
      if (value == nullptr) value = scanned.operands + 1 < argc ? argv[++scanned.operands] : "";
      scanned.schema = SchemaNumber(value);
      if (scanned.schema == 0) {
        scanned.bad_schema = value;
        break;
      }
    }
    if (bit == kOptionJobs) {
      if (value == nullptr) value = scanned.operands + 1 < argc ? argv[++scanned.operands] : "";
      scanned.jobs = JobsNumber(value);
      if (scanned.jobs == 0) {
        scanned.bad_jobs = value;
        break;
      }
    }
    scanned.given |= bit;
  }
  return scanned;
}

}  // namespace vexlor

#endif  // VEXLOR_CLI_OPTIONS_H_
