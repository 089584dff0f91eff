// The text listing: a header naming the file and its byte order, one line
// per value (or per line of text) with the rule's label in an indented
// column, and offset lines where fields were left out. Its steps are those
// of sink.h; the state below is its own.
//
// Every append to the output buffer that can meet a flush point is made as
// the layout's own pieces (line break, each indentation level, label
// column, each blank of padding, value): where the buffer is written out
// decides where quoted text restarts. A whole line is written at once only
// when the room left holds all of it, where the pieces could not have met
// a flush point either.
#ifndef VEXLOR_INTERPRETER_TEXT_SINK_H_
#define VEXLOR_INTERPRETER_TEXT_SINK_H_

#include <cstdint>

#include "format/rule_format.h"
#include "interpreter/entry.h"
#include "interpreter/output.h"
#include "interpreter/sink.h"

namespace vexlor {

/// Longest line start (line break, indentation, label column, padding) kept
/// ready per rule; deeper or longer lines are built piece by piece.
constexpr int kLineHeadMax = 80;

/// A rule's line start for the nesting level it was last listed at: "\n",
/// the indentation and the label; then, for a line without an instance
/// number, ": " and the padding up to the value.
struct LineHead {
  uint16_t wIndent;  // the level it was made for
  uint8_t nLabelEnd; // bytes up to the end of the label; 0: not made yet
  uint8_t nPlain;    // bytes of the whole start of an unnumbered line
  uint8_t nPad;      // blanks after the label column
  uint8_t nColumnEnd;  // where a label column of 30 characters ends
  char sText[kLineHeadMax];
};

struct TextSink {
  const char* sBinaryName;
  int wFileOrder;
  uint32_t lWidth;       // text characters per line
  int wShowHeader;       // the header is due before the next label
  int wOffsetMark;       // 0 none, 1 offset line and empty line, 2 offset
                         // line directly followed by the label
  int wInString;         // a quoted text is open on this line
  uint32_t lStringEnd;   // the instance at which that text needs a new line
  uint32_t nTextChars;  // characters on the open line of a UTF text
  LineHead aHead[kMaxRulesV1];
};

void TextStart(TextSink& t, const ListingInfo& info);
void TextListBlock(TextSink& t, Output& out, const Entry& e);
/// Any entry, the general way.
void TextListFieldSlow(TextSink& t, Output& out, const Entry& e);
/// The values of a run, each as a listed number's line (and with bVisits
/// the line break its visit ends with), while no header or offset line is
/// due and the room left holds a value without meeting a point where a
/// step would write the buffer out.
uint32_t TextListRun(TextSink& t, Output& out, const ValueRun& r);

inline void TextBeginRule(TextSink& t, Output& out, bool bPastStart) {
  if (bPastStart && OutRoom(out) < t.lWidth) FlushOutput(out);
  t.wInString = 0;
}

/// Any entry: a listed number's line the short way when it can.
void TextListField(TextSink& t, Output& out, const Entry& e);

inline void TextAfterField(TextSink& t, Output& out, bool bPastStart) {
  if (!bPastStart) {
    DiscardOutput(out);
    t.wInString = 0;
    t.wShowHeader = 1;
    t.wOffsetMark = 1;
  } else if (OutRoom(out) <= 1) {
    t.wInString = 0;
    FlushOutput(out);
  } else if (!t.wInString && OutRoom(out) < t.lWidth) {
    FlushOutput(out);
  }
}

/// The .OFFSET line of an AT's jump, "(AT)", or of its return, "(back)".
void TextJump(TextSink& t, Output& out, uint16_t wIndent, uint32_t lOffset,
              bool bBack);

inline void TextEndRule(TextSink& t, Output& out, bool bListed) {
  if (!bListed) return;
  OutChar(out, '\n');
  if (t.wOffsetMark == 2) t.wOffsetMark = 1;
}

namespace text_steps {

inline TextSink& State(void* state) { return *static_cast<TextSink*>(state); }
inline void OpenStep(void*, const char*) {}
inline void StartStep(void* state, Output&, const ListingInfo& info) {
  TextStart(State(state), info);
}
inline void BeginRuleStep(void* state, Output& out, bool bPastStart) {
  TextBeginRule(State(state), out, bPastStart);
}
inline void ListBlockStep(void* state, Output& out, const Entry& e) {
  TextListBlock(State(state), out, e);
}
inline void EndBlockStep(void*, Output&, const Entry&, uint32_t) {}
inline void ListFieldStep(void* state, Output& out, const Entry& e) {
  TextListField(State(state), out, e);
}
inline void AfterFieldStep(void* state, Output& out, uint32_t, bool bPastStart) {
  TextAfterField(State(state), out, bPastStart);
}
inline void EndRuleStep(void* state, Output& out, uint16_t, bool bListed) {
  TextEndRule(State(state), out, bListed);
}
inline uint32_t ListRunStep(void* state, Output& out, const ValueRun& r) {
  return TextListRun(State(state), out, r);
}
// The listing's last line break.
inline void FinishStep(void*, Output& out, const EndStatus&) { OutChar(out, '\n'); }
// The header keeps naming the starting order; values need no mark.
inline void OrderStep(void*, Output&, int) {}
inline void JumpStep(void* state, Output& out, uint16_t wIndent, uint32_t lOffset,
                     bool bBack) {
  TextJump(State(state), out, wIndent, lOffset, bBack);
}

}  // namespace text_steps

/// Its row of routines (the table of outputs).
inline constexpr SinkSteps kTextSteps = {
    text_steps::OpenStep,      text_steps::StartStep,      text_steps::BeginRuleStep,
    text_steps::ListBlockStep, text_steps::EndBlockStep,   text_steps::ListFieldStep,
    text_steps::AfterFieldStep, text_steps::EndRuleStep,   text_steps::ListRunStep,
    text_steps::FinishStep,     text_steps::OrderStep,       text_steps::JumpStep};

}  // namespace vexlor

#endif  // VEXLOR_INTERPRETER_TEXT_SINK_H_
