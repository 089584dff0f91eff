// --diagnostics: every error and warning as FILE:LINE:COLUMN: error|warning:
// message on standard error, the run going on after an error where it
// safely can; standard output and the exit status as without the option.
#include "compiler/tests/e2e_cases.h"

namespace vexlor::test {
namespace {

Case Diag(std::string name, std::string source, std::string err, int status = 2,
          std::string out = "") {
  return {std::move(name), {{"s.rul", std::move(source)}}, {"--diagnostics", "s.rul"},
          "", std::move(out), std::move(err), status};
}

}  // namespace

std::vector<Case> DiagnosticCases() {
  return {
      Diag("errors in lines go on; an error found after the last line has column 1",
           "# faults\nTINY 9COUNT\nSHORT GOOD\nWHILE GOOD ?? 3\nSHORT LAST\n"
           "RECORD ITEM 0\n  SHORT X\nEND\n",
           "s.rul:2:6: error: Illegal character(s) in label: 9COUNT\n"
           "s.rul:4:12: error: Illegal WHILE operator: ??\n"
           "s.rul:6:1: error: Invalid instance count: 0\n"),
      Diag("a tab counts one column; a two-line message is one line",
           "TINY A\n\tFOO  BAR\n\tTINY\tA\n",
           "s.rul:2:2: error: Illegal command: >>>> \tFOO  BAR\n"
           "s.rul:3:7: error: Label already defined: A\n"),
      // The nesting after a faulty block line is unknown: the run stops there.
      Diag("an error in a block line ends the run",
           "RECORD R\nEND\nFOO\n", "s.rul:2:1: error: No Member(s) in RECORD\n"),
      Diag("errors after the last line", "", "s.rul:1:1: error: No rules specified\n"),
      Diag("a warning of a correct source, with the compiled rules",
           "RECORD R R.SIZE\n  TINY SIZE\nEND\n",
           "s.rul:1:1: warning: RECORD R takes its instance count from its own member "
           "R.SIZE: its first instance has no such limit\n",
           0, Crlf({"-1 s.rul 0 2 -1", "0 R 1 1 -1 0", "2 SIZE 0 1 0 -1",
                    "0 0 0 0 0", "0 0 0 0 0"})),
      {"lines are counted within each file",
       {{"a.rul", "TINY A\nTINY B\n"}, {"b.rul", "TINY C\n\nFOO\n"}},
       {"--diagnostics", "a.rul", "b.rul"}, "", "",
       "b.rul:3:1: error: Illegal command: >>>> FOO\n", 2},
      {"standard input is -", {}, {"--diagnostics"}, "TINY A\nTINY A\n", "",
       "-:2:6: error: Label already defined: A\n", 2},
      {"a missing file", {{"s.rul", "TINY A\n"}}, {"--diagnostics", "no.rul", "s.rul"}, "",
       Crlf({"-1 s.rul 0 1 -1", "2 A 0 1 0 0", "0 0 0 0 0"}),
       "no.rul:1:1: warning: cannot open rule source file: No such file or directory\n", 0},
  };
}

}  // namespace vexlor::test
