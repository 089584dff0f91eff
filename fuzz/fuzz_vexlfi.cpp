// Compiled rules, a binary file and S/L/W parameters from one input, listed
// in memory as the program lists them (listing_input.h has the checks).
#include "fuzz/listing_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vexlor::fuzz::CheckListing(vexlor::fuzz::SplitInput(data, size));
  return 0;
}
