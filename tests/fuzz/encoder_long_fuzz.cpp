// The encoder on long inputs, beyond the few kilobytes a fuzz input holds:
// the input is a recipe whose pieces are repeated, shifted and mixed with
// noise into up to 1 MiB, so that the window wraps, blocks fill and long
// matches meet their limits. The member decodes to exactly the input (or
// was stored as it is).
#include <cstdint>
#include <vector>

#include "encoder_fuzz_common.h"

namespace {

// Each recipe step: a count byte and a length byte, then that many bytes of
// pattern; the pattern is written count × 64 times, every copy with its
// bytes raised by the copy number when the count's top bit is set.
std::vector<uint8_t> expand(const uint8_t* p, size_t n, size_t limit) {
  std::vector<uint8_t> out;
  uint32_t noise = 0x9E3779B9u;
  size_t i = 0;
  while (i + 2 <= n && out.size() < limit) {
    const uint8_t count = p[i], len = p[i + 1];
    i += 2;
    const size_t take = len < n - i ? len : n - i;
    const uint8_t* pat = p + i;
    i += take;
    const size_t copies = (static_cast<size_t>(count & 0x7F) + 1) * 64;
    for (size_t c = 0; c < copies && out.size() < limit; ++c) {
      if (take == 0) {  // noise
        for (int k = 0; k < 64 && out.size() < limit; ++k) {
          noise = noise * 1103515245u + 12345u;
          out.push_back(static_cast<uint8_t>(noise >> 16));
        }
        continue;
      }
      for (size_t k = 0; k < take && out.size() < limit; ++k)
        out.push_back(static_cast<uint8_t>(pat[k] + ((count & 0x80) ? c : 0)));
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::vector<uint8_t> input = expand(data + 1, size - 1, size_t{1} << 20);
  encoder_fuzz::round_trip(encoder_fuzz::method_of(data[0]), input);
  return 0;
}
