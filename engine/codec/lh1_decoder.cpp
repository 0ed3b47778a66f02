/*
 * Resets the adaptive tree and builds the position table, which the inline decode calls then read.
 */
#include "engine/codec/lh1_decoder.h"

namespace ov {

Lh1Decoder::Lh1Decoder(Storage& storage) : st_(storage) {
  position_ = {st_.position, sizeof st_.position / sizeof st_.position[0], 8};
}

void Lh1Decoder::start_stream(BitReader& br) {
  br.refill();
  // Counts adapted to an earlier stream must not carry over.
  st_.tree.init();
  uint8_t lengths[64];
  const Lh1PositionCode& pc = lh1_position_code();
  for (int u = 0; u < 64; ++u) lengths[u] = pc.length[u];
  make_table(64, lengths, 8, position_);  // a complete code: always builds
}

}  // namespace ov
