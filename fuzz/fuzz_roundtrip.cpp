// Rule source, compiled, then a binary file listed by the result. Beyond
// the checks of every listing: rules the compiler wrote never meet one of
// the walk's internal errors, which only a hand-made rule file can reach.
#include <string>

#include "compiler/compiler.h"
#include "fuzz/listing_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vexlor::fuzz::ListingInput in = vexlor::fuzz::SplitInput(data, size);
  vexlor::compiler::Outcome compiled = vexlor::compiler::Compile("FUZZ.RUL", in.rules);
  if (compiled.status != 0) return 0;
  in.rules = compiled.rules;
  vexlor::MemoryListing out = vexlor::fuzz::CheckListing(in);
  // The message itself, not a parameter word that quotes the text.
  vexlor::fuzz::Check(out.error.find("): (internal) ") == std::string::npos);
  return 0;
}
