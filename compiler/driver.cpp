// The driver: start-up state, line dispatch, and the order of the work done
// after the last line.
#include <cstdlib>
#include <string>

#include "compiler/commands.h"
#include "compiler/compiler.h"
#include "compiler/error.h"
#include "compiler/labels.h"
#include "compiler/source_lines.h"
#include "compiler/writer.h"

namespace vexlor::compiler {

const char kBanner[] =
    "Vexlor 4GL Processor, Version 1.0b\n"
    "Rule source compiler for the Vexlor file interpreter\n"
    "\n";

namespace {

struct Command {
  const char* keyword;
  Handler handler;
};

// Keywords outside the rule-type table: the options, WHILE and the block
// commands. Rule keywords are found in that table (RuleXlat), so a control
// rule added there needs no entry here.
constexpr Command kCommands[] = {
    {"(ORDER)", OrderCommand}, {"WHILE", WhileCommand},
    {"BEGIN", BlockCommand},   {"REPEAT", BlockCommand},
    {"END", EndCommand},       {"(OMIT)", OmitCommand},
    {"(OMIT0)", Omit0Command}, {"ORDER", OrderRuleCommand},
    {"AT", AtCommand},         {"NAMES", NamesCommand},
    {"LET", LetCommand},       {"CHECK", CheckCommand},
    {"IF", IfCommand},         {"ELSE", ElseCommand},
    {"SWITCH", SwitchCommand}, {"CASE", CaseCommand},
    {"DEFAULT", CaseCommand},
};

Handler HandlerFor(std::string_view keyword) {
  for (const Command& command : kCommands) {
    if (keyword == command.keyword) return command.handler;
  }
  int type = RuleXlat(keyword);
  if (type == TYPE_UNDEFINE) return UndefineCommand;
  switch (TypeInfoOf(static_cast<uint16_t>(type)).kind) {
    case KIND_CONTROL: return ControlCommand;
    case KIND_SEEK: return SeekCommand;
    case KIND_BLOCK: case KIND_FIELD: case KIND_INVALID: case KIND_BRANCH:
      break;
  }
  // A field or RECORD command, or a keyword that is none.
  return FieldCommand;
}

}  // namespace

namespace {

// A compilation state as BeginRun makes it, in memory already held.
void StartRun(Compilation& c) {
  c.ByteForward = ORDER_HOST;
  c.Version = kFormatVersion;
  c.Block.push_back(-1);
  InitLabels(c);
}

}  // namespace

std::unique_ptr<Compilation> BeginRun() {
  auto c = std::make_unique<Compilation>();
  StartRun(*c);
  return c;
}

void SetSourceName(Compilation& c, std::string_view name) { c.Name = name; }

namespace {

// What a step is, for --diagnostics: after an error in a line the run goes
// on with the next line, unless the line opens or closes a block (the
// nesting of what follows is then unknown); after an error in one rule's
// references, with the next rule; after any other error it stops.
enum StepKind { STEP_LINE, STEP_RULE, STEP_WHOLE };

// Commands whose lines shape the nesting of the rules after them.
bool IsBlockCommand(std::string_view word) {
  for (std::string_view block : {"RECORD", "BEGIN", "REPEAT", "END", "IF", "ELSE",
                                 "SWITCH", "CASE", "DEFAULT", "AT"}) {
    if (word == block) return true;
  }
  return false;
}

// Runs one step of the run; an error raised inside becomes the run's
// status, and after the first error no step runs any more. Under
// --diagnostics the error is reported in the editor's form and the run may
// go on (StepKind), ending with the error status all the same.
template <typename Step>
int Guarded(Compilation& c, StepKind kind, Step step) {
  if (c.Abend) return kErrorStatus;
  try {
    step();
    return 0;
  } catch (const SourceError& e) {
    if (!c.bDiagnostics) {
      c.Abend = true;
      c.ErrorText = e.line;
      return kErrorStatus;
    }
    ReportDiagnostic(c, e.lineNo, "error", e.message);
    c.bFailed = true;
    bool goOn = kind == STEP_RULE ||
                (kind == STEP_LINE && c.Line.count > 0 && !IsBlockCommand(c.Line.field[0]));
    if (!goOn) c.Abend = true;
    return goOn ? 0 : kErrorStatus;
  }
}

// A line the dispatch ignores: no fields, or a first field that starts
// with "#". Decided on the line as read, so that a reader may tell it from
// its first characters.
bool IsSkipped(std::string_view line) {
  size_t first = line.find_first_not_of(" \t");
  return first == std::string_view::npos || line[first] == '#';
}

void RefuseOverlong(Compilation& c) {
  Error(c, c.LineNo, "Line longer than %zu characters", kMaxLineLength);
}

}  // namespace

int TakeLine(Compilation& c, std::string_view raw) {
  return Guarded(c, STEP_LINE, [&] {
    ++c.LineNo;
    c.Line.count = 0;
    std::string_view line = raw;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > kMaxLineLength && !IsSkipped(line)) RefuseOverlong(c);
    ReadFields(raw, c.Line);
    if (c.bDiagnostics) c.LineTexts.push_back(c.Line.text);
    if (c.Line.count == 0 || c.Line.field[0][0] == '#') return;
    if (!c.Line.balanced) Error(c, c.LineNo, "Unbalanced parentheses or quotes");
    HandlerFor(c.Line.field[0])(c);
  });
}

