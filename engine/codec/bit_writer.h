// Packed-data output of the encoders. Bits go out most significant first;
// whole bytes collect in the 128 KiB packed-data buffer, which is written to
// the archive each time it fills and once more at the end of the member.
//
// The writer never lets the packed data reach beyond the member's original
// size: a byte that would go past it is dropped and the not-packable flag is
// set, after which the encoder stops and the member is stored instead.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/base/byte_io.h"

namespace ov {

inline constexpr size_t kPackedBufferSize = 131072;

class BitWriter {
 public:
  // buffer: kPackedBufferSize bytes that live as long as the writer is used.
  // A null sink only counts the bytes.
  void start(ByteSink* out, uint8_t* buffer, uint64_t limit);

  // The n low bits of value (n <= 32).
  __attribute__((always_inline)) void put_bits(int n, uint32_t value) {
    if (n > 16) {
      put16(n - 16, value >> 16);
      n = 16;
    }
    put16(n, value);
  }
  // The n most significant bits of a 16-bit code (n <= 16).
  void putcode(int n, uint16_t code) { put_bits(n, static_cast<uint32_t>(code) >> (16 - n)); }

  // Moves the completed bytes to the buffer (bits of an unfinished byte are
  // dropped: the encoders pad with seven 0 bits first) and writes the buffer.
  void finish();

  // The encoder stops once either is set.
  bool stopped() const { return not_packable_ || error_ != 0; }
  bool not_packable() const { return not_packable_; }
  // 0 or 0x8013 (the archive refused a write); routine() names where.
  uint32_t error() const { return error_; }
  const char* routine() const { return routine_; }
  // Packed bytes so far (in the buffer or written).
  uint64_t packed() const { return packed_; }

 private:
  // The n low bits of value (n <= 16). The accumulator holds fewer than 16
  // pending bits between calls, so 32 bits are enough in every build.
  __attribute__((always_inline)) void put16(int n, uint32_t value) {
    acc_ = (acc_ << n) | (value & ((1u << n) - 1));
    nbits_ += n;
    if (nbits_ >= 16) {
      nbits_ -= 16;
      emit2(acc_ >> nbits_);
    }
  }
  // Two bytes, most significant first; the buffer's last bytes, a full
  // buffer and the size limit take the slow path.
  void emit2(uint32_t w) {
    if (packed_ + 2 <= limit_ && fill_ + 2 < kPackedBufferSize) {
      uint8_t* const d = buf_ + fill_;
      d[0] = static_cast<uint8_t>(w >> 8);
      d[1] = static_cast<uint8_t>(w);
      fill_ += 2;
      packed_ += 2;
      return;
    }
    emit1(static_cast<uint8_t>(w >> 8));
    emit1(static_cast<uint8_t>(w));
  }
  void emit1(uint8_t b);
  void flush(const char* routine);

  ByteSink* out_ = nullptr;
  uint8_t* buf_ = nullptr;
  size_t fill_ = 0;
  uint32_t acc_ = 0;
  int nbits_ = 0;
  uint64_t packed_ = 0;
  uint64_t limit_ = 0;
  bool not_packable_ = false;
  uint32_t error_ = 0;
  const char* routine_ = "";
};

}  // namespace ov
