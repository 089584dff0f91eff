// Tables of end-to-end cases for vexl4gl: rule source in, compiled rules or
// one error line out, compared byte for byte.
#ifndef VEXLOR_COMPILER_TESTS_E2E_CASES_H_
#define VEXLOR_COMPILER_TESTS_E2E_CASES_H_

#include <string>
#include <utility>
#include <vector>

namespace vexlor::test {

struct Case {
  std::string name;
  std::vector<std::pair<std::string, std::string>> files;  // name, bytes
  std::vector<std::string> args;
  std::string in;    // standard input
  std::string out;   // expected standard output, exactly
  std::string err;   // expected standard error after the banner
  int status;
};

/// A source in SAMPLE.RUL that compiles to `out`.
Case Ok(std::string name, std::string source, std::string out);
/// A source in SAMPLE.RUL that fails with `message` on line `line`.
Case Bad(std::string name, std::string source, long long line,
         std::string message);

/// Lines joined with CR LF after each, as the compiled rule file has them.
std::string Crlf(const std::vector<std::string>& lines);
/// The error line for SAMPLE.RUL (or `file`).
std::string ErrorLine(long long line, const std::string& message,
                      const std::string& file = "SAMPLE.RUL");

std::vector<Case> WorkedExamples();
std::vector<Case> LineAndLabelCases();
std::vector<Case> BlockAndControlCases();
std::vector<Case> FinalCheckCases();
std::vector<Case> ReferenceCases();
std::vector<Case> OmitCases();
std::vector<Case> BadInputCases();
std::vector<Case> LongLineCases();
std::vector<Case> FileCases();

// The commands and numbers added to the rule language.
std::vector<Case> NewTypeCases();
std::vector<Case> SeekCases();
std::vector<Case> HexNumberCases();
std::vector<Case> PeekCases();
std::vector<Case> SelfReferenceCases();

// Messages for editors (--diagnostics).
std::vector<Case> DiagnosticCases();

}  // namespace vexlor::test

#endif  // VEXLOR_COMPILER_TESTS_E2E_CASES_H_
