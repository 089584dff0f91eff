// Many files listed by several processes at once (vexlor -j), their
// outputs given out in the order the files were named, so that the result
// is byte for byte that of one listing after another. Each listing writes
// into pipes that the front end reads: the file whose turn it is is passed
// on as it comes; a file whose turn has not come is kept, up to
// kHeldBytes, and then its process waits until its turn.
#ifndef VEXLOR_FRONTEND_IN_ORDER_H_
#define VEXLOR_FRONTEND_IN_ORDER_H_

#include <stddef.h>

#include <string>
#include <vector>

#include "frontend/each_file.h"

namespace vexlor::frontend {

/// The most output of one file kept while its turn has not come: its pipes'
/// contents and what the front end holds together, so that a run's memory
/// stays within jobs x 4 MiB.
constexpr size_t kHeldBytes = size_t{4} << 20;

/// What a run does with the standard output of the file in turn.
struct InOrderSink {
  void* data;
  /// `n` bytes of file `index`'s standard output, in order. False when they
  /// cannot be written: the run then stops (the sink has said why).
  bool (*take)(void* data, size_t index, const char* bytes, size_t n);
  /// File `index`'s listing has ended with `outcome`, all its output taken.
  void (*done)(void* data, size_t index, const FileOutcome& outcome);
  /// Standard error goes where standard output goes (one file, pipe or
  /// terminal): each listing writes both into one pipe, so that its
  /// messages stand among its lines as it wrote them, and `take` gets both.
  bool errors_with_output = false;
};

/// Lists each of `names` as ListInChild would, in up to `jobs` processes
/// at once; each file's standard error is passed on in turn as well, and
/// `sink` gets its standard output. A progress line goes to standard error
/// when `progress` and the run takes over a second. A signal that ends a
/// listing, an interrupt or a termination signal, and a sink that cannot
/// write stop the run as ListEachFile's would be stopped: at the file in
/// turn, nothing of the later files given out. Returns the run's exit
/// code as ListEachFile does.
int ListInOrder(const std::string& rules, const FileRequest& request,
                const std::vector<const char*>& names, int jobs, bool progress,
                const InOrderSink& sink);

/// The listings that run at once by default: the processors this process
/// may run on.
int DefaultJobs();

}  // namespace vexlor::frontend

#endif  // VEXLOR_FRONTEND_IN_ORDER_H_
