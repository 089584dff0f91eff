// The JSON listing: JSON Lines, one object a line, for programs to read.
// Its steps are those of sink.h, and it shows exactly the values the text
// listing shows:
//
//   {"file":"data.bin","order":"LSB","size":5}      once, after the rules
//   {"offset":0,"size":1,"path":"COUNT","type":"TINY","value":2,"shown":"2"}
//   {"offset":1,"path":"ITEM[0]","type":"RECORD"}    a labelled block
//   {"offset":1,"size":2,"path":"ITEM[0].VALUE","type":"SHORT",
//    "value":4660,"shown":"4660"}
//   {"offset":1,"path":"ITEM[0]","type":"END","size":2}
//   {"offset":5,"size":3,"path":"NAME[0]","type":"ASCII","text":"Hi!"}
//   {"end":"eof","offset":8}                         last, how it ended
//
// "path" is the labels of the enclosing labelled blocks and the entry's
// own, joined by ".", each with "[N]" where the text listing shows (NN).
// "value" is a JSON number (hex types too, unsigned; a float that is not
// finite as "NaN", "Infinity" or "-Infinity"); "shown" is the text
// listing's text of the value. An ASCII object holds one run of listed
// instances of one rule visit, split where instances are hidden and every
// kJsonRunMax bytes; its "text" keeps every byte (see JsonText). A HEX
// object is one line of the text listing's dump (up to 16 bytes, "text"
// their bytes), an ASCIIZ object one zero-terminated text (or a piece of
// a long one; "text" without the terminator, "size" with it). The end
// line's "end" is "eof", "range", "exit" or "error" (then with "message"),
// with "note" when standard error got a note after the listing.
//
// The buffer goes out only after a complete object: each object is made
// whole in the pending output, and an ASCII run is kept whole there while
// it grows; when the buffer is full, the objects before it go out and the
// run moves to the buffer's start.
#ifndef VEXLOR_INTERPRETER_JSON_SINK_H_
#define VEXLOR_INTERPRETER_JSON_SINK_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "format/rule_format.h"
#include "interpreter/entry.h"
#include "interpreter/output.h"
#include "interpreter/json_text.h"
#include "interpreter/sink.h"

