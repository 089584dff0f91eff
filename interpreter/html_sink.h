// The HTML view: the listing as one self-contained page. Its model is the
// JSON listing (json_sink.h) in the compact form of html/model.h, which
// the page's script decodes to exactly the JSON listing, followed by one
// line about the page, which the script reads as
//
//   {"page":{"first":0,"start":0,"stop":173,"covered":164,"uncovered":9,
//            "more":false}}
//
// and which is written in short: "#0,0,173,164,9,0" (more as 0 or 1, then
// ",outside" where there is one).
//
// "first" and "stop" bound the bytes shown (from the row of 16 that holds
// the start offset), "covered" counts those that listed values of the main
// pass cover, "outside" (only when there are any) the listed values of AT
// visits that lie wholly outside them, and "more" says that the file goes
// on beyond them. Then come the bytes shown.
// A listing that ends before it starts (a bad parameter or rule file) has
// no JSON header; the page gives it one with the name alone.
//
// The page shows the bytes of the window the driver keeps for it (its row
// in the table of outputs says how far): from the start offset's row to the
// end of the range, and on to the end of the last listed value within the
// window.
#ifndef VEXLOR_INTERPRETER_HTML_SINK_H_
#define VEXLOR_INTERPRETER_HTML_SINK_H_

#include <cstdint>
#include <string>

#include "interpreter/entry.h"
#include "interpreter/html/model.h"
#include "interpreter/html/page.h"
#include "interpreter/json_sink.h"
#include "interpreter/output.h"
#include "interpreter/sink.h"

namespace vexlor {

/// Bytes the model writer reads of a file at a time, to check the values
/// it rebuilds from the bytes.
constexpr size_t kHtmlCheckChunk = 65536;

struct HtmlSink {
  JsonSink json;       // the JSON listing the model is made of
  // The JSON listing's output: what it writes out (whole objects, final)
  // goes into sJson, and on into the model, after each step.
  Output jsonOut;
  std::string sJson;
  PageModel model;
  // A piece of the file the model writer last read: [lCheckFrom, + nCheck).
  unsigned char saCheck[kHtmlCheckChunk];
  uint64_t lCheckFrom;
  size_t nCheck;
  const char* sName;   // the binary file name as given
  ListingInfo info;
  bool bStarted;
  uint32_t lFirst;     // the first byte shown: the start's row
  uint32_t lRangeEnd;  // one past the requested range
  uint32_t lCap;       // one past the last byte the page may show
  uint32_t lLastEnd;   // one past the last listed value
  uint64_t lCovered;   // bytes shown that listed values cover
  uint32_t nVisits;    // AT visits in progress
  uint64_t lOutside;   // listed values of visits wholly outside the window
  PageBase64 b64;
};

/// A sink that has not started: if it finishes so, its page names `sName`
/// and shows only how the listing ended.
void HtmlInit(HtmlSink& h, const char* sName);

// The steps of sink.h; the model's lines are the JSON sink's.
void HtmlStart(HtmlSink& h, Output& out, const ListingInfo& info);
void HtmlListField(HtmlSink& h, Output& out, const Entry& e);
/// The model's last lines, the bytes and the rest of the page.
void HtmlFinish(HtmlSink& h, Output& out, const EndStatus& end);
/// An AT visit starts (or, `bBack`, returns): its values are in the model
/// but count for the page only where they lie in its window.
void HtmlJump(HtmlSink& h, bool bBack);

namespace html_steps {

// The JSON listing's steps write to the sink's own JSON output; what they
// write out goes on into the model.
void PassOn(HtmlSink& h, Output& out);

inline void OpenStep(void* state, const char* sName) {
  HtmlInit(*static_cast<HtmlSink*>(state), sName);
}
inline void StartStep(void* state, Output& out, const ListingInfo& info) {
  HtmlStart(*static_cast<HtmlSink*>(state), out, info);
}
inline void BeginRuleStep(void* state, Output&, bool) {
  JsonBeginRule(static_cast<HtmlSink*>(state)->json);
}
inline void ListBlockStep(void* state, Output& out, const Entry& e) {
  HtmlSink& h = *static_cast<HtmlSink*>(state);
  JsonListBlock(h.json, h.jsonOut, e);
  PassOn(h, out);
}
inline void EndBlockStep(void* state, Output& out, const Entry& e, uint32_t lEnd) {
  HtmlSink& h = *static_cast<HtmlSink*>(state);
  JsonEndBlock(h.json, h.jsonOut, e, lEnd);
  PassOn(h, out);
}
inline void ListFieldStep(void* state, Output& out, const Entry& e) {
  HtmlListField(*static_cast<HtmlSink*>(state), out, e);
}
inline void AfterFieldStep(void* state, Output&, uint32_t, bool bPastStart) {
  HtmlSink& h = *static_cast<HtmlSink*>(state);
  JsonAfterField(h.json, h.jsonOut, bPastStart);
}
inline void EndRuleStep(void*, Output&, uint16_t, bool) {}
// Each value reaches the page's model the ordinary way.
inline uint32_t ListRunStep(void*, Output&, const ValueRun&) { return 0; }
inline void FinishStep(void* state, Output& out, const EndStatus& end) {
  HtmlFinish(*static_cast<HtmlSink*>(state), out, end);
}
inline void OrderStep(void* state, Output&, int wOrder) {
  JsonOrder(static_cast<HtmlSink*>(state)->json, wOrder);
}
inline void JumpStep(void* state, Output&, uint16_t, uint32_t, bool bBack) {
  HtmlJump(*static_cast<HtmlSink*>(state), bBack);
}

}  // namespace html_steps

/// Its row of routines (the table of outputs).
inline constexpr SinkSteps kHtmlSteps = {
    html_steps::OpenStep,      html_steps::StartStep,      html_steps::BeginRuleStep,
    html_steps::ListBlockStep, html_steps::EndBlockStep,   html_steps::ListFieldStep,
    html_steps::AfterFieldStep, html_steps::EndRuleStep,   html_steps::ListRunStep,
    html_steps::FinishStep,     html_steps::OrderStep,       html_steps::JumpStep};

}  // namespace vexlor

#endif  // VEXLOR_INTERPRETER_HTML_SINK_H_
