// -lzs- and -lz5- streams: the method from bit 0 of the control byte.
#include "decoder_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  return decoder_fuzz::run((data[0] & 1) ? ov::kMethodLz5 : ov::kMethodLzs, data, size);
}
