// The compilation state of one vexl4gl run: the rule table, the WHILE table,
// the label table and the counters that the command handlers share. One
// Compilation is filled line by line and then resolved and written once.
#ifndef VEXLOR_COMPILER_STATE_H_
#define VEXLOR_COMPILER_STATE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "format/rule_format.h"
#include "format/rule_lines.h"

namespace vexlor::compiler {

/// Line and rule counters are 64-bit so that no input, however long, can
/// overflow them; rule numbers that reach a compiled file are below 300 (a
/// version-1 file: 4,096).
using Count = long long;

/// A NAMES pair as written, resolved after the last line.
struct NamesEntry {
  std::string label;  // the field, LET or BITS it names values of
  std::string value;  // a number or a quoted code
  int text;           // the name's index in Texts
  Count line;
};

/// The first four fields of a line are kept apart (WHILE has the most of
/// the first commands); every field is in `all` too, for the commands that
/// take a list (CASE).
constexpr int kKeptFields = 4;

/// One source line as the handlers see it.
struct SourceLine {
  std::string text;  // the line for messages: line end removed, control
                     // characters shown in caret form (^@, ^[ ...)
  std::string_view field[kKeptFields];  // views into text
  int count;                            // number of fields, all of them
  std::vector<std::string_view> all;    // every field, views into text
  bool balanced;  // no "(" without its ")", no '"' without its end
};

/// An IF or SWITCH whose END has not come yet.
struct OpenBranch {
  Count rule;       // the IF or SWITCH
  uint16_t type;    // TYPE_IF or TYPE_SWITCH
  Count part;       // the ELSE, or the CASE or DEFAULT being filled; -1 none
  bool bDefault;    // a SWITCH: its DEFAULT has come
};

/// One entry of the label table. Absolute labels are kept as a tree (parent
/// entry plus own label) so that deep RECORD nesting costs memory in
/// proportion to the source, not to the square of its depth.
struct LabelEntry {
  int parent;       // entry of the enclosing RECORD; -1 for the roots
  Count rule;       // rule number the label names; -1 for .OFFSET and ""
  std::string name; // own label, without the enclosing RECORDs
};

/// Entry 0 of Addr is the top level (""), entry 1 is .OFFSET, entry 2 .PEEK.
constexpr int kTopLevel = 0;
constexpr int kOffsetEntry = 1;
constexpr int kPeekEntry = 2;

/// Rules the tables hold: as many as a version-1 file may have. A source
/// that uses no addition is still refused past kMaxRules.
constexpr int kRuleRoom = kMaxRulesV1;

/// A column of the rule table whose entries are made when a rule first
/// uses them, so that a run touches memory in proportion to its rules, not
/// to the table's room: handing a fresh megabyte over page by page cost
/// more than compiling a short source. Its room is held from the start and
/// never moves, so references to several entries may be held at once. An
/// entry not yet made reads as a new one.
template <typename T>
class RuleColumn {
 public:
  RuleColumn() { items_.reserve(kRuleRoom); }
  T& operator[](Count n) {
    size_t i = static_cast<size_t>(n);
    if (i >= items_.size()) items_.resize(i + 1);
    return items_[i];
  }
  const T& operator[](Count n) const {
    static const T kNew{};
    size_t i = static_cast<size_t>(n);
    return i < items_.size() ? items_[i] : kNew;
  }
  /// Every entry back to not made yet; the room stays held.
  void Clear() { items_.clear(); }

 private:
  std::vector<T> items_;
};

/// Where a source file begins in the run's line count (--diagnostics).
struct SourceStart {
  Count firstLine;  // the run's number of the file's first line
  std::string name;
};

/// The per-rule table. Rules past kRuleRoom are counted in Rule and checked
/// while reading, but not stored: such a run ends in "Too many rules".
/// ORDER ROWS: ClearRuleRows clears every column.
struct RuleRows {
  RuleColumn<uint16_t> RuleType;
  RuleColumn<std::array<char, kMaxLabelWritten + 1>> RuleLabel;
  RuleColumn<std::string> RuleLenText;  // instance count as written
  RuleColumn<int64_t> RuleLen;          // ... after the last line
  RuleColumn<Count> RuleLine;
  RuleColumn<int> RuleNext;
  // The record-size field as written: a block's size from its END line,
  // an ASCIIZ field's most bytes, a SEEK's or AT's target, a text field's
  // bytes; "" none (a field of a fixed width has it in RecSize at once).
  RuleColumn<std::string> RecSizeText;
  RuleColumn<int64_t> RecSize;          // ... after the last line
  RuleColumn<std::string> RuleUndef;    // UNDEFINE target as written
  RuleColumn<int> RuleEnd;  // blocks: first rule after the closing END
  RuleColumn<uint16_t> RuleFlag;
  RuleColumn<uint16_t> RecFlag;
  RuleColumn<uint16_t> ExprFlag;  // FLAG_KEEP, FLAG_MEASURE: what the
                                 // expressions read of the rule
  // LET, IF, SWITCH, CHECK: the expression as written; CASE: its values.
  RuleColumn<std::string> RuleExprText;
  RuleColumn<std::vector<ExprOp>> CaseValues;

