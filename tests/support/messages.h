// The messages a program can report, read from its source: each is a
// literal at its error routine's call site, so a test can check that the
// manuals list every one of them.
#ifndef VEXLOR_TESTS_SUPPORT_MESSAGES_H_
#define VEXLOR_TESTS_SUPPORT_MESSAGES_H_

#include <string>
#include <vector>

namespace vexlor::test {

/// The fixed start of each message literal that follows `call` in `code`
/// (the first string literal of the call), up to its first conversion,
/// escape or closing quote, without the ": " that precedes an argument.
std::vector<std::string> MessagesCalled(const std::string& code,
                                        const std::string& call);

/// The fixed start of every string literal in the initializers of the
/// constants of type `table` in `code` ("constexpr SizeField kSize =
/// {"Invalid RECORD size: ", ...};"): messages kept in a table of their own.
std::vector<std::string> MessagesInTables(const std::string& code,
                                          const std::string& table);

/// The messages of every .cpp file directly in the source folder `dir`
/// (tests left out), called through any of `calls` or held in constants
/// of the types `tables`, each with the file it came from.
std::vector<std::pair<std::string, std::string>> MessagesOfFolder(
    const std::string& dir, const std::vector<std::string>& calls,
    const std::vector<std::string>& tables = {});

}  // namespace vexlor::test

#endif  // VEXLOR_TESTS_SUPPORT_MESSAGES_H_
