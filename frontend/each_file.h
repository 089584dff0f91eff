// Binary files listed one after another by one compiled rule file, without
// starting a program: the rule source is compiled by the compiler's core
// in this process, and each file is listed by the interpreter's core in a
// process of its own (a fork), so that every listing starts from a fresh
// run, as vexlfi's would, and a listing that goes wrong takes nothing else
// with it. A mode that walks many files (vexlor RULES FILE..., coverage,
// diff) calls CompileRules once and ListInChild for each file, or
// ListEachFile for all of them.
#ifndef VEXLOR_FRONTEND_EACH_FILE_H_
#define VEXLOR_FRONTEND_EACH_FILE_H_

#include <sys/types.h>

#include <string>
#include <vector>

#include "interpreter/list_file.h"

namespace vexlor::frontend {

/// Compiles the rule source `source` ("-": standard input) as vexl4gl
/// would: its banner (unless `quiet`), warnings and error on standard error.
/// Returns vexl4gl's exit status (0, or 2 after an error); the compiled
/// rules are in `rules` when it is 0.
int CompileRules(const char* source, bool quiet, std::string& rules);

/// Writes the interpreter's banner to standard error, as vexlfi does
/// before a listing.
void InterpreterBanner();

/// How one file's listing ended: its exit code (0, 3, kExitNoted), or the
/// signal that ended its process (`signal` not 0; `exit_code` is then 3),
/// and the wait status it came from.
struct FileOutcome {
  int exit_code;
  int signal;
  int wait_status;
};

/// Lists the file `name` ("-": standard input) by `rules` as `request`
/// says (its output, schema, strictness and parameters; its name is not
/// used), in a child process: the listing goes to standard output, or into
/// `capture` when that is set, and the messages to standard error.
FileOutcome ListInChild(const std::string& rules, FileRequest request,
                        const char* name, std::string* capture = nullptr);

/// Starts the listing of `name` by `rules` as `request` says, in a child
/// process that writes it into a pipe: returns the child's pid and sets
/// `*fd` to the pipe's read end (the caller reads it to its end, closes
/// it and waits for the child).
pid_t StartListing(const std::string& rules, FileRequest request,
                   const char* name, int* fd);

/// In a child process: lists `request`'s file by `rules` to standard
/// output, then ends the process with the listing's exit code.
[[noreturn]] void ListAndEnd(const std::string& rules, FileRequest& request);

/// Lists each of `names` in turn with ListInChild, to standard output; in
/// up to `jobs` processes at once, the output the same (in_order.h), and
/// with a progress line when `progress`. An interrupt or a termination
/// signal stops the run after the file it came in; a listing ended by a
/// signal ends the run, and the front end, by that signal. Returns the
/// run's exit code: 3 when any file ended with an error (or the run was
/// stopped), else kExitNoted when `request.strict` and any file had a note,
/// else 0.
int ListEachFile(const std::string& rules, const FileRequest& request,
                 const std::vector<const char*>& names, int jobs = 1,
                 bool progress = false);

/// The coverage report over `names` (text, or JSON Lines when
/// `request.kind` is the JSON output): each file walked in a child of its
/// own as ListEachFile does, its tally read back and its row written at
/// once, the rules' sums and the totals at the end; `jobs` and `progress`
/// as for ListEachFile. Returns the run's exit code as ListEachFile does.
int CoverEachFile(const std::string& rules, const FileRequest& request,
                  const std::vector<const char*>& names, int jobs = 1,
                  bool progress = false);

}  // namespace vexlor::frontend

#endif  // VEXLOR_FRONTEND_EACH_FILE_H_
