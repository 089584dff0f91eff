// The driver: start-up state, line dispatch, and the order of the work done
// after the last line.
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

std::unique_ptr<Compilation> BeginRun() {
  auto c = std::make_unique<Compilation>();
  c->ByteForward = ORDER_HOST;
  c->Version = kFormatVersion;
  c->Block.push_back(-1);
  InitLabels(*c);
  return c;
}

void SetSourceName(Compilation& c, std::string_view name) { c.Name = name; }

namespace {

// Runs one step of the run; an error raised inside becomes the run's
// status, and after the first error no step runs any more.
template <typename Step>
int Guarded(Compilation& c, Step step) {
  if (c.Abend) return kErrorStatus;
  try {
    step();
    return 0;
  } catch (const SourceError& e) {
    c.Abend = true;
    c.ErrorText = e.line;
    return kErrorStatus;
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
  return Guarded(c, [&] {
    ++c.LineNo;
    std::string_view line = raw;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > kMaxLineLength && !IsSkipped(line)) RefuseOverlong(c);
    ReadFields(raw, c.Line);
    if (c.Line.count == 0 || c.Line.field[0][0] == '#') return;
    HandlerFor(c.Line.field[0])(c);
  });
}

int TakeOverlongLine(Compilation& c) {
  return Guarded(c, [&] {
    ++c.LineNo;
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

Outcome FinishRun(Compilation& c) {
  std::string rules;
  int status = Guarded(c, [&] {
    if (c.Rule == 0) Error(c, c.LineNo, "No rules specified");
    if (c.Rule > MaxRulesIn(c.Version)) Error(c, c.LineNo, "Too many rules");
    if (c.IfPending) Error(c, c.IfPending, "No rule specified after WHILE command");
    // The top level is a ring: its last rule leads back to rule 0.
    SetNext(c, c.LastAddr, 0);
    if (c.Block.size() > 1) {
      Error(c, c.RuleLine[c.Block.back()], "No corresponding END");
    }
    if (RemoveLabel(c)) Error(c, c.RuleLine[c.LastAddr], "No corresponding END");
    for (int x = 0; x < c.Rule; ++x) {
      ResolveSize(c, x);
      ResolveCount(c, x);
      ResolveUndefine(c, x);
      ResolveWhile(c, x);
      WarnSelfReference(c, x);
    }
    ApplyOmits(c);
    ResolveNames(c);
    rules = WriteRules(c);
  });
  if (status != 0) return {status, "", c.ErrorText, ""};
  std::string warnings;
  for (const std::string& warning : c.Warnings) {
    warnings += "Warning: (" + c.Name + ") " + warning + "\n";
  }
  return {0, std::move(rules), "", std::move(warnings)};
}

Outcome Compile(std::string_view name, std::string_view text) {
  std::unique_ptr<Compilation> c = BeginRun();
  SetSourceName(*c, name);
  TakeText(*c, text);
  return FinishRun(*c);
}

}  // namespace vexlor::compiler
