// The -lh1- output set: each literal/length symbol as its current path in the
// adaptive tree (root side first, whatever its length), then the tree counts
// it; a match's position follows as the fixed code of its upper 6 bits and
// its low 6 bits plain.
#pragma once
#include <cstdint>

#include "engine/codec/bit_writer.h"
#include "engine/codec/encode_host.h"
#include "engine/codec/lh1_tree.h"

namespace ov {

class Lh1Encoder {
 public:
  // The tree storage and the initial tree. Returns 0 or 0x801D
  // (routine "buf_allocsub").
  uint32_t start(EncodeHost& host, BitWriter& bits);

  // A literal (c < 256) or a match (c = length + 253, p = distance - 1 < 4096).
  void output(unsigned c, uint32_t p) {
    const Lh1Code k = tree_->code(static_cast<int>(c));
    bits_->put_bits(static_cast<int>(k.length), k.bits);
    tree_->update(static_cast<int>(c));
    if (c >= 256) {
      const Lh1PositionCode& pc = lh1_position_code();
      bits_->putcode(pc.length[p >> 6], pc.code[p >> 6]);
      bits_->put_bits(6, p & 63);
    }
  }

  // Seven 0 bits finish the last byte; frees the tree.
  void end();

 private:
  HostBlock block_;
  Lh1Tree* tree_ = nullptr;
  BitWriter* bits_ = nullptr;
};

}  // namespace ov
