#include "engine/codec/bit_reader.h"

namespace ov {

void BitReader::start(ByteSource* src, uint64_t packed_size, uint8_t* buffer) {
  buf_ = 0;
  count_ = 0;
  buffer_ = buffer;
  set_end(buffer);
  in_ptr_ = buffer;
  buffer_pos_ = 0;
  unread_ = packed_size;
  packed_size_ = packed_size;
  zero_bytes_ = 0;
  short_at_ = kNoShort;
  src_ = src;
}

// Moves the unused tail to the front and reads the next piece behind it.
// Pieces start at multiples of kPieceBytes in the stream.
void BitReader::load_piece() {
  size_t tail = static_cast<size_t>(in_end_ - in_ptr_);
  buffer_pos_ += static_cast<uint64_t>(in_ptr_ - buffer_);
  std::memmove(buffer_, in_ptr_, tail);
  in_ptr_ = buffer_;
  set_end(buffer_ + tail);
  size_t want = unread_ < kPieceBytes ? static_cast<size_t>(unread_) : kPieceBytes;
  uint64_t piece_at = packed_size_ - unread_;
  size_t got = src_ ? read_full(*src_, buffer_ + tail, want) : 0;
  if (got < want) {
    // What the piece holds is never used: the stream counts as ending here.
    short_at_ = piece_at;
    unread_ = 0;
    return;
  }
  unread_ -= got;
  set_end(in_end_ + got);
}

void BitReader::refill_slow() {
  for (;;) {
    if (in_ptr_ >= in_word_end_ && unread_ > 0) load_piece();
    if (refill_fast()) return;
    if (in_ptr_ == in_end_) {
      // Past the packed data: whole bytes of 0 bits.
      unsigned add = (kWordBits - 1 - count_) >> 3;
      zero_bytes_ += add;
      count_ += 8 * add;
      return;
    }
    while (count_ <= kRefillBits && in_ptr_ < in_end_) {
      buf_ |= static_cast<Word>(*in_ptr_++) << (kWordBits - 8 - count_);
      count_ += 8;
    }
    if (count_ > kRefillBits) return;
  }
}

}  // namespace ov
