// The listing sink: where the walk hands what it found, in walk order. The
// walk decides everything about an entry (its rule, instance, offset, size,
// value, whether it is shown, hidden or zero, whether its label carries an
// instance number); a sink only formats and writes, and never reads the
// walk's or the values' state. The text listing is one sink; each further
// output is another kind with its own file, added to SinkKind and to the
// switches below.
//
// The steps, in the order the walk calls them:
//   Start        once, after the rules have loaded, before any other step.
//   BeginRule    at the start of every rule visit.
//   ListBlock    for each instance of a block, before its members.
//   EndBlock     when a block instance's members are done (not when the
//                listing ends inside them).
//   ListField    for each instance of a data rule, after its bytes were read
//                and before the offset moves past them.
//   AfterField   after the offset has moved past a field.
//   EndRule      after the instance loop of every rule visit.
//   Finish       called by the entry point only, once, after the walk has
//                stopped: writes how the listing ended (the text listing: its
//                last line break). Also after an error before Start (a bad
//                parameter, a bad rule file); not when nothing was to be
//                listed.
// After the walk has ended (end of file, range, EXIT, an error) no further
// step comes but Finish. Before the start offset the walk may pass over
// whole instances of a field or of a block of fixed size without any step
// (none of them would be listed); the last of them before a listed entry is
// always handed on, so a sink's state at the start is as if none had been
// passed over. Every step writes to the sink's Output; a failed
// write is kept there and ends the walk at its next field.
#ifndef VEXLOR_INTERPRETER_SINK_H_
#define VEXLOR_INTERPRETER_SINK_H_

#include <cstdint>
#include <string>

#include "interpreter/entry.h"
#include "interpreter/html_sink.h"
#include "interpreter/json_sink.h"
#include "interpreter/output.h"
#include "interpreter/text_sink.h"

namespace vexlor {

struct EndStatus;

enum SinkKind : uint8_t {
  SINK_TEXT,  // the text listing
  SINK_JSON,  // JSON Lines, for programs to read
  SINK_HTML,  // one HTML page: the JSON listing over the bytes
};

struct Sink {
  SinkKind kind;
  Output out;
  TextSink text;
  JsonSink json;  // also the HTML view's model
  HtmlSink html;
};

// The dispatch: one switch per step, no default, so that a kind left out is
// a compiler warning.
inline void SinkStart(Sink& s, const ListingInfo& info) {
  switch (s.kind) {
    case SINK_TEXT: TextStart(s.text, info); return;
    case SINK_JSON: JsonStart(s.json, s.out, info); return;
    case SINK_HTML: HtmlStart(s.html, s.json, s.out, info); return;
  }
}

/// `bPastStart`: the current offset lies beyond the start offset.
inline void SinkBeginRule(Sink& s, bool bPastStart) {
  switch (s.kind) {
    case SINK_TEXT: TextBeginRule(s.text, s.out, bPastStart); return;
    case SINK_JSON:
    case SINK_HTML: JsonBeginRule(s.json); return;
  }
}

inline void SinkListBlock(Sink& s, const Entry& e) {
  switch (s.kind) {
    case SINK_TEXT: TextListBlock(s.text, s.out, e); return;
    case SINK_JSON:
    case SINK_HTML: JsonListBlock(s.json, s.out, e); return;
  }
}

/// `lEnd`: the offset where the instance's members stopped.
inline void SinkEndBlock(Sink& s, const Entry& e, uint32_t lEnd) {
  switch (s.kind) {
    case SINK_TEXT: (void)e; (void)lEnd; return;
    case SINK_JSON:
    case SINK_HTML: JsonEndBlock(s.json, s.out, e, lEnd); return;
  }
}

inline void SinkListField(Sink& s, const Entry& e) {
  switch (s.kind) {
    case SINK_TEXT: TextListField(s.text, s.out, e); return;
    case SINK_JSON: JsonListField(s.json, s.out, e); return;
    case SINK_HTML: HtmlListField(s.html, s.json, s.out, e); return;
  }
}

/// `lOffset`: the offset after the field; `bPastStart`: it lies beyond the
/// start offset.
inline void SinkAfterField(Sink& s, uint32_t lOffset, bool bPastStart) {
  switch (s.kind) {
    case SINK_TEXT: (void)lOffset; TextAfterField(s.text, s.out, bPastStart);
      return;
    case SINK_JSON:
    case SINK_HTML: JsonAfterField(s.json, s.out, bPastStart); return;
  }
}

/// `bListed`: the rule is a data rule that started an instance in this
/// visit, and it is not (OMIT).
inline void SinkEndRule(Sink& s, uint16_t wRule, bool bListed) {
  switch (s.kind) {
    case SINK_TEXT: (void)wRule; TextEndRule(s.text, s.out, bListed); return;
    case SINK_JSON:
    case SINK_HTML: (void)wRule; (void)bListed; return;
  }
}

inline void SinkFinish(Sink& s, const EndStatus& end) {
  switch (s.kind) {
    case SINK_TEXT: (void)end; OutChar(s.out, '\n'); return;
    case SINK_JSON: JsonFinish(s.json, s.out, end); return;
    case SINK_HTML: HtmlFinish(s.html, s.json, s.out, end); return;
  }
}

}  // namespace vexlor

#endif  // VEXLOR_INTERPRETER_SINK_H_
