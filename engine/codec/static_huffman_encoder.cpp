/*
 * Collects symbols in a block buffer and sends them as Huffman-coded blocks. output() in the
 * header fills the buffer and counts frequencies, and calls send_block() when a new flag group
 * would start too near the end; end() sends what is left. send_block() builds the codes from those
 * counts, writes their length tables and then replays the buffer. The pre-code and the position
 * code share one pair of arrays, so each must be written and used up before the next is built.
 */
#include "engine/codec/static_huffman_encoder.h"

#include <cstring>

#include "engine/codec/huffman_build.h"
#include "engine/base/error_codes.h"

namespace ov {
namespace {

constexpr int kPreCodeCountBits = 5;
constexpr int kLiteralCountBits = 9;

// Zero is handled apart because __builtin_clz(0) is undefined. 5 (binary 101) gives 3.
int bit_count(uint32_t p) { return p ? 32 - __builtin_clz(p) : 0; }

}  // namespace

uint32_t StaticHuffmanEncoder::start(EncodeHost& host, const StaticHuffmanParams& params, BitWriter& bits) {
  uint32_t b = params.block_size;
  // The position list starts at the first 4-byte boundary behind the B bytes.
  while (!block_.allocate(host, size_t{5} * b + 3, "huf_encode_start:g_Encode_Huf_pbtHufBuffer")) {
    // Dividing first keeps the product from overflowing but rounds down: 16,384 becomes 1,638 * 9
    // = 14,742.
    b = b / 10 * 9;
    if (b < 4096) return ERR_HEAP_OVERFLOW;
  }
  bits_ = &bits;
  block_size_ = b;
  buf_ = block_.as<uint8_t>();
  // Rounding up skips at most 3 bytes, which the 3 extra bytes of the allocation cover. For b =
  // 14,742 the list starts at 14,744.
  positions_ = reinterpret_cast<uint32_t*>(buf_ + ((b + 3) & ~3u));
  // The limit is tested only when a group starts, and a group takes up to 9 bytes, so this margin
  // keeps the symbol bytes clear of the position list.
  send_at_ = b - (params.dictionary_bits > 16 ? 32 : 24);
  np_ = params.np;
  pbit_ = params.pbit;
  std::memset(lit_freq_, 0, sizeof lit_freq_);
  std::memset(pos_freq_, 0, sizeof pos_freq_);
  // An empty mask makes the first output() open a group and reserve its flag byte.
  mask_ = 0;
  pos_ = 0;
  npos_ = 0;
  return 0;
}

void StaticHuffmanEncoder::end() {
  if (!bits_->stopped()) {
    send_block();
    // Seven 0 bits are enough to complete a partly filled byte, whatever its fill.
    bits_->put_bits(7, 0);
  }
  block_.reset();
  buf_ = nullptr;
  positions_ = nullptr;
}

// Pre-code frequencies from the literal/length lengths: zero runs become
// symbols 0..2, a length k symbol k + 2.
void StaticHuffmanEncoder::count_pre_code_freq() {
  // The run cases below must match write_c_len() exactly, since a symbol sent there without having
  // been counted here would have no code.
  std::memset(pre_freq_, 0, sizeof pre_freq_);
  int n = kLiteralLengthSymbols;
  while (n > 0 && lit_len_[n - 1] == 0) --n;
  int i = 0;
  while (i < n) {
    const int k = lit_len_[i++];
    if (k == 0) {
      int run = 1;
      while (i < n && lit_len_[i] == 0) {
        ++i;
        ++run;
      }
      if (run <= 2)
        pre_freq_[0] = static_cast<uint16_t>(pre_freq_[0] + run);
      else if (run <= 18)
        ++pre_freq_[1];
      else if (run == 19) {
        // Symbol 1 ends at 18 zeros and symbol 2 starts at 20, so 19 is sent as 1 + 18.
        ++pre_freq_[0];
        ++pre_freq_[1];
      } else
        ++pre_freq_[2];
    } else {
      ++pre_freq_[k + 2];
    }
  }
}

// A pre-code or position length table: the count (trailing zeros dropped),
// then each length in 3 bits, or for 7 and more as a run of 1 bits ended by
// a 0; after entry `special` the zero lengths that follow among entries up
// to 5 are sent as one 2-bit count.
void StaticHuffmanEncoder::write_pt_len(int n, int nbit, int special) {
  while (n > 0 && pt_len_[n - 1] == 0) --n;
  // For k = 9 the loop below writes 6 bits, 111110: three 1 bits stand for 7, two more make 9, and
  // the 0 ends the run.
  bits_->put_bits(nbit, static_cast<uint32_t>(n));
  int i = 0;
  while (i < n) {
    const int k = pt_len_[i++];
    if (k <= 6)
      bits_->put_bits(3, static_cast<uint32_t>(k));
    else
      bits_->put_bits(k - 3, (1u << (k - 3)) - 2);
    // The 2-bit count follows the third entry even if that entry is the last, because the reader
    // expects it there.
    if (i == special) {
      while (i < 6 && pt_len_[i] == 0) ++i;
      bits_->put_bits(2, static_cast<uint32_t>(i - 3));
    }
  }
}

void StaticHuffmanEncoder::write_c_len() {
  int n = kLiteralLengthSymbols;
  while (n > 0 && lit_len_[n - 1] == 0) --n;
  bits_->put_bits(kLiteralCountBits, static_cast<uint32_t>(n));
  int i = 0;
  while (i < n) {
    const int k = lit_len_[i++];
    if (k == 0) {
      int run = 1;
      while (i < n && lit_len_[i] == 0) {
        ++i;
        ++run;
      }
      if (run <= 2) {
        for (int r = 0; r < run; ++r) bits_->putcode(pt_len_[0], pt_code_[0]);
      } else if (run <= 18) {
        bits_->putcode(pt_len_[1], pt_code_[1]);
        bits_->put_bits(4, static_cast<uint32_t>(run - 3));
      } else if (run == 19) {
        bits_->putcode(pt_len_[0], pt_code_[0]);
        bits_->putcode(pt_len_[1], pt_code_[1]);
        bits_->put_bits(4, 15);
      } else {
        bits_->putcode(pt_len_[2], pt_code_[2]);
        bits_->put_bits(kLiteralCountBits, static_cast<uint32_t>(run - 20));
      }
    } else {
      bits_->putcode(pt_len_[k + 2], pt_code_[k + 2]);
    }
  }
}

void StaticHuffmanEncoder::send_block() {
  BitWriter& w = *bits_;
  const int root = build_huffman(kLiteralLengthSymbols, lit_freq_, lit_len_, lit_code_);
  // The root's frequency is the number of symbols in the block. A root below the alphabet size is
  // itself the only symbol used.
  w.put_bits(16, lit_freq_[root]);
  if (root >= kLiteralLengthSymbols) {
    count_pre_code_freq();
    const int pre_root = build_huffman(kPreCodeSymbols, pre_freq_, pt_len_, pt_code_);
    if (pre_root >= kPreCodeSymbols) {
      write_pt_len(kPreCodeSymbols, kPreCodeCountBits, 3);
    } else {
      w.put_bits(kPreCodeCountBits, 0);
      w.put_bits(kPreCodeCountBits, static_cast<uint32_t>(pre_root));
    }
    write_c_len();
  } else {
    // The reader expects a pre-code even when it is not needed, so an empty count and symbol 0
    // stand in for it.
    w.put_bits(kPreCodeCountBits, 0);
    w.put_bits(kPreCodeCountBits, 0);
    w.put_bits(kLiteralCountBits, 0);
    w.put_bits(kLiteralCountBits, static_cast<uint32_t>(root));
  }
  // This overwrites pt_len_ and pt_code_, so it must come after write_c_len(), which still needs
  // the pre-code.
  const int pos_root = build_huffman(np_, pos_freq_, pt_len_, pt_code_);
  if (pos_root >= np_) {
    write_pt_len(np_, pbit_, -1);
  } else {
    w.put_bits(pbit_, 0);
    w.put_bits(pbit_, static_cast<uint32_t>(pos_root));
  }

  // The symbols, in buffer order.
  const uint32_t count = lit_freq_[root];
  uint32_t at = 0, next_pos = 0;
  unsigned flags = 0;
  for (uint32_t i = 0; i < count && !w.stopped(); ++i) {
    if (i % 8 == 0)
      flags = buf_[at++];
    else
      flags <<= 1;
    if (flags & 0x80) {
      const unsigned c = buf_[at++] + 256u;
      w.putcode(lit_len_[c], lit_code_[c]);
      const uint32_t p = positions_[next_pos++];
      // The code tells the bit count, so the leading 1 is not sent: p = 5 gives j = 3 and the two
      // extra bits 01.
      const int j = bit_count(p);
      w.putcode(pt_len_[j], pt_code_[j]);
      if (j >= 18) {
        // The j - 1 extra bits are split in two writes here; j = 18 sends 1 bit and then 16.
        w.put_bits(j - 17, p >> 16);
        w.put_bits(16, p & 0xFFFF);
      } else if (j >= 2) {
        w.put_bits(j - 1, p);
      }
    } else {
      const unsigned c = buf_[at++];
      w.putcode(lit_len_[c], lit_code_[c]);
    }
  }
  // The next block starts with fresh counts and an empty buffer, so its codes depend on its own
  // symbols alone.
  std::memset(lit_freq_, 0, sizeof lit_freq_);
  std::memset(pos_freq_, 0, sizeof pos_freq_);
  pos_ = 0;
  npos_ = 0;
}

}  // namespace ov
