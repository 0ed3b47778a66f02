/*
 * Brackets the output calls: start builds the tree they use, end pads the bits and frees it.
 */
#include "engine/codec/lh1_encoder.h"

#include <new>

#include "engine/base/error_codes.h"

namespace ov {

uint32_t Lh1Encoder::start(EncodeHost& host, BitWriter& bits) {
  if (!block_.allocate(host, sizeof(Lh1Tree), "buf_allocsub:lh1 tree")) return ERR_HEAP_OVERFLOW;
  tree_ = new (block_.as<void>()) Lh1Tree;
  // Construction sets only free_top; the arrays hold nothing usable until this.
  tree_->init();
  bits_ = &bits;
  return 0;
}

void Lh1Encoder::end() {
  bits_->put_bits(7, 0);
  block_.reset();
  tree_ = nullptr;
}

}  // namespace ov
