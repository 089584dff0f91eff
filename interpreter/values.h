// Field values: reading one field from the binary file in the file's byte
// order, and turning rule references into numbers.
#ifndef VEXLOR_INTERPRETER_VALUES_H_
#define VEXLOR_INTERPRETER_VALUES_H_

#include <cstdint>

namespace vexlor {

struct Rule;

/// Bytes a data rule of type `wType` reads (0 for non-data types).
uint32_t FieldSize(uint16_t wType);

/// Reads the next field of data rule `wIndex` into its uValue, in the
/// machine's byte order, and marks the value defined. Returns the number of
/// bytes read; `bZero` tells whether all of them are zero. Ends the listing
/// at the end of the file, and the program on a short or failed read.
uint32_t ReadField(uint16_t wIndex, bool* bZero);

void Swap2(unsigned char* p);
void Swap4(unsigned char* p);
void Swap8(unsigned char* p);

/// The current value of the rule `wRef` names (65535: the current offset) as
/// a signed 32-bit number in `lValue`. Returns the value's state; when it is
/// undefined (0), `lValue` is not set.
uint16_t RuleValue(uint16_t wRef, int32_t* lValue);

/// The value in the uValue of an SFLOAT or DFLOAT rule, as a double (exact
/// for an SFLOAT).
double FloatField(const Rule& rule);

/// How many instances rule `wIndex` runs, as an unsigned number.
uint32_t InstanceCount(uint16_t wIndex);

}  // namespace vexlor

#endif  // VEXLOR_INTERPRETER_VALUES_H_
