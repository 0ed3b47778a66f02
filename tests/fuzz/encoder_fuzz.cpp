// Packs the input with the method its first byte picks, and checks that the
// member decodes to exactly the input (or was stored as it is).
#include <cstdint>

#include "encoder_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  encoder_fuzz::round_trip(encoder_fuzz::method_of(data[0]), std::span<const uint8_t>(data + 1, size - 1));
  return 0;
}