  // WHILE table; IfType 0 means the rule has no criterion.
  RuleColumn<uint16_t> IfType;
  RuleColumn<std::string> IfOp1Text;
  RuleColumn<std::string> IfOp2Text;
  RuleColumn<int64_t> IfOp1;
  RuleColumn<int64_t> IfOp2;
  RuleColumn<uint16_t> IfFlag1;
  RuleColumn<uint16_t> IfFlag2;
  RuleColumn<Count> IfLine;
};

/// What a run keeps besides the rule table: made anew for each run.
struct RunRest {
  Count IfPending;  // line of a WHILE still waiting for its rule; 0 none

  // Warnings found after the last line, written only when the run succeeds.
  std::vector<std::string> Warnings;
  bool bWarnAll;  // -w: also the warnings about sources that may be meant

  // Version 1: the expression programs and the open IF and SWITCH.
  std::vector<ExprOp> Code;           // every program, one after another
  std::vector<uint32_t> ExprFirst;    // each program's first instruction
  std::vector<OpenBranch> Branches;   // open IF and SWITCH, innermost last

  Count Rule;       // rules so far: the number of the next rule
  int ByteForward;  // ORDER_LSB, ORDER_MSB, or ORDER_HOST when not given
  // kFormatVersion, or kFormatVersion1 once a line uses an addition.
  unsigned Version;
  // Version 1: the texts (NAMES names, CHECK messages) and the NAMES pairs.
  std::vector<std::string> Texts;
  std::vector<NamesEntry> Names;
  std::vector<NameLine> NameLines;  // ... after the last line
  std::vector<Count> Block;  // open BEGIN/REPEAT rules; [0] = -1 sentinel
  std::vector<std::string> Omit;
  std::vector<std::string> Omit0;

  // Label table.
  std::vector<LabelEntry> Addr;
  std::unordered_map<std::string, int> AddrIndex;  // "parent.name" -> entry
  int AbsLabel;    // entry of the innermost open RECORD, kTopLevel if none
  Count LastAddr;  // last rule completed on the current level; -1 none
  // RECORDs and blocks opened past the rule table and not yet closed. Such
  // a run can only end in "Too many rules", so the labels and nesting of
  // rules past the table are not kept: a count is enough for their ENDs,
  // and memory stays flat however long the source. An END right after an
  // open (LastAddr -1) finds the structure empty; which kind it was is the
  // one opened last.
  Count OpenPastTable;
  bool LastOpenedRecord;

  std::string Name = "-";  // source being read, as given; "-" for stdin
  Count LineNo;      // lines read so far, over all files
  SourceLine Line;   // the line being handled

  // The first error of the run: once Abend is set, no further line is
  // taken and the work after the last line is not done.
  bool Abend;
  std::string ErrorText;  // its error line, for main to write

  // --diagnostics: every error and warning as a FILE:LINE:COLUMN line for
  // an editor, and the run goes on after an error where it safely can.
  // The line texts let an error found after the last line be placed.
  bool bDiagnostics;
  bool bFailed;  // an error was reported and the run went on
  std::vector<SourceStart> SourceStarts;  // in the order the files were read
  std::vector<std::string> LineTexts;     // every line read, as in messages
  std::string DiagnosticText;             // the lines for standard error
};

struct Compilation : RuleRows, RunRest {};

/// Every entry of the rule table back to not made yet, the room kept for
/// the next run.
void ClearRuleRows(RuleRows& rows);

/// Type of a referenced rule; .OFFSET (-1) counts as XLONG and .PEEK (-2)
/// as UTINY, so neither is ever a RECORD.
uint16_t TypeOf(const Compilation& c, Count rule);

/// Marks the run as using an addition of the language: it compiles to
/// version 1.
void UseAddition(Compilation& c);

/// Whether a count, size or target as written is an expression: it starts
/// with "(" (no label or number does).
inline bool IsExpressionText(std::string_view text) {
  return !text.empty() && text[0] == '(';
}

/// Adds a text to the text section; its index.
int AddText(Compilation& c, std::string_view text);

/// Stores a new rule with number Rule (when it fits in the table) and
/// returns that number; FinishRule then counts it. A count that is an
/// expression makes the run version 1.
Count StoreRule(Compilation& c, uint16_t type, std::string_view label,
                std::string_view len_text);
void FinishRule(Compilation& c);
/// Opens block rule n (BEGIN, REPEAT, AT) and counts it. Past the table it
/// is counted as open there (only "Too many rules" can follow).
void OpenBlock(Compilation& c, Count n);

/// Sets a rule's next link; ignored for rules past the table.
void SetNext(Compilation& c, Count rule, int next);
/// Closes block `rule` at its END: the rule after the END is both its next
/// rule and its end, and `size` (empty for none) is the size the END gives.
/// Ignored for rules past the table.
void CloseBlock(Compilation& c, Count rule, std::string_view size);

}  // namespace vexlor::compiler

#endif  // VEXLOR_COMPILER_STATE_H_
