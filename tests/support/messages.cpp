#include "tests/support/messages.h"

#include <dirent.h>

#include <set>

#include "tests/support/run_program.h"

namespace vexlor::test {

std::vector<std::string> MessagesCalled(const std::string& code,
                                        const std::string& call) {
  std::vector<std::string> messages;
  for (size_t at = code.find(call); at != std::string::npos;
       at = code.find(call, at + 1)) {
    size_t quote = code.find('"', at);
    size_t stop = code.find_first_of(";)", at);
    if (quote == std::string::npos || quote > stop) continue;
    size_t end = code.find_first_of("%\\\"", quote + 1);
    std::string text = code.substr(quote + 1, end - quote - 1);
    while (!text.empty() && (text.back() == ' ' || text.back() == ':'))
      text.pop_back();
    if (!text.empty()) messages.push_back(text);
  }
  return messages;
}

std::vector<std::pair<std::string, std::string>> MessagesOfFolder(
    const std::string& dir, const std::vector<std::string>& calls) {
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
  }
  return messages;
}

}  // namespace vexlor::test
