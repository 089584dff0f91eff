// Field values: reading one field from the binary file in the file's byte
// order, and turning rule references into numbers. Failures end the run
// through Fail and are returned as false (or VALUE_ERROR).
#ifndef VEXLOR_INTERPRETER_VALUES_H_
#define VEXLOR_INTERPRETER_VALUES_H_

#include <cstdint>

namespace vexlor {

struct RunState;
struct Rule;

/// RuleValue's result when the reference cannot be evaluated (the run has
/// ended with an error).
constexpr uint16_t VALUE_ERROR = 0xFFFF;

/// Reads the next field of data rule `wIndex` (`n` bytes) into its uValue,
/// in the machine's byte order, and marks the value defined; `bZero` tells
/// whether all its bytes are zero. False when the run has ended: at the end
/// of the file (END_EOF) or on a short or failed read (an error).
bool ReadField(RunState& run, uint16_t wIndex, uint32_t n, bool* bZero);

/// Reads the next `n` bytes into `dst`, as they stand in the file, for a
/// field `lBefore` bytes of which were read already (a bit field's byte).
/// False when the run has ended, as for ReadField: at the end of the file
/// before any byte of the field (END_EOF), on a short read (an error).
bool ReadBytes(RunState& run, unsigned char* dst, uint32_t n,
               uint32_t lBefore);

/// The end of a read of `n` bytes that got `r`: true when it is whole,
/// else the run ends as ReadBytes says.
bool ReadComplete(RunState& run, long r, uint32_t n, uint32_t lBefore);

void Swap2(unsigned char* p);
void Swap4(unsigned char* p);
void Swap8(unsigned char* p);

/// The current value of the rule `wRef` names (65535: the current offset,
/// 65534: the byte there) as a signed 32-bit number in `lValue`: the first
/// types' values as they always were, a newer type's value cut to its low
/// 32 bits. Returns the value's state; when it is undefined (0) or
/// VALUE_ERROR, `lValue` is not set.
uint16_t RuleValue(RunState& run, uint16_t wRef, int32_t* lValue);

/// An exact integer, -2^63 to 2^64-1: `uBits` holds a negative number in
/// two's complement, so numbers of one sign order as their bits do.
struct Number {
  bool bNegative;
  uint64_t uBits;
};

inline Number SignedNumber(int64_t v) {
  return {v < 0, static_cast<uint64_t>(v)};
}

/// -1, 0 or 1 as a is below, equal to or above b.
inline int CompareNumbers(Number a, Number b) {
  if (a.bNegative != b.bNegative) return a.bNegative ? -1 : 1;
  return a.uBits < b.uBits ? -1 : a.uBits > b.uBits ? 1 : 0;
}

/// A field's value as it is listed, as an exact number (NAMES compare with
/// it): the X types unsigned, TINY, SHORT and LONG signed, the rest as
/// RuleNumber reads them.
Number ShownNumber(const Rule& rule);

/// RuleValue's exact reading: unsigned types zero-extended, 8-byte types in
/// full, the first types' values as RuleValue gives them.
uint16_t RuleNumber(RunState& run, uint16_t wRef, Number* value);

/// A count, size, ASCIIZ maximum or SEEK target taken from reference
/// `wRef`: a value of the first types as its 32 bits (so -1 is 0xFFFFFFFF,
/// no limit), a newer type's value only when it lies in 0..0xFFFFFFFF, else
/// the run fails with "Value of <label> does not fit in 32 bits". `bLimited`
/// (when given) is false for a negative value of the first types. Returns
/// the state as RuleValue does.
uint16_t RuleValue32(RunState& run, uint16_t wRef, uint32_t* lValue,
                     bool* bLimited);

/// The byte at the current offset, not taken; false at the end of the file
/// (or, with the run ended, on a read error).
bool PeekByte(RunState& run, uint8_t* value);

/// The next byte of a field that reads byte by byte (ASCIIZ), `lDone`
/// bytes after the field's start. False when the run has ended: at the end
/// of the file (without error when no byte of the field was read, else
/// "Unexpected EOF on read"), a read error, a file that changed, or
/// offsets past 0xFFFFFFFF.
bool NextFieldByte(RunState& run, uint32_t lDone, uint8_t* value);

/// Moves the binary file on by `n` bytes without reading them as fields.
/// False when the run has ended: the file ends first ("SEEK beyond the end
/// of the file"), it changed, or a read fails.
bool SkipBytes(RunState& run, uint32_t n);

/// The value in the uValue of an SFLOAT or DFLOAT rule, as a double (exact
/// for an SFLOAT).
double FloatField(const Rule& rule);

/// How many instances rule `wIndex` runs, as an unsigned number, in
/// `lCount`. False when a reference fails (the run has ended).
bool InstanceCount(RunState& run, uint16_t wIndex, uint32_t* lCount);

/// Whether `lCount`, the count rule `wIndex` ran under, is a number of
/// instances rather than no limit: not a negative number of the first
/// types (-1 among them), nor a reference to a value not read (the state
/// the referenced rule has now stands for the state it had).
bool CountIsLimited(const RunState& run, uint16_t wIndex, uint32_t lCount);

}  // namespace vexlor

#endif  // VEXLOR_INTERPRETER_VALUES_H_
