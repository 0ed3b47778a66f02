// Bit input of one member's packed data.
//
// Bits are taken most significant first. The reader never asks its source for
// more than the member's packed size; once those bytes are used up it supplies
// 0 bits, so a damaged stream can run on to the end of its output without
// reading anything that is not the member's.
//
// The look-ahead is a buffer of one machine word holding the next bits in
// its top `count_` bits, so that every shift is a single instruction on a
// 32-bit processor as well. After refill() at least kRefillBits bits are
// there: 56 in a 64-bit build, 24 in a 32-bit one, enough for one
// literal/length code (16 bits) or a walk of the adaptive tree (21 bits);
// decoders refill again where a symbol and its position together may need
// more.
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

// The hot part of the reader: the look-ahead and the bytes at hand. A
// decoding loop works on a copy of it, small enough to live in registers.
struct BitCursor {
#ifdef OV_BIT_WORD32
  using Word = uint32_t;  // the 32-bit build's width, for native tests of it
#else
  using Word = uintptr_t;
#endif
  static constexpr unsigned kWordBits = 8 * sizeof(Word);
  static constexpr unsigned kRefillBits = kWordBits - 8;

  // Makes at least kRefillBits bits available from the bytes at hand; false
  // when the slow path is needed (a new piece, or the end of the data).
  bool refill_fast() {
    if (count_ > kRefillBits) return true;
    if (in_ptr_ >= in_word_end_) return false;
    Word w;
    std::memcpy(&w, in_ptr_, sizeof w);
    buf_ |= to_big_endian(w) >> count_;
    in_ptr_ += (kWordBits - 1 - count_) >> 3;
    count_ |= kRefillBits;
    return true;
  }

  // The next n bits (1..kRefillBits) as a number; they must be available.
  uint32_t peek(unsigned n) const { return static_cast<uint32_t>(buf_ >> (kWordBits - n)); }
  // The whole look-ahead, next bit in the word's top bit.
  Word window() const { return buf_; }
  unsigned available() const { return count_; }
  // Drops n available bits (0..count).
  void drop(unsigned n) {
    buf_ <<= n;
    count_ -= n;
  }

 protected:
  static Word to_big_endian(Word w) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return w;
#else
    if constexpr (sizeof(Word) == 8)
      return static_cast<Word>(__builtin_bswap64(w));
    else
      return static_cast<Word>(__builtin_bswap32(static_cast<uint32_t>(w)));
#endif
  }

  Word buf_ = 0;
  unsigned count_ = 0;
  const uint8_t* in_ptr_ = nullptr;
  const uint8_t* in_word_end_ = nullptr;  // a whole word can be read from below here
};

class BitReader : public BitCursor {
 public:
  static constexpr size_t kPieceBytes = 131072;
  // Storage the caller provides for start(): a piece plus a short carried tail.
  static constexpr size_t kBufferBytes = kPieceBytes + 16;

  // Starts reading packed_size bytes from src into buffer (kBufferBytes).
  // Reads nothing yet.
  void start(ByteSource* src, uint64_t packed_size, uint8_t* buffer);

  // Makes at least kRefillBits bits available.
  void refill() {
    if (!refill_fast()) refill_slow();
  }

  // The cursor part, for a decoding loop's copy and back.
  BitCursor cursor() const { return *this; }
  void set_cursor(const BitCursor& c) { static_cast<BitCursor&>(*this) = c; }

  // The next n bits (0..16), refilling as needed.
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

  uint64_t consumed_bytes() const { return buffer_pos_ + static_cast<uint64_t>(in_ptr_ - buffer_); }
  void set_end(const uint8_t* end) {
    in_end_ = end;
    in_word_end_ = end - buffer_ >= static_cast<ptrdiff_t>(sizeof(Word)) ? end - (sizeof(Word) - 1) : buffer_;
  }
  void refill_slow();
  void load_piece();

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
