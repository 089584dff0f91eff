// The listing: the steps the walk calls at fixed points, each writing
// straight into the output buffer.
#ifndef VEXLOR_INTERPRETER_LISTING_H_
#define VEXLOR_INTERPRETER_LISTING_H_

#include <cstdint>

namespace vexlor {

/// Back to the state before the first line (header and offset line due).
void ResetListing();

/// At the start of every rule visit.
void BeginRule();
/// For each instance of a block: its label line unless the label is "..".
/// Returns the nesting level of the block's members.
uint16_t ListBlock(uint16_t wIndex, uint16_t wIndent, uint32_t lInstance);
/// For each instance of a data rule, after its bytes were read. `bHidden`:
/// the field ends at or before the start offset, so nothing is formatted.
void ListField(uint16_t wIndex, uint16_t wIndent, uint32_t lInstance,
               bool bZero, bool bHidden);
/// After lOffset has moved past a field.
void AfterField();
/// After the instance loop of every rule visit.
void EndRule(uint16_t wIndex);
/// The start of a value line: header, offset line, indentation, label.
/// Callers leave out the lines of (OMIT) rules themselves.
void PrintLabel(uint16_t wIndex, uint16_t wIndent, uint32_t lInstance);

}  // namespace vexlor

#endif  // VEXLOR_INTERPRETER_LISTING_H_
