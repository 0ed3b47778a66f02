// The static-Huffman output set of -lh5-, -lh6- and -lh7-.
//
// Symbols are collected in the block buffer: groups of one flag byte and up
// to eight symbol bytes (flag bit set, most significant first: a match, whose
// symbol byte is its length symbol - 256), with the match positions kept in
// order as 32-bit values in the buffer's last 4 x B bytes. When the buffer is
// nearly full the block is sent: its three codes, built from the block's
// frequencies, as length tables, then every symbol -- the stream the block
// reader of the decoder takes apart.
#pragma once
#include <cstdint>

#include "engine/codec/bit_writer.h"
#include "engine/codec/encode_host.h"

namespace ov {

inline constexpr int kLiteralLengthSymbols = 510;  // 256 bytes, 254 match lengths 3..256
inline constexpr int kPreCodeSymbols = 19;
inline constexpr int kMaxPositionSymbols = 17;

struct StaticHuffmanParams {
  int np = 14;                  // position symbols: 14, 16, 17 for -lh5-, -lh6-, -lh7-
  int pbit = 4;                 // width of the position table's count: 4 or 5
  int dictionary_bits = 13;     // above 16 the block is sent 8 bytes earlier
  uint32_t block_size = 16384;  // B
};

class StaticHuffmanEncoder {
 public:
  StaticHuffmanEncoder() = default;
  StaticHuffmanEncoder(const StaticHuffmanEncoder&) = delete;
  StaticHuffmanEncoder& operator=(const StaticHuffmanEncoder&) = delete;

  // huf_encode_start: the block buffer of 5 x B bytes, stepping B down by a
  // tenth while B >= 4,096 when the host refuses it. Returns 0 or 0x801D
  // (routine "huf_encode_start"). Starts the bit writer's use.
  uint32_t start(EncodeHost& host, const StaticHuffmanParams& params, BitWriter& bits);

  // One literal (c < 256) or match (c = length + 253, p = distance - 1).
  void output(unsigned c, uint32_t p) {
    mask_ >>= 1;
    if (mask_ == 0) {
      mask_ = 0x80;
      if (pos_ >= send_at_) {
        send_block();
        if (bits_->stopped()) return;
      }
      flag_pos_ = pos_++;
      buf_[flag_pos_] = 0;
    }
    buf_[pos_++] = static_cast<uint8_t>(c);
    ++lit_freq_[c];
    if (c >= 256) {
      buf_[flag_pos_] |= static_cast<uint8_t>(mask_);
      positions_[npos_++] = p;
      ++pos_freq_[p ? 32 - __builtin_clz(p) : 0];
    }
  }

  // Sends the last block and pads the last byte with 0 bits (unless the
  // data stopped being packable); frees the block buffer.
  void end();

  uint32_t block_size() const { return block_size_; }

 private:
  void send_block();
  void write_pt_len(int n, int nbit, int special);
  void write_c_len();
  void count_pre_code_freq();

  BitWriter* bits_ = nullptr;
  HostBlock block_;
  uint8_t* buf_ = nullptr;
  uint32_t* positions_ = nullptr;
  uint32_t block_size_ = 0;
  uint32_t send_at_ = 0;
  uint32_t pos_ = 0;
  uint32_t flag_pos_ = 0;
  uint32_t npos_ = 0;
  unsigned mask_ = 0;
  int np_ = 14;
  int pbit_ = 4;

  uint16_t lit_freq_[2 * kLiteralLengthSymbols - 1] = {};
  uint16_t pos_freq_[287] = {};  // indexed by bit count (up to 32), then the tree nodes
  uint16_t pre_freq_[2 * kPreCodeSymbols - 1] = {};
  uint8_t lit_len_[kLiteralLengthSymbols] = {};
  uint16_t lit_code_[kLiteralLengthSymbols] = {};
  uint8_t pt_len_[128] = {};
  uint16_t pt_code_[128] = {};
};

}  // namespace ov
