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

void Swap2(unsigned char* p);
void Swap4(unsigned char* p);
void Swap8(unsigned char* p);

/// The current value of the rule `wRef` names (65535: the current offset) as
/// a signed 32-bit number in `lValue`. Returns the value's state; when it is
/// undefined (0) or VALUE_ERROR, `lValue` is not set.
uint16_t RuleValue(RunState& run, uint16_t wRef, int32_t* lValue);

/// The value in the uValue of an SFLOAT or DFLOAT rule, as a double (exact
/// for an SFLOAT).
double FloatField(const Rule& rule);

/// How many instances rule `wIndex` runs, as an unsigned number, in
/// `lCount`. False when a reference fails (the run has ended).
bool InstanceCount(RunState& run, uint16_t wIndex, uint32_t* lCount);

}  // namespace vexlor

#endif  // VEXLOR_INTERPRETER_VALUES_H_
