// The listing sink: where the walk hands what it found, in walk order. The
// walk decides everything about an entry (its rule, instance, offset, size,
// value, whether it is shown, hidden or zero, whether its label carries an
// instance number); a sink only formats and writes, and never reads the
// walk's, the values' or the input's state. Each output is a row of the
// table of outputs (outputs.h), which is the one place that names them: this
// file and the walk see only a row of routines and a state (the run's Sink,
// output_steps.h, calls them).
//
// The steps, in the order the walk calls them:
//   Open         by the driver, before any other step, and again once the
//                binary file's name is known: the name a Finish without
//                Start still shows. Nothing is written.
//   Start        once, after the rules have loaded, before the walk.
//   BeginRule    at the start of every rule visit.
//   ListBlock    for each instance of a block, before its members.
//   EndBlock     when a block instance's members are done (not when the
//                listing ends inside them).
//   ListField    for each instance of a data rule, after its bytes were read
//                and before the offset moves past them.
//   AfterField   after the offset has moved past a field.
//   ListRun      in place of the steps of a run of listed values of one
//                fixed-size number rule, past the start offset and within
//                the range (ValueRun: ListField and AfterField of each, and
//                with bVisits also BeginRule and EndRule, and the block's
//                ListBlock and EndBlock around each). The sink lists them as
//                those steps would, for as many as meet no point where it
//                writes its buffer out, and returns how many it listed
//                (0 always where the row says no bValueRuns); the walk takes
//                the rest the ordinary way.
//   EndRule      after the instance loop of every rule visit.
//   Order        when the byte order in force changes (ORDER, and where a
//                block or pass gives back the order before it).
//   Jump         when an AT visit of a listed part starts, and when it
//                returns.
//   Finish       called by the driver only, once, after the walk has
//                stopped: writes how the listing ended (the text listing: its
//                last line break). Also after an error before Start (a bad
//                parameter, a bad rule file); when nothing was to be listed
//                only for an output whose row says bPageWhenNothing.
// After the walk has ended (end of file, range, EXIT, an error) no further
// step comes but Finish. Before the start offset the walk may pass over
// whole instances of a field or of a block of fixed size without any step
// (none of them would be listed); the last of them before a listed entry is
// always handed on, so a sink's state at the start is as if none had been
// passed over. Every step writes to the sink's Output; a failed write is
// kept there and ends the walk at its next field.
//
// A new output provides, in a file pair of its own (<name>_sink.{h,cpp}):
// its state (a plain struct; a run calls Open on it, and Start once the
// rules have loaded; the first listing finds it zeroed, a later one as the
// listing before left it, so Open and Start set everything the steps read),
// one routine per step above with the signatures of SinkSteps, and its row
// of them as an inline constexpr SinkSteps in its header. Then, in the
// order of SinkKind (ORDER OUTPUT): its row in the table of outputs
// (outputs.h: option word, help line, the properties in which outputs
// differ), its routines and state in output_steps.h, and its .cpp in the
// interpreter's CMakeLists.txt. Nothing else names it: the entry points
// take the option, the help and the properties from the table, and the
// walk calls whichever row the run's sink has.
//
// Modes that walk many files, or pair two walks (coverage over many files,
// the difference of two listings), are a second axis, not rows of the
// table: the user still picks the output by its option, and the mode
// writes through that row. A mode drives the walk through the driver
// (listing.h: one RunState per walk, InitRun, NameBinary, RunListing,
// CloseListing) and either lets each walk write through a Sink of the
// chosen row as a listing does, or gives the walks a Sink whose output is
// captured (InitRun with a string) and hands what it concludes on to the
// chosen row as entries. Where a mode has something no step carries (a
// summary of many files), it becomes a new step of SinkSteps that every
// row provides, so the outputs stay the only writers of an Output; a mode
// never writes to an Output itself and never switches on the row.
#ifndef VEXLOR_INTERPRETER_SINK_H_
#define VEXLOR_INTERPRETER_SINK_H_

#include <cstdint>

#include "interpreter/entry.h"
#include "interpreter/output.h"

namespace vexlor {

/// One output's steps, as a row of routines; `state` is the output's own
/// state (its member of OutputStates), `out` the run's output buffer.
struct SinkSteps {
  void (*Open)(void* state, const char* sName);
  void (*Start)(void* state, Output& out, const ListingInfo& info);
  /// `bPastStart`: the current offset lies beyond the start offset.
  void (*BeginRule)(void* state, Output& out, bool bPastStart);
  void (*ListBlock)(void* state, Output& out, const Entry& e);
  /// `lEnd`: the offset where the instance's members stopped.
  void (*EndBlock)(void* state, Output& out, const Entry& e, uint32_t lEnd);
  void (*ListField)(void* state, Output& out, const Entry& e);
  /// `lOffset`: the offset after the field; `bPastStart`: it lies beyond
  /// the start offset.
  void (*AfterField)(void* state, Output& out, uint32_t lOffset,
                     bool bPastStart);
  /// `bListed`: the rule is a data rule that started an instance in this
  /// visit, and it is not (OMIT).
  void (*EndRule)(void* state, Output& out, uint16_t wRule, bool bListed);
  uint32_t (*ListRun)(void* state, Output& out, const ValueRun& r);
  void (*Finish)(void* state, Output& out, const EndStatus& end);
  /// The byte order in force changed (ORDER): values listed from here on
  /// are read in `wOrder`.
  void (*Order)(void* state, Output& out, int wOrder);
  /// A visit (AT) of a listed part jumps to `lOffset` or, `bBack`, returns
  /// there; `wIndent` is the AT's nesting level.
  void (*Jump)(void* state, Output& out, uint16_t wIndent, uint32_t lOffset,
               bool bBack);
};

}  // namespace vexlor

#endif  // VEXLOR_INTERPRETER_SINK_H_
