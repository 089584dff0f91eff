// The table of outputs: each form of listing vexlfi writes is one row, with
// the option word that selects it, its lines of --help and every property
// in which the outputs differ; its row of routines (output_steps.h) stands
// at the same index. Every entry point reads this table (vexlfi and vexlor
// for their options and help, the driver for the properties, the fuzz
// targets for their words); this file and output_steps.h are the only
// places that name the outputs. A new output: see sink.h.
//
// This header is plain data, so that a program that only hands options on
// (vexlor) reads it without linking the outputs.
#ifndef VEXLOR_INTERPRETER_OUTPUTS_H_
#define VEXLOR_INTERPRETER_OUTPUTS_H_

#include <cstdint>
#include <cstring>
#include <string>

#include "cli/options.h"

namespace vexlor {

/// The rows of the table. ORDER OUTPUT: kOutputs, kOutputSteps
/// (outputs.cpp) and OutputStates (output_steps.h) follow this order.
enum SinkKind : uint8_t {
  SINK_TEXT,  // the text listing, written when no option asks otherwise
  SINK_JSON,  // JSON Lines, for programs to read
  SINK_HTML,  // one HTML page: the JSON listing over the bytes
  kOutputCount
};

/// The HTML page's range without L, and the most L may set.
constexpr uint32_t kPageDefault = 1u << 20;
constexpr uint32_t kPageMax = 16u << 20;
/// Bytes the page may show past its range: the end of the field that
/// passes the range's end.
constexpr uint32_t kPageSlack = 4096;

struct OutputRow {
  const char* sOption;  // the option that selects it; "" for the default
  const char* sHelp;    // its lines of --help, the option's word first
  const char* sWord;    // its word on the first line of a fuzz input
  bool bBreakLine;      // an interrupt ends the listing with a line break
  bool bWholeLines;     // an interrupt while the buffer goes out lets the
                        // line under way finish (Output::bWholeLines)
  bool bPageWhenNothing;  // Finish also when there is nothing to list
  uint32_t lDefaultLength;  // L when none is given
  uint32_t lMaxLength;      // the most L may be
  bool bWindow;             // the driver keeps the bytes shown (ByteWindow):
                            // from the start's row of 16 to lWindowSlack
                            // past the range's end
  uint32_t lWindowSlack;
  bool bValueRuns;          // ListRun lists runs of values (else it lists
                            // none, and the walk does not offer them)
};

constexpr OutputRow kOutputs[] = {
    {"", "", "", true, false, false, 0xFFFFFFFFu, 0xFFFFFFFFu, false, 0, true},
    {"--json",
     "  --json       write the listing as JSON Lines, one object per value,\n"
     "               for programs such as jq (W has no effect)\n",
     "json", false, true, false, 0xFFFFFFFFu, 0xFFFFFFFFu, false, 0, true},
    {"--html",
     "  --html       write the listing as one HTML page: the bytes in hex,\n"
     "               coloured by rule, beside the structure as a tree; at most\n"
     "               1 MiB from the start, or L bytes up to 16 MiB\n",
     "html", false, true, true, kPageDefault, kPageMax, true, kPageSlack, false},
};
static_assert(sizeof kOutputs / sizeof kOutputs[0] == kOutputCount,
              "a row for every output (ORDER OUTPUT)");

/// The option bit that selects row `i` (1 and later; row 0 is the default).
constexpr unsigned OutputOptionBit(int i) { return kOptionFirstOutput << (i - 1); }

/// Every output option's bit.
constexpr unsigned OutputOptionBits() {
  unsigned bits = 0;
  for (int i = 1; i < kOutputCount; ++i) bits |= OutputOptionBit(i);
  return bits;
}

struct OutputOptionTable {
  OptionName a[kOutputCount - 1];
};
constexpr OutputOptionTable MakeOutputOptions() {
  OutputOptionTable t{};
  for (int i = 1; i < kOutputCount; ++i) t.a[i - 1] = {kOutputs[i].sOption, OutputOptionBit(i)};
  return t;
}
inline constexpr OutputOptionTable kOutputOptionTable = MakeOutputOptions();
/// The outputs' words, for ScanOptions and OptionWord.
inline constexpr OptionNames kOutputOptions = {kOutputOptionTable.a, kOutputCount - 1};

/// The row the options in `given` select: the last row given, row 0 when
/// none is. `other`, when not null, gets the first row given before it
/// (kOutputCount when there is none): one listing has one form.
inline SinkKind ChosenOutput(unsigned given, int* other = nullptr) {
  int chosen = 0;
  if (other != nullptr) *other = kOutputCount;
  for (int i = 1; i < kOutputCount; ++i) {
    if ((given & OutputOptionBit(i)) == 0) continue;
    if (chosen != 0 && other != nullptr && *other == kOutputCount) *other = chosen;
    chosen = i;
  }
  return static_cast<SinkKind>(chosen);
}

/// The lines of --help that explain the listing's parameters and the
/// options, the same for vexlfi and vexlor, which hands them on to it.
inline std::string ListingHelp() {
  std::string help =
      "  binary file  the file to list\n"
      "  L<length>    list <length> bytes from the start (default: to the end)\n"
      "  S<start>     start at the first field that ends after offset <start>\n"
      "  W<width>     characters of text per line, 1 to 1024 (default 35)\n"
      "               Numbers are decimal or hexadecimal (S0x1A0).\n";
  for (const OutputRow& row : kOutputs) help += row.sHelp;
  return help + kCommonOptionHelp;
}

}  // namespace vexlor

#endif  // VEXLOR_INTERPRETER_OUTPUTS_H_
