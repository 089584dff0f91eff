// The label table: absolute labels of fields and RECORDs to rule numbers,
// the nesting that open RECORDs give, and the last rule of the current level.
#ifndef VEXLOR_COMPILER_LABELS_H_
#define VEXLOR_COMPILER_LABELS_H_

#include <string>
#include <string_view>

#include "compiler/state.h"

namespace vexlor::compiler {

/// Sets up the top level ("") and .OFFSET, both naming rule -1, and .PEEK
/// naming rule -2.
void InitLabels(Compilation& c);

/// Enters `label` under the innermost open RECORD with rule number Rule and
/// opens its level; "Label already defined: " if the absolute label exists.
void AddLabel(Compilation& c, std::string_view label);

/// The rule that `label` names on the innermost open level (without the
/// enclosing RECORDs), or -2 when it names none there.
Count LevelLabel(const Compilation& c, std::string_view label);

/// Refuses a label a field or LET may not define: characters outside the
/// label form, or longer than a rule file holds.
void RefuseBadLabel(const Compilation& c, std::string_view label);

/// For a rule past the table: checks `label` against the open RECORD's
/// labels, as AddLabel does, while that RECORD is in the table, but keeps
/// nothing. A RECORD (`opens`) is counted in OpenPastTable.
void PassLabel(Compilation& c, std::string_view label, bool opens);

/// Closes the innermost level, leaving its rule in LastAddr; returns 1 when
/// a level was closed, 0 at the top level (LastAddr is then -1).
int RemoveLabel(Compilation& c);

/// Finds the rule an absolute label (or .OFFSET, .PEEK) names, spelled exactly as
/// in the source; false when `text` is not a label.
bool LookupLabel(const Compilation& c, std::string_view text, Count* rule);

/// What a count, size or WHILE operand reads as once every label is known.
enum ValueKind { VALUE_INVALID, VALUE_NUMBER, VALUE_RULE, VALUE_RECORD };

/// Reads `text` as a label, giving its rule number in `value` (VALUE_RECORD
/// when that rule is a RECORD, which no value may reference), or else as a
/// number (ParseValue). `value` is left alone for VALUE_INVALID.
ValueKind ReadValue(const Compilation& c, std::string_view text, int64_t* value);

/// The rule number of the innermost open RECORD, -1 at the top level.
Count OpenRecord(const Compilation& c);

/// The absolute label of an entry, dot-joined from the top level down.
std::string AbsoluteLabel(const Compilation& c, int entry);

}  // namespace vexlor::compiler

#endif  // VEXLOR_COMPILER_LABELS_H_
