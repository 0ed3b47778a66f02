// Reader of the LZSS methods of the older LArc family, for the decoding
// driver of decoder.cpp.
//
// -lz5-: a 4 KiB ring. Items come in groups of eight behind a flag byte whose
// bits, least significant first, say literal (1: one byte) or match (0: two
// bytes b0, b1: ring position b0 | (b1 & 0xF0) << 4, length (b1 & 15) + 3).
// The ring starts at position 4078 and is pre-filled: 13 copies of each
// byte value 0..255, then 0..255, then 255..0, 128 zeros, spaces up to 4077
// and zeros from 4078 on.
// -lzs-: a 2 KiB ring of spaces starting at position 2031; a bit stream
// (most significant first): 1 and 8 bits for a literal, 0, an 11-bit ring
// position and a 4-bit length - 2 for a match.
//
// Ring positions are absolute: the reader follows the output position and
// turns each into the distance the driver copies from (1 .. ring size; a
// position not yet written this turn reads what the ring held a turn ago).
// Every bit sequence is a valid stream, so the reader reports no damage
// itself; the member's CRC-16 does.
#pragma once
#include <cstdint>

#include "engine/codec/bit_reader.h"

namespace ov {

class LarcDecoder {
 public:
  // lz5: true for -lz5-, false for -lzs-.
  static constexpr unsigned kSymbolBits = 24;  // a flag byte and a match
  explicit LarcDecoder(bool lz5);

  void start_stream(BitReader& br) { br.refill(); }
  // Writes the ring's starting contents into the ring-size bytes before history_end.
  void prefill_history(uint8_t* history_end) const;

  bool start_block(BitReader&) { return true; }
  uint32_t block_symbols() const { return UINT32_MAX; }

  // Match lengths start at 2: a match symbol is the length + this.
  static constexpr unsigned kMatchSymbolBase = 254;

  // A literal (0..255) or a match length + kMatchSymbolBase. Uses at most 24 bits.
  int decode_symbol(BitCursor& br) {
    unsigned position, length;
    if (lz5_) {
      if (flags_left_ == 0) {
        flags_ = br.peek(8);
        br.drop(8);
        flags_left_ = 8;
      }
      --flags_left_;
      const bool literal = flags_ & 1;
      flags_ >>= 1;
      if (literal) return literal_from(br, 8);
      const uint32_t v = br.peek(16);
      br.drop(16);
      position = (v >> 8) | ((v & 0xF0) << 4);
      length = (v & 15) + 3;
    } else {
      if (br.peek(1)) {
        br.drop(1);
        return literal_from(br, 8);
      }
      const uint32_t v = br.peek(16);
      br.drop(16);
      position = (v >> 4) & 0x7FF;
      length = (v & 15) + 2;
    }
    distance_ = ((ring_pos_ - position - 1) & mask_) + 1;
    ring_pos_ += length;
    return static_cast<int>(length + kMatchSymbolBase);
  }

  // The distance of the match just decoded, less one.
  template <class Refill>
  int32_t decode_position(BitCursor&, Refill&&) {
    return static_cast<int32_t>(distance_ - 1);
  }

  uint32_t error() const { return 0; }
  const char* routine() const { return nullptr; }

 private:
  int literal_from(BitCursor& br, unsigned bits) {
    const int c = static_cast<int>(br.peek(bits));
    br.drop(bits);
    ++ring_pos_;
    return c;
  }

  bool lz5_;
  uint32_t mask_;
  uint32_t ring_pos_;
  uint32_t distance_ = 1;
  uint32_t flags_ = 0;
  unsigned flags_left_ = 0;
};

}  // namespace ov
