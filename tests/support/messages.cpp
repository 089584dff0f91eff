/*
 * Scans C++ source as plain text, without parsing it, and collects the fixed openings of string
 * literals that serve as messages. The folder scan reads each chosen file and hands its text to
 * two searches, one for call sites and one for table initializers, which cut their literals with
 * the same helper. Repeats are kept, but a literal with nothing left after cutting is dropped.
 */
#include "tests/support/messages.h"

#include <dirent.h>

#include <set>

#include "tests/support/run_program.h"

namespace vexlor::test {

namespace {

// The literal's text up to its first conversion, escape or closing quote,
// without the ": " that precedes an argument.
std::string FixedStart(const std::string& code, size_t quote) {
  size_t end = code.find_first_of("%\\\"", quote + 1);
  std::string text = code.substr(quote + 1, end - quote - 1);
  // "Invalid RECORD size: %d" is cut at the percent sign, then loses its space and colon, leaving
  // "Invalid RECORD size".
  while (!text.empty() && (text.back() == ' ' || text.back() == ':'))
    text.pop_back();
  return text;
}

}  // namespace

std::vector<std::string> MessagesCalled(const std::string& code,
                                        const std::string& call) {
  std::vector<std::string> messages;
  for (size_t at = code.find(call); at != std::string::npos;
       at = code.find(call, at + 1)) {
    size_t quote = code.find('"', at);
    size_t stop = code.find_first_of(";)", at);
    // A quote beyond the first semicolon or closing parenthesis belongs to later code, so a call
    // given only a variable adds nothing.
    if (quote == std::string::npos || quote > stop) continue;
    std::string text = FixedStart(code, quote);
    if (!text.empty()) messages.push_back(text);
  }
  return messages;
}

std::vector<std::string> MessagesInTables(const std::string& code,
                                          const std::string& table) {
  std::vector<std::string> messages;
  std::string declaration = table + " k";
  for (size_t at = code.find(declaration); at != std::string::npos;
       at = code.find(declaration, at + 1)) {
    size_t open = code.find("= {", at);
    size_t close = code.find("};", at);
    if (open == std::string::npos || close == std::string::npos || open > close)
      continue;
    // npos is the largest size_t, so running out of quotes ends the loop just as passing the
    // closing brace does.
    for (size_t quote = code.find('"', open); quote < close;) {
      size_t end = code.find('"', quote + 1);
      std::string text = FixedStart(code, quote);
      if (!text.empty()) messages.push_back(text);
      quote = code.find('"', end + 1);
    }
  }
  return messages;
}

std::vector<std::pair<std::string, std::string>> MessagesOfFolder(
    const std::string& dir, const std::vector<std::string>& calls,
    const std::vector<std::string>& tables) {
  // The set sorts the names, because readdir promises no order; a folder that cannot be opened
  // yields an empty result.
  std::set<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) names.insert(e->d_name);
    closedir(d);
  }
  std::vector<std::pair<std::string, std::string>> messages;
  for (const std::string& name : names) {
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".cpp") ||
        name.find("test") != std::string::npos)
      continue;
    std::string code = ReadFile(dir + "/" + name);
    for (const std::string& call : calls) {
      for (const std::string& message : MessagesCalled(code, call))
        messages.emplace_back(name, message);
    }
    for (const std::string& table : tables) {
      for (const std::string& message : MessagesInTables(code, table))
        messages.emplace_back(name, message);
    }
  }
  return messages;
}

}  // namespace vexlor::test
