// The outputs' rows of routines and states, and how the walk calls a
// sink's steps. Beside outputs.h, the one other place that names the
// outputs.
//
// Each step goes to the routine of the sink's row, chosen by comparing the
// row with each index of the table in turn (as a switch would): every
// routine is a constant of the table, so the call is direct and the
// compiler inlines it where it pays (the text listing's steps, called for
// every field, are a few instructions each). Calls through pointers cost
// the text listing's SHORT job a tenth more instructions (callgrind), even
// with its four hot steps called directly beside them: more for what the
// walk must reload after a call it cannot see into than for the calls.
#ifndef VEXLOR_INTERPRETER_OUTPUT_STEPS_H_
#define VEXLOR_INTERPRETER_OUTPUT_STEPS_H_

#include <cstddef>
#include <cstdint>

#include "interpreter/coverage.h"
#include "interpreter/html_sink.h"
#include "interpreter/json_sink.h"
#include "interpreter/outputs.h"
#include "interpreter/sink.h"
#include "interpreter/text_sink.h"

namespace vexlor {

/// Each output's state; a run uses the one of its row.
struct OutputStates {
  TextSink text;
  JsonSink json;
  HtmlSink html;  // holds its own JSON listing, the page's model
};

/// The row of routines of each output, and where its state is in
/// OutputStates (ORDER OUTPUT).
inline constexpr const SinkSteps* kOutputSteps[] = {&kTextSteps, &kJsonSteps,
                                                    &kHtmlSteps};
inline constexpr size_t kOutputState[] = {offsetof(OutputStates, text),
                                          offsetof(OutputStates, json),
                                          offsetof(OutputStates, html)};
static_assert(sizeof kOutputSteps / sizeof kOutputSteps[0] == kOutputCount &&
                  sizeof kOutputState / sizeof kOutputState[0] == kOutputCount,
              "a row for every output (ORDER OUTPUT)");

/// The run's sink: the row it writes by (an index into the table of
/// outputs), the output buffer, and the outputs' states; and the coverage
/// tally that gets the entries too, when the run was asked for one.
struct Sink {
  SinkKind iRow;
  Output out;
  OutputStates states;
  CoverTally* pCover;
};

/// Calls `step(steps, state)` with row `iRow`'s routines and state.
template <int kRow = 0, class Step>
inline void ForRow(Sink& s, Step step) {
  if constexpr (kRow < kOutputCount) {
    if (s.iRow == kRow) {
      step(*kOutputSteps[kRow],
           static_cast<void*>(reinterpret_cast<char*>(&s.states) + kOutputState[kRow]));
      return;
    }
    ForRow<kRow + 1>(s, step);
  }
}

inline void SinkOpen(Sink& s, const char* sName) {
  ForRow(s, [&](const SinkSteps& r, void* st) { r.Open(st, sName); });
}

inline void SinkStart(Sink& s, const ListingInfo& info) {
  ForRow(s, [&](const SinkSteps& r, void* st) { r.Start(st, s.out, info); });
}

inline void SinkBeginRule(Sink& s, bool bPastStart) {
  ForRow(s, [&](const SinkSteps& r, void* st) { r.BeginRule(st, s.out, bPastStart); });
}

inline void SinkListBlock(Sink& s, const Entry& e) {
  if (s.pCover != nullptr) [[unlikely]] CoverBlock(*s.pCover, e);
  ForRow(s, [&](const SinkSteps& r, void* st) { r.ListBlock(st, s.out, e); });
}

inline void SinkEndBlock(Sink& s, const Entry& e, uint32_t lEnd) {
  if (s.pCover != nullptr) [[unlikely]] CoverEndBlock(*s.pCover, e, lEnd);
  ForRow(s, [&](const SinkSteps& r, void* st) { r.EndBlock(st, s.out, e, lEnd); });
}

inline void SinkListField(Sink& s, const Entry& e) {
  if (s.pCover != nullptr) [[unlikely]] CoverField(*s.pCover, e);
  ForRow(s, [&](const SinkSteps& r, void* st) { r.ListField(st, s.out, e); });
}

inline void SinkAfterField(Sink& s, uint32_t lOffset, bool bPastStart) {
  ForRow(s, [&](const SinkSteps& r, void* st) {
    r.AfterField(st, s.out, lOffset, bPastStart);
  });
}

inline uint32_t SinkListRun(Sink& s, const ValueRun& r) {
  uint32_t n = 0;
  ForRow(s, [&](const SinkSteps& row, void* st) { n = row.ListRun(st, s.out, r); });
  return n;
}

inline void SinkEndRule(Sink& s, uint16_t wRule, bool bListed) {
  if (s.pCover != nullptr) [[unlikely]] CoverEndRule(*s.pCover, wRule);
  ForRow(s, [&](const SinkSteps& r, void* st) { r.EndRule(st, s.out, wRule, bListed); });
}

inline void SinkOrder(Sink& s, int wOrder) {
  ForRow(s, [&](const SinkSteps& r, void* st) { r.Order(st, s.out, wOrder); });
}

inline void SinkJump(Sink& s, uint16_t wIndent, uint32_t lOffset, bool bBack) {
  if (s.pCover != nullptr) [[unlikely]] CoverJump(*s.pCover, bBack);
  ForRow(s, [&](const SinkSteps& r, void* st) {
    r.Jump(st, s.out, wIndent, lOffset, bBack);
  });
}

inline void SinkFinish(Sink& s, const EndStatus& end) {
  ForRow(s, [&](const SinkSteps& r, void* st) { r.Finish(st, s.out, end); });
}

}  // namespace vexlor

#endif  // VEXLOR_INTERPRETER_OUTPUT_STEPS_H_
