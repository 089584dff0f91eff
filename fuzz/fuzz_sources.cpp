// A listing is the same whether its binary file is in memory, a real file
// or a pipe: the same listing, messages, end and exit code. A pipe differs
// only where it must, having no size before its end: the JSON header and
// the page say it is null; a start or length parameter is checked against
// the size only where there is one (a start past a file's end lists
// nothing at once, on a pipe the walk finds the end); and a listing that
// meets an AT ends there with the error that AT needs a file that can be
// read again. The input is split as for fuzz_vexlfi, its rules read as
// rules_input.h says.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "fuzz/listing_input.h"
#include "fuzz/rules_input.h"

namespace {

using namespace vexlor;

// One file in memory for every input, rewritten each time.
int BinaryFile(const std::string& bytes) {
  static int fd = [] {
    signal(SIGPIPE, SIG_IGN);  // a listing may stop before the pipe's end
    return memfd_create("fuzz-binary", MFD_CLOEXEC);
  }();
  fuzz::Check(fd >= 0 && ftruncate(fd, 0) == 0);
  fuzz::Check(pwrite(fd, bytes.data(), bytes.size(), 0) ==
              static_cast<ssize_t>(bytes.size()));
  fuzz::Check(lseek(fd, 0, SEEK_SET) == 0);
  return fd;
}

// The listing of `bytes` read from a pipe that another thread fills.
MemoryListing ListFromPipe(const fuzz::ListingInput& in) {
  int ends[2];
  fuzz::Check(pipe2(ends, O_CLOEXEC) == 0);
  std::thread writer([&in, fd = ends[1]] {
    for (size_t done = 0; done < in.bytes.size();) {
      ssize_t n = write(fd, in.bytes.data() + done, in.bytes.size() - done);
      if (n <= 0) break;  // the listing closed its end
      done += static_cast<size_t>(n);
    }
    close(fd);
  });
  MemoryListing listed = ListDescriptor(in.rules, ends[0], in.words, in.kind);
  close(ends[0]);
  writer.join();
  return listed;
}

// Whether an S or L parameter is given: checked against the file's size.
bool RangeGiven(const fuzz::ListingInput& in) {
  for (const std::string& word : in.words)
    if (word[0] == 'S' || word[0] == 's' || word[0] == 'L' || word[0] == 'l') return true;
  return false;
}

bool Same(const MemoryListing& a, const MemoryListing& b) {
  return a.listing == b.listing && a.error == b.error &&
         a.exit_code == b.exit_code && a.end.kind == b.end.kind;
}

// The file's size as the listing's header line states it (the JSON
// listing's first line, the page model's), made what a pipe states: null.
std::string WithoutSize(std::string listing, size_t size) {
  // A page's short header: '%', the order's letter, the size, a tab, at
  // the start of a line or of the model's block.
  for (const char* order : {"%L", "%M"}) {
    std::string stated = order + std::to_string(size) + "\t";
    size_t at = listing.find(stated);
    while (at != std::string::npos && at > 0 && listing[at - 1] != '>' && listing[at - 1] != '\n')
      at = listing.find(stated, at + 1);
    if (at != std::string::npos && at > 0) {
      listing.replace(at, stated.size(), std::string(order) + "null\t");
      return listing;
    }
  }
  size_t header = listing.find("{\"file\":");
  if (header == std::string::npos) return listing;
  std::string stated = "\"size\":" + std::to_string(size) + "}\n";
  size_t at = listing.find(stated, header);
  if (at != std::string::npos && at < listing.find('\n', header))
    listing.replace(at, stated.size(), "\"size\":null}\n");
  return listing;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ListingInput in = fuzz::SplitInput(data, size);
  if (!fuzz::CompileRulesInput(in.rules)) return 0;
  MemoryListing memory = ListInMemory(in.rules, in.bytes, in.words, in.kind);
  MemoryListing file = ListDescriptor(in.rules, BinaryFile(in.bytes), in.words, in.kind);
  fuzz::Check(Same(memory, file));
  MemoryListing pipe = ListFromPipe(in);
  fuzz::Check(pipe.end.kind != END_NONE && (pipe.exit_code == 0 || pipe.exit_code == 3));
  if (RangeGiven(in)) return 0;
  if (pipe.error.find("AT needs a file that can be read again") != std::string::npos) {
    fuzz::Check(pipe.end.kind == END_ERROR);
    return 0;
  }
  if (in.kind != SINK_TEXT) memory.listing = WithoutSize(memory.listing, in.bytes.size());
  fuzz::Check(Same(memory, pipe));
  return 0;
}
