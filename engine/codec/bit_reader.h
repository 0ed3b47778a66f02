// Bit input of one member's packed data.
//
// Bits are taken most significant first. The reader never asks its source for
// more than the member's packed size; once those bytes are used up it supplies
// 0 bits, so a damaged stream can run on to the end of its output without
// reading anything that is not the member's.
//
// The look-ahead is a 64-bit buffer holding the next bits in its top
// `count_` bits. After refill() at least 56 bits are there, enough for one
// literal/length code and a whole position (16 + 16 + 18 bits) or a walk of
// the adaptive tree with its position.
//
// Short reads. The packed bytes are read in pieces of 128 KiB. A piece that
// the source cannot deliver in full is an error only once the stream has
// advanced into it: the reader keeps the bit-exact count of bits used, and
// overran() says whether the 16-bit look-ahead window of a classic reader
// would have needed a byte of that piece by now. Until then the decoder runs
// on 0 bits and its output is held back by the driver.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/base/byte_io.h"

namespace ov {

class BitReader {
 public:
  static constexpr size_t kPieceBytes = 131072;
  // Storage the caller provides for start(): a piece plus a short carried tail.
  static constexpr size_t kBufferBytes = kPieceBytes + 16;
  static constexpr unsigned kRefillBits = 56;

  // Starts reading packed_size bytes from src into buffer (kBufferBytes).
  // Reads nothing yet.
  void start(ByteSource* src, uint64_t packed_size, uint8_t* buffer);

  // Makes at least kRefillBits bits available.
  void refill() {
    if (!refill_fast()) refill_slow();
  }
  // The same from the bytes at hand; false when the slow path is needed
  // (a new piece, or the end of the data). Calls nothing, so that a copy of
  // the reader in a decoding loop can live in registers.
  bool refill_fast() {
    if (count_ > kRefillBits) return true;
    if (in_end_ - in_ptr_ < 8) return false;
    uint64_t w;
    std::memcpy(&w, in_ptr_, 8);
    buf_ |= to_big_endian(w) >> count_;
    in_ptr_ += (63 - count_) >> 3;
    count_ |= 56;
    return true;
  }

  // The next n bits (1..32) as a number; they must be available.
  uint32_t peek(unsigned n) const { return static_cast<uint32_t>(buf_ >> (64 - n)); }
  // The whole look-ahead, next bit in bit 63.
  uint64_t window() const { return buf_; }
  unsigned available() const { return count_; }
  // Drops n available bits (0..count).
  void drop(unsigned n) {
    buf_ <<= n;
    count_ -= n;
  }
  // The next n bits (0..32), refilling as needed.
  uint32_t read_bits(unsigned n) {
    if (n == 0) return 0;
    if (count_ < n) refill();
    uint32_t v = peek(n);
    drop(n);
    return v;
  }

  // Bytes of 0 bits supplied past the end of the packed data.
  uint64_t filler_bytes() const { return zero_bytes_; }
  // Bits the decoder has used since start().
  uint64_t bits_used() const { return (consumed_bytes() + zero_bytes_) * 8 - count_; }
  // True when a short read has been reached (see the file comment).
  bool overran() const {
    if (short_at_ == kNoShort) return false;
    uint64_t need = (bits_used() + 16 + 7) / 8;
    if (need > packed_size_) need = packed_size_;
    return need > short_at_;
  }

 private:
  static constexpr uint64_t kNoShort = ~uint64_t{0};

  static uint64_t to_big_endian(uint64_t w) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return w;
#else
    return __builtin_bswap64(w);
#endif
  }
  uint64_t consumed_bytes() const { return buffer_pos_ + static_cast<uint64_t>(in_ptr_ - buffer_); }
  void refill_slow();
  void load_piece();

  uint64_t buf_ = 0;
  unsigned count_ = 0;
  const uint8_t* in_ptr_ = nullptr;
  const uint8_t* in_end_ = nullptr;
  uint8_t* buffer_ = nullptr;
  uint64_t buffer_pos_ = 0;  // stream offset of buffer_[0]
  uint64_t unread_ = 0;      // packed bytes not yet asked of the source
  uint64_t packed_size_ = 0;
  uint64_t zero_bytes_ = 0;  // filler bytes supplied past the end
  uint64_t short_at_ = kNoShort;
  ByteSource* src_ = nullptr;
};

}  // namespace ov
