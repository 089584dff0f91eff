// Options on the command lines of vexl4gl, vexlfi and vexlor, scanned the
// same way by all of them: they come before the file names and start with
// "-" (a lone "-" is a file name: standard input), and "--" ends them, so
// that a file named "--help" or "-x" can still be given after it. Options do not count among the arguments whose number a
// program checks, so a command line without options means what it always
// has.
#ifndef VEXLOR_FORMAT_OPTIONS_H_
#define VEXLOR_FORMAT_OPTIONS_H_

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
  kOptionJson = 1u << 3,
  kOptionHtml = 1u << 4,
  kOptionStrict = 1u << 12,     // a note makes the exit code 4
  kOptionSchema = 1u << 13,     // --schema N: the JSON listing's schema
  kOptionListRules = 1u << 14,  // vexlor: list the installed rule files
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
    {"--json", kOptionJson},
    {"--html", kOptionHtml},
    {"--strict", kOptionStrict},
    {"--schema", kOptionSchema},
    {"--list-rules", kOptionListRules},
};

/// The word that stands for `bit` on a command line ("-q" for the quiet
/// bit): what vexlor writes when it passes an option on to a tool.
inline const char* OptionWord(unsigned bit) {
  for (const OptionName& name : kOptionNames) {
    if (name.bit == bit) return name.word;
  }
  return "";
}

/// The lines of --help that explain the listing's parameters and the
/// options, the same for vexlfi and vexlor, which hands them on to it.
constexpr const char* kListingHelp =
    "  binary file  the file to list\n"
    "  L<length>    list <length> bytes from the start (default: to the end)\n"
    "  S<start>     start at the first field that ends after offset <start>\n"
    "  W<width>     characters of text per line, 1 to 1024 (default 35)\n"
    "               Numbers are decimal or hexadecimal (S0x1A0).\n"
    "  --json       write the listing as JSON Lines, one object per value,\n"
    "               for programs such as jq (W has no effect)\n"
    "  --html       write the listing as one HTML page: the bytes in hex,\n"
    "               coloured by rule, beside the structure as a tree; at most\n"
    "               1 MiB from the start, or L bytes up to 16 MiB\n"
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
/// stops there too): the value given, "" when there is none.
struct ScannedOptions {
  unsigned given = 0;
  int operands = 1;
  const char* unknown = nullptr;
  int schema = kSchemaFirst;
  const char* bad_schema = nullptr;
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

/// Scans the options at the front of argv[1..argc-1]; `accepted` holds the
/// bits the program knows. A lone "-" is a file name (standard input).
inline ScannedOptions ScanOptions(int argc, char* const* argv, unsigned accepted) {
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
    if (std::strncmp(word, "--schema=", 9) == 0) value = word + 9;
    unsigned bit = value != nullptr ? unsigned{kOptionSchema} : 0u;
    for (const OptionName& name : kOptionNames) {
      if (std::strcmp(word, name.word) == 0) bit = name.bit;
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
    scanned.given |= bit;
  }
  return scanned;
}

}  // namespace vexlor

#endif  // VEXLOR_FORMAT_OPTIONS_H_