namespace vexlor {

/// Bytes of text per ASCII object at most: the longest run, escaped,
/// still fits the output buffer beside its keys.
constexpr uint32_t kJsonRunMax = 2048;

/// Room for the path of the enclosing blocks, so that the longest object
/// still fits the output buffer; a block whose members' path would not fit
/// ends the listing with an error (every level of a path is kept or none).
constexpr size_t kJsonPathMax = 3072;

/// Longest object start JsonSink keeps per rule (most are far shorter).
constexpr size_t kJsonHeadMax = 64;

/// Room for the instance numbers of the enclosing blocks in schema 2's
/// "index"; numbers nested deeper than that are left out, as the path
/// leaves out labels.
constexpr size_t kJsonIndexMax = 384;

struct JsonSink {
  // Schema 2: every rule that can repeat carries its instance number in the
  // path (bRepeatMask 1, else 0), and each object its pass, label and
  // index.
  uint8_t bSchema2;
  uint8_t bRepeatMask;
  const uint32_t* pPass;  // the pass the entries belong to
  // The path of the enclosing labelled blocks, as JSON string text: the
  // members at nesting level n start their path at saPath[waPathEnd[n]].
  char saPath[kJsonPathMax];
  uint16_t waPathEnd[kMaxRulesV1 + 1];
  // Schema 2: the instance numbers in that path, as JSON text ("0,3,"):
  // the members at level n start with saIndex[0 .. waIndexEnd[n]).
  char saIndex[kJsonIndexMax];
  uint16_t waIndexEnd[kMaxRulesV1 + 1];
  // A number for each nesting level's path, new whenever that path
  // changes, and the number of the level above it was made on.
  uint32_t laPathGen[kMaxRulesV1 + 1];
  uint32_t laPathBase[kMaxRulesV1 + 1];
  uint32_t lPathGens;
  // Each rule's label as JSON string text, made at its first entry.
  char saLabel[kMaxRulesV1][kLabelField * kJsonByteMax];
  uint8_t baLabelLen[kMaxRulesV1];
  uint8_t baLabelMade[kMaxRulesV1];
  // Each rule's object text from "size" to the end of its path (without
  // "[N]"), kept while the path and the size stay the same; 0: none.
  char saHead[kMaxRulesV1][kJsonHeadMax];
  uint8_t baHeadLen[kMaxRulesV1];
  uint16_t waHeadLevel[kMaxRulesV1];
  uint32_t laHeadGen[kMaxRulesV1];
  uint32_t laHeadSize[kMaxRulesV1];
  // Labelled blocks whose RECORD object is pending or written: the number
  // of discards when it was made; 0 for none. A discard drops the objects
  // made since the last one, so their END is not written either.
  uint32_t laRecordMade[kMaxRulesV1 + 1];
  uint32_t lDiscards;
  // The ASCII run that can still grow: the pending output ends with its
  // object, which is always complete.
  int bInRun;
  // Version 1: values of the newer types, names and orders go the general
  // way; "order" is written while the order in force is not the header's.
  bool bNewer;
  bool bOutOfLine;  // bNewer or bSchema2: entries go the slower way
  bool bRunRecords;  // schema 2: a run of values is one record line
                     // (run_records.h), not one object each
  bool bOtherOrder;
  int wHeaderOrder;
  uint16_t wRunRule;
  uint32_t lRunNext;    // the instance that would continue it
  uint32_t lRunBytes;   // bytes of text so far
  size_t nRunStart;     // where its object starts in the buffer
  size_t nRunSize;      // where its "size" digits are
  size_t nRunDigits;    // how many there are
  size_t nRunEnd;       // the pending bytes after its object
  // Where a run waits while the objects before it are written out.
  char saRunCopy[kOutputBufferSize];
};

void JsonStart(JsonSink& j, Output& out, const ListingInfo& info);
void JsonBeginRule(JsonSink& j);
void JsonListBlock(JsonSink& j, Output& out, const Entry& e);
void JsonEndBlock(JsonSink& j, Output& out, const Entry& e, uint32_t lEnd);
void JsonListField(JsonSink& j, Output& out, const Entry& e);
/// What AfterField does before the start offset.
void JsonDropBeforeStart(JsonSink& j, Output& out);
inline void JsonAfterField(JsonSink& j, Output& out, bool bPastStart) {
  if (!bPastStart) JsonDropBeforeStart(j, out);
}

/// The common case of JsonListField, in place: one more listed ASCII byte
/// that needs no escape, of the open run, with room for it and a size that
/// grows without a carry. False (nothing done) otherwise.
inline bool JsonExtendPlain(JsonSink& j, Output& out, const Entry& e) {
  if (!(j.bInRun && e.wShown == SHOW_LISTED && !e.bLabelFailed &&
        e.wType == TYPE_ASCII && e.wRule == j.wRunRule &&
        e.lInstance == j.lRunNext && j.lRunBytes < kJsonRunMax &&
        out.nPending == j.nRunEnd &&
        kOutputBufferSize - j.nRunEnd >= kJsonByteMax + 4))
    return false;
  unsigned char b = e.pValue[0];
  char* last = out.saBuf + j.nRunSize + j.nRunDigits - 1;
  if (b < 0x20 || b >= 0x7F || b == '"' || b == '\\' || *last == '9')
    return false;
  // The byte over the run's closing "}\n, which moves behind it.
  char* p = out.saBuf + j.nRunEnd - 3;
  p[0] = static_cast<char>(b);
  memcpy(p + 1, "\"}\n", 3);
  ++*last;
  ++j.nRunEnd;
  ++j.lRunBytes;
  ++j.lRunNext;
  out.nPending = j.nRunEnd;
  return true;
}

/// The values of a run, one object each, while the room left holds one.
uint32_t JsonListRun(JsonSink& j, Output& out, const ValueRun& r);

/// The end line; also when the listing ends before Start.
void JsonFinish(JsonSink& j, Output& out, const EndStatus& end);
/// The byte order in force: values read in another order than the
/// header's carry "order".
void JsonOrder(JsonSink& j, int wOrder);

namespace json_steps {

inline JsonSink& State(void* state) { return *static_cast<JsonSink*>(state); }
inline void OpenStep(void*, const char*) {}
inline void StartStep(void* state, Output& out, const ListingInfo& info) {
  JsonStart(State(state), out, info);
}
inline void BeginRuleStep(void* state, Output&, bool) { JsonBeginRule(State(state)); }
inline void ListBlockStep(void* state, Output& out, const Entry& e) {
  JsonListBlock(State(state), out, e);
}
inline void EndBlockStep(void* state, Output& out, const Entry& e, uint32_t lEnd) {
  JsonEndBlock(State(state), out, e, lEnd);
}
inline void ListFieldStep(void* state, Output& out, const Entry& e) {
  if (!JsonExtendPlain(State(state), out, e)) JsonListField(State(state), out, e);
}
inline void AfterFieldStep(void* state, Output& out, uint32_t, bool bPastStart) {
  JsonAfterField(State(state), out, bPastStart);
}
inline void EndRuleStep(void*, Output&, uint16_t, bool) {}
inline uint32_t ListRunStep(void* state, Output& out, const ValueRun& r) {
  return JsonListRun(State(state), out, r);
}
inline void FinishStep(void* state, Output& out, const EndStatus& end) {
  JsonFinish(State(state), out, end);
}
inline void OrderStep(void* state, Output&, int wOrder) {
  JsonOrder(State(state), wOrder);
}
// A visit's values stand at their own offsets: nothing to mark.
inline void JumpStep(void* state, Output&, uint16_t, uint32_t, bool) {
  State(state).bInRun = 0;
}

}  // namespace json_steps

/// Its row of routines (the table of outputs).
inline constexpr SinkSteps kJsonSteps = {
    json_steps::OpenStep,      json_steps::StartStep,      json_steps::BeginRuleStep,
    json_steps::ListBlockStep, json_steps::EndBlockStep,   json_steps::ListFieldStep,
    json_steps::AfterFieldStep, json_steps::EndRuleStep,   json_steps::ListRunStep,
    json_steps::FinishStep,     json_steps::OrderStep,       json_steps::JumpStep};

}  // namespace vexlor

#endif  // VEXLOR_INTERPRETER_JSON_SINK_H_
