// Readers of the static-Huffman methods -lh4- to -lh7-.
//
// Stream format (bits most significant first), a sequence of blocks:
//   block size    16 bits: literal/length symbols in the block, 0 = 65,536
//   pre-code      5-bit count, lengths of the 19 pre-code symbols (a zero run
//                 of 2 bits after the third)
//   lit/len       9-bit count, lengths of the 510 literal/length symbols,
//                 coded with the pre-code (0: one 0, 1: 3..18 0s, 2: 20..531
//                 0s, k >= 3: length k - 2)
//   positions     count of pbit bits, lengths of the np position symbols
//   symbols       literal/length codes; after a code of 256 or more, a
//                 position code j and j - 1 extra bits (j >= 2)
// A small length is 3 bits, 7 extended by one for each following 1 bit, a 0
// ending the run. A count of 0 sends one symbol instead (same width as the
// count); its code takes no bits.
// np and pbit are 14 and 4 for -lh4- and -lh5-, 20 and 5 for -lh6- and -lh7-,
// so positions up to 2^19 - 1 decode whatever dictionary the method names.
//
// The whole stream is untrusted. A table that cannot be built, a single
// symbol outside its alphabet, or a look-up in an empty table is 0x8014.
#pragma once
#include <cstdint>

#include "engine/codec/bit_reader.h"
#include "engine/codec/huffman_table.h"

namespace ov {

class StaticHuffmanDecoder {
 public:
  static constexpr unsigned kLitLenSymbols = 510;
  static constexpr unsigned kPreCodeSymbols = 19;
  static constexpr unsigned kMaxPositionSymbols = 20;
  static constexpr unsigned kLitLenPrimaryBits = 12;
  static constexpr unsigned kSmallPrimaryBits = 8;
  static constexpr unsigned kSymbolBits = 16;  // bits a literal/length code may need

  // The decoder's tables; kept in the codec working storage.
  struct Storage {
    uint32_t litlen[HuffmanTable::capacity_for(kLitLenSymbols, kLitLenPrimaryBits)];
    uint32_t position[HuffmanTable::capacity_for(kMaxPositionSymbols, kSmallPrimaryBits)];
    uint32_t precode[HuffmanTable::capacity_for(kPreCodeSymbols, kSmallPrimaryBits)];
    uint8_t litlen_lengths[kLitLenSymbols];
    uint8_t small_lengths[128];  // counts may announce more lengths than there are symbols
  };

  // method: 4..7.
  StaticHuffmanDecoder(int method, Storage& storage);

  void start_stream(BitReader& br);

  // The decoding loop's calls: start_block() before the first symbol and
  // whenever block_symbols() symbols have been decoded since; for each
  // symbol decode_symbol(), and after a symbol of 256 or more
  // decode_position(). Failures return false / -1 (see error()).

  // Reads a block header; leaves at least kRefillBits bits available.
  bool start_block(BitReader& br) { return read_block_header(br); }
  // Symbols in the block just started (1..65,536).
  uint32_t block_symbols() const { return block_left_; }

  // A literal/length symbol 0..509, or -1. Needs at least 16 bits available.
  int decode_symbol(BitCursor& br) {
    int c = litlen_.decode<kLitLenPrimaryBits>(br);
    if (c < 0) fail("make_table");
    return c;
  }

  // The position (distance - 1), or -1. Needs at least 16 bits available;
  // refill() makes kRefillBits available for the extra bits (up to 18).
  template <class Refill>
  int32_t decode_position(BitCursor& br, Refill&& refill) {
    int j = position_.decode<kSmallPrimaryBits>(br);
    if (j < 2) {
      if (j < 0) fail("make_table");
      return j;
    }
    unsigned extra = static_cast<unsigned>(j) - 1;
    if (br.available() < extra) refill();
    int32_t p = static_cast<int32_t>((1u << extra) + br.peek(extra));
    br.drop(extra);
    return p;
  }

  uint32_t error() const { return error_; }
  const char* routine() const { return routine_; }

 private:
  bool read_block_header(BitReader& br);
  bool read_small_lengths(BitReader& br, unsigned nn, unsigned width, int zero_run_after, HuffmanTable& table);
  bool read_litlen_lengths(BitReader& br);
  bool fail(const char* routine);

  Storage& st_;
  HuffmanTable litlen_;
  HuffmanTable position_;
  HuffmanTable precode_;
  unsigned np_;
  unsigned pbit_;
  uint32_t block_left_ = 0;  // symbols of the current block
  uint32_t error_ = 0;
  const char* routine_ = nullptr;
};

}  // namespace ov
