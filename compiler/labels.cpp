/*
 * Keeps labels as a tree: c.Addr holds entries with their parent's index, rule and own name, and
 * c.AddrIndex finds an entry by parent and name. AbsLabel is the open level; AddLabel moves it
 * down to the new entry, RemoveLabel back up to the parent. Closed entries stay, so LookupLabel
 * still reaches them. InitLabels must run first, because AbsLabel has to index an existing entry.
 */
#include "compiler/labels.h"

#include "compiler/error.h"
#include "compiler/source_lines.h"

namespace vexlor::compiler {
namespace {

// Gives "3.A" for A under entry 3. The number ends at the first dot, so two parents never share a
// key.
std::string Key(int parent, std::string_view name) {
  std::string key = std::to_string(parent);
  key += '.';
  key += name;
  return key;
}

// The child of `parent` labelled `name`, or -1.
int Child(const Compilation& c, int parent, std::string_view name) {
  auto it = c.AddrIndex.find(Key(parent, name));
  return it == c.AddrIndex.end() ? -1 : it->second;
}

}  // namespace

void InitLabels(Compilation& c) {
  c.Addr.clear();
  c.AddrIndex.clear();
  // Push order fixes the indices that kTopLevel, kOffsetEntry and kPeekEntry stand for. These
  // entries get no AddrIndex key, so Child never finds them.
  c.Addr.push_back({-1, -1, ""});
  c.Addr.push_back({-1, REF_OFFSET, ".OFFSET"});
  c.Addr.push_back({-1, REF_PEEK, ".PEEK"});
  c.AbsLabel = kTopLevel;
  c.LastAddr = -1;
  c.OpenPastTable = 0;
}

namespace {

void RefuseDuplicate(const Compilation& c, std::string_view label) {
  if (Child(c, c.AbsLabel, label) >= 0) {
    std::string name = AbsoluteLabel(c, c.AbsLabel);
    if (!name.empty()) name += '.';
    name += label;
    Error(c, c.LineNo, "Label already defined: %s", name.c_str());
  }
}

}  // namespace

void RefuseBadLabel(const Compilation& c, std::string_view label) {
  if (!IsLabelForm(label)) {
    Error(c, c.LineNo, "Illegal character(s) in label: %.*s",
          static_cast<int>(label.size()), label.data());
  }
  if (label.size() > kMaxLabelWritten) {
    Error(c, c.LineNo, "Label too long: %.*s", static_cast<int>(label.size()),
          label.data());
  }
}

void PassLabel(Compilation& c, std::string_view label, bool opens) {
  // A RECORD past the table has no entry, so while one is open AbsLabel is not the innermost level
  // and cannot be checked against.
  if (c.OpenPastTable == 0) RefuseDuplicate(c, label);
  if (opens) {
    ++c.OpenPastTable;
    c.LastAddr = -1;
    c.LastOpenedRecord = true;
  } else {
    c.LastAddr = c.Rule;  // completed on this level; its number is past the table
  }
}

void AddLabel(Compilation& c, std::string_view label) {
  RefuseDuplicate(c, label);
  // After InitLabels, A becomes entry 3 under key "0.A" and B inside it entry 4 under "3.B". The
  // key must be built before AbsLabel moves.
  int entry = static_cast<int>(c.Addr.size());
  c.Addr.push_back({c.AbsLabel, c.Rule, std::string(label)});
  c.AddrIndex.emplace(Key(c.AbsLabel, label), entry);
  c.AbsLabel = entry;
  c.LastAddr = -1;
}

Count LevelLabel(const Compilation& c, std::string_view label) {
  int entry = Child(c, c.AbsLabel, label);
  return entry < 0 ? -2 : c.Addr[entry].rule;
}

int RemoveLabel(Compilation& c) {
  c.LastAddr = c.Addr[c.AbsLabel].rule;
  if (c.AbsLabel == kTopLevel) {
    c.LastAddr = -1;
    return 0;
  }
  c.AbsLabel = c.Addr[c.AbsLabel].parent;
  return 1;
}

bool LookupLabel(const Compilation& c, std::string_view text, Count* rule) {
  // These names start with a dot, which the walk below would refuse as an empty part, so they are
  // compared whole first.
  for (int entry : {kOffsetEntry, kPeekEntry}) {
    if (text == c.Addr[entry].name) {
      *rule = c.Addr[entry].rule;
      return true;
    }
  }
  // Walk the dot-separated parts down from the top level; an empty part
  // (a leading, trailing or doubled dot) never names a label.
  int entry = kTopLevel;
  size_t start = 0;
  while (true) {
    size_t dot = text.find('.', start);
    std::string_view part = text.substr(start, dot - start);
    if (part.empty()) return false;
    entry = Child(c, entry, part);
    if (entry < 0) return false;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  *rule = c.Addr[entry].rule;
  return true;
}

ValueKind ReadValue(const Compilation& c, std::string_view text, int64_t* value) {
  Count rule = 0;
  if (LookupLabel(c, text, &rule)) {
    *value = rule;
    return TypeOf(c, rule) == TYPE_RECORD ? VALUE_RECORD : VALUE_RULE;
  }
  return ParseValue(text, value) ? VALUE_NUMBER : VALUE_INVALID;
}

Count OpenRecord(const Compilation& c) { return c.Addr[c.AbsLabel].rule; }

std::string AbsoluteLabel(const Compilation& c, int entry) {
  // The climb meets the innermost label first, so the chain is read backwards: entries 4, 3 give
  // "A.B".
  std::vector<int> chain;
  for (; entry > kTopLevel; entry = c.Addr[entry].parent) chain.push_back(entry);
  std::string name;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!name.empty()) name += '.';
    name += c.Addr[*it].name;
  }
  return name;
}

}  // namespace vexlor::compiler
