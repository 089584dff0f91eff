// The command handlers, one per command of the rule language, and the
// resolutions they leave for the work after the last line.
#ifndef VEXLOR_COMPILER_COMMANDS_H_
#define VEXLOR_COMPILER_COMMANDS_H_

#include "compiler/state.h"

namespace vexlor::compiler {

/// A handler works on c.Line, the line being read; it ends the run through
/// Error on the first failing check.
using Handler = void (*)(Compilation& c);

// Field and RECORD lines (fields.cpp).
void FieldCommand(Compilation& c);

// Blocks, control rules and options (blocks.cpp).
void BlockCommand(Compilation& c);      // BEGIN, REPEAT
void EndCommand(Compilation& c);        // END [size]
void WhileCommand(Compilation& c);      // WHILE op1 operator op2
void ControlCommand(Compilation& c);    // RETURN NEXT EXIT BREAK RESCIND
void UndefineCommand(Compilation& c);   // UNDEFINE label
void SeekCommand(Compilation& c);       // SEEK offset
void OrderCommand(Compilation& c);      // (ORDER) LSB|MSB
void OmitCommand(Compilation& c);       // (OMIT) label
void Omit0Command(Compilation& c);      // (OMIT0) label

// What modern formats hold (modern.cpp).
void OrderRuleCommand(Compilation& c);  // ORDER LSB|MSB
void AtCommand(Compilation& c);         // AT offset [count]
void NamesCommand(Compilation& c);      // NAMES label value name ...
/// The newer field type a keyword names (BITS, CODE ...), or -1.
int ModernFieldXlat(std::string_view word);
bool IsModernField(int type);
/// Whether the type's third field is required (its width or its bytes).
bool ModernNeedsThirdField(int type);
/// Takes the third field of a newer field rule `n` of type `type`: a fixed
/// width into its size, a text's bytes into its size text; `count` is left
/// as the instance count ("" for the types whose third field is no count).
/// Marks the run version 1.
void TakeModernWidth(Compilation& c, Count n, int type, std::string_view third,
                     std::string_view* count);
/// After all rules are resolved: each NAMES pair's label and value.
void ResolveNames(Compilation& c);

// The computing commands (branches.cpp).
void LetCommand(Compilation& c);        // LET name expression
void CheckCommand(Compilation& c);      // CHECK (expression) "message"
void IfCommand(Compilation& c);         // IF (expression)
void ElseCommand(Compilation& c);       // ELSE
void SwitchCommand(Compilation& c);     // SWITCH (expression)
void CaseCommand(Compilation& c);       // CASE value..., DEFAULT
/// END closing the innermost structure when that is an IF or SWITCH; false
/// when it is another (or none).
bool EndBranch(Compilation& c);
/// Refuses a rule directly in a SWITCH, before its first CASE or DEFAULT.
void RefuseOutsideCase(const Compilation& c);

/// After the last line, for rule x in this order: its size and instance
/// count (fields.cpp), then its UNDEFINE target and WHILE operands
/// (blocks.cpp). A block without size gets SIZE_NONE.
void ResolveSize(Compilation& c, int x);
void ResolveCount(Compilation& c, int x);
void ResolveUndefine(Compilation& c, int x);
void ResolveWhile(Compilation& c, int x);
/// With -w: a three-field WHILE that compares an XTINY or XSHORT with a
/// hex number it can never equal (it compares sign-extended) gets a
/// warning.
void WarnSignedCompare(Compilation& c, int x);
/// The expression of a LET, IF, SWITCH or CHECK, and a CASE's values.
void ResolveComputed(Compilation& c, int x);

/// After all rules are resolved: the (OMIT) marks, then the (OMIT0) marks.
void ApplyOmits(Compilation& c);

/// After rule x is resolved: a block whose size or count names one of its
/// own members gets a warning (its first instance is not limited by it).
void WarnSelfReference(Compilation& c, int x);

}  // namespace vexlor::compiler

#endif  // VEXLOR_COMPILER_COMMANDS_H_
