// Walks the member headers of an archive the way the engine does and checks
// what every accepted header promises; each accepted header is also written
// again and must read back the same.
#include <cstdint>
#include <span>

#include "header_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  header_fuzz::walk_strict_and_lax(std::span<const uint8_t>(data, size), 932);
  return 0;
}