int TakeOverlongLine(Compilation& c) {
  return Guarded(c, STEP_LINE, [&] {
    ++c.LineNo;
    c.Line.count = 0;
    if (c.bDiagnostics) c.LineTexts.emplace_back();
    RefuseOverlong(c);
  });
}

int TakeText(Compilation& c, std::string_view text) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  while (!text.empty() && !c.Abend) {
    size_t end = text.find('\n');
    TakeLine(c, text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return c.Abend ? kErrorStatus : 0;
}

namespace {

// --diagnostics: every error and warning in the editor's form goes to
// standard error in place of the usual lines; the compiled rules only when
// there was no error.
Outcome DiagnosticOutcome(Compilation& c, std::string rules) {
  for (const std::string& warning : c.Warnings) {
    // A warning reads "Line N, message".
    Count line = std::strtoll(warning.c_str() + 5, nullptr, 10);
    size_t comma = warning.find(", ");
    ReportDiagnostic(c, line, "warning",
                     comma == std::string::npos ? warning : warning.substr(comma + 2));
  }
  if (c.bFailed || c.Abend) return {kErrorStatus, "", c.DiagnosticText, ""};
  return {0, std::move(rules), "", c.DiagnosticText};
}

}  // namespace

Outcome FinishRun(Compilation& c) {
  std::string rules;
  // The errors after the last line come in the order of the checks, then
  // rule by rule; only the first counts without --diagnostics.
  c.Line.count = 0;
  int status = Guarded(c, STEP_WHOLE, [&] {
    if (c.Rule == 0) Error(c, c.LineNo, "No rules specified");
    if (c.Rule > MaxRulesIn(c.Version)) Error(c, c.LineNo, "Too many rules");
    if (c.IfPending) Error(c, c.IfPending, "No rule specified after WHILE command");
    // The top level is a ring: its last rule leads back to rule 0.
    SetNext(c, c.LastAddr, 0);
    if (!c.Branches.empty()) {
      Error(c, c.RuleLine[c.Branches.back().rule], "No corresponding END");
    }
    if (c.Block.size() > 1) {
      Error(c, c.RuleLine[c.Block.back()], "No corresponding END");
    }
    if (RemoveLabel(c)) Error(c, c.RuleLine[c.LastAddr], "No corresponding END");
  });
  for (int x = 0; x < c.Rule && status == 0; ++x) {
    status = Guarded(c, STEP_RULE, [&] {
      ResolveSize(c, x);
      ResolveCount(c, x);
      ResolveUndefine(c, x);
      ResolveWhile(c, x);
      ResolveComputed(c, x);
      WarnSelfReference(c, x);
    });
  }
  if (status == 0 && !c.bFailed) {
    status = Guarded(c, STEP_WHOLE, [&] {
      ApplyOmits(c);
      ResolveNames(c);
      rules = WriteRules(c);
    });
  }
  if (c.bDiagnostics) return DiagnosticOutcome(c, std::move(rules));
  if (status != 0) return {status, "", c.ErrorText, ""};
  std::string warnings;
  for (const std::string& warning : c.Warnings) {
    warnings += "Warning: (" + c.Name + ") " + warning + "\n";
  }
  return {0, std::move(rules), "", std::move(warnings)};
}

Outcome Compile(std::string_view name, std::string_view text) {
  // One state for every call, made once and put back as new after each
  // run: making the rule table's columns anew (and destroying them) cost
  // more than compiling a short source (the fuzz targets compile one per
  // input). The columns keep their room; what the run made is let go
  // before it returns, so that a call keeps no memory of its own.
  static thread_local std::unique_ptr<Compilation> kept;
  if (!kept) kept = std::make_unique<Compilation>();
  Compilation& c = *kept;
  StartRun(c);
  SetSourceName(c, name);
  TakeText(c, text);
  Outcome outcome = FinishRun(c);
  ClearRuleRows(c);
  static_cast<RunRest&>(c) = RunRest{};
  return outcome;
}

}  // namespace vexlor::compiler
