// Run records: the JSON listing of schema 2 as the diff's listing children
// write it (FileRequest::run_records), where a run of values (ListRun) is
// one text line that holds the run's values as hex and what the objects
// around the values share, instead of one object per value. Two listings
// that agree over a run then agree in a few hundred bytes instead of a
// hundred per value, and the reader expands a record into the very
// objects the JSON listing writes (with the JSON sink's own steps) only
// where it needs them. Internal to vexlor: no program writes it to a user.
//
//   #R n step type offset instance rule indent flags pass
//      L:label P:path I:index hex\n
//
// (one line; the fields separated by one blank): decimal numbers, then
// label, path and index each as its length in bytes, ':' and that many
// bytes of JSON text (the rule's label, the enclosing blocks' path with
// its final '.', their instance numbers each with a ','), then the n
// values' bytes in the machine's order, two hex digits a byte. flags: 1 a
// visit per value (ValueRun::bVisits), 2 the entry is numbered, 4 it can
// repeat, 8 a file of version 1.
#ifndef VEXLOR_INTERPRETER_RUN_RECORDS_H_
#define VEXLOR_INTERPRETER_RUN_RECORDS_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "interpreter/entry.h"
#include "interpreter/output.h"

namespace vexlor {

struct JsonSink;

/// ListRun of the JSON sink when j.bRunRecords: the run as one record, or
/// none (0) where its objects are not those of one path and one set of
/// keys (bits, another byte order, a label that failed).
uint32_t JsonRunRecord(JsonSink& j, Output& out, const ValueRun& r);

/// Whether the line p[0, n) (without its line end) is a record.
inline bool IsRunRecord(const char* p, size_t n) {
  return n >= 2 && p[0] == '#' && p[1] == 'R';
}

/// The number of values of the record p[0, n); 0 when it is no record.
uint32_t RunRecordValues(const char* p, size_t n);

/// Appends to `lines` the objects of values [from, to) of the record
/// p[0, n) (without its line end), each with its line end, exactly as the
/// JSON listing would have written them; false (nothing appended) when
/// the record is not well formed.
bool ExpandRunRecord(const char* p, size_t n, std::string& lines, uint32_t from = 0,
                     uint32_t to = 0xFFFFFFFFu);

}  // namespace vexlor

#endif  // VEXLOR_INTERPRETER_RUN_RECORDS_H_
