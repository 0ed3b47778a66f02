// -lh4- .. -lh7- streams: method 4 + (control byte & 3).
#include "decoder_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  return decoder_fuzz::run(4 + (data[0] & 3), data, size);
}
