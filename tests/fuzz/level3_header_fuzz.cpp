// The level-3 reader: every input is made a level-3 header (size-field width
// 4 at offset 0, level 3 at offset 20 and, unless byte 2 is odd, the total
// header size at 24 set to the input's length), so that mutations are spent
// on the 32-bit extended-header chain instead of on reaching it. The header
// keeps what it promises and is written again at each level.
#include <cstdint>
#include <span>
#include <vector>

#include "header_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 32) return 0;
  std::vector<uint8_t> in(data, data + size);
  in[0] = 4;
  in[1] = 0;
  in[20] = 3;
  if (!(in[2] & 1)) {
    const uint32_t n = static_cast<uint32_t>(size);
    for (int i = 0; i < 4; ++i) in[24 + i] = static_cast<uint8_t>(n >> (8 * i));
  }
  header_fuzz::walk_strict_and_lax(in, (size & 4) ? 65001 : 932);
  return 0;
}
