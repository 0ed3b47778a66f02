// Reader of -lh1-: literal/length symbols through the adaptive tree of
// lh1_tree.h, positions through the fixed position code and 6 plain bits.
//
// Every bit sequence walks to some leaf, so the reader itself finds no fault
// in damaged data; the member's CRC-16 does.
#pragma once
#include <cstdint>

#include "engine/codec/bit_reader.h"
#include "engine/codec/huffman_table.h"
#include "engine/codec/lh1_tree.h"

namespace ov {

class Lh1Decoder {
 public:
  struct Storage {
    Lh1Tree tree;
    uint32_t position[256];  // the position code never needs a subtable
  };

  static constexpr unsigned kSymbolBits = kLh1MaxDepth;  // bits a walk of the tree may need
  explicit Lh1Decoder(Storage& storage);

  void start_stream(BitReader& br);

  // The decoding loop's calls (see StaticHuffmanDecoder); -lh1- has no blocks.
  bool start_block(BitReader&) { return true; }
  uint32_t block_symbols() const { return UINT32_MAX; }

  // A literal/length symbol 0..313. Needs at least kLh1MaxDepth bits available.
  int decode_symbol(BitCursor& br) {
    Lh1Tree& t = st_.tree;
    BitCursor::Word w = br.window();
    unsigned used = 0;
    int c = t.child[0];
    while (c > 0) {
      c = t.child[c - static_cast<int>(w >> (BitCursor::kWordBits - 1))];
      w <<= 1;
      ++used;
    }
    br.drop(used);
    int symbol = ~c;
    t.update(symbol);
    return symbol;
  }

  // The position 0..4095. Needs at least 14 bits available.
  template <class Refill>
  int32_t decode_position(BitCursor& br, Refill&&) {
    int u = position_.decode<8>(br);
    int32_t low = static_cast<int32_t>(br.peek(6));
    br.drop(6);
    return u * 64 + low;
  }

  uint32_t error() const { return 0; }
  const char* routine() const { return nullptr; }

 private:
  Storage& st_;
  HuffmanTable position_;
};

}  // namespace ov
