#include "engine/codec/larc_decoder.h"

#include <cstring>

namespace ov {
namespace {

constexpr uint32_t kLz5Ring = 4096;
constexpr uint32_t kLz5Start = kLz5Ring - 18;
constexpr uint32_t kLzsRing = 2048;
constexpr uint32_t kLzsStart = kLzsRing - 17;

}  // namespace

LarcDecoder::LarcDecoder(bool lz5)
    : lz5_(lz5), mask_((lz5 ? kLz5Ring : kLzsRing) - 1), ring_pos_(lz5 ? kLz5Start : kLzsStart) {}

void LarcDecoder::prefill_history(uint8_t* history_end) const {
  if (!lz5_) return;  // the -lzs- ring holds spaces, as the driver's history does
  // The byte at distance d lies at ring position kLz5Start - d.
  uint8_t* ring = history_end - kLz5Ring;
  std::memset(ring, 0, kLz5Ring - kLz5Start);
  uint8_t* p = ring + (kLz5Ring - kLz5Start);
  for (int i = 0; i < 256; ++i, p += 13) std::memset(p, i, 13);
  for (int i = 0; i < 256; ++i) *p++ = static_cast<uint8_t>(i);
  for (int i = 0; i < 256; ++i) *p++ = static_cast<uint8_t>(255 - i);
  std::memset(p, 0, 128);
  p += 128;
  std::memset(p, ' ', static_cast<size_t>(history_end - p));
}

}  // namespace ov
