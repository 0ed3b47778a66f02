#include "engine/codec/bit_writer.h"

#include "engine/base/error_codes.h"

namespace ov {

void BitWriter::start(ByteSink* out, uint8_t* buffer, uint64_t limit) {
  out_ = out;
  buf_ = buffer;
  fill_ = 0;
  acc_ = 0;
  nbits_ = 0;
  packed_ = 0;
  limit_ = limit;
  not_packable_ = false;
  error_ = 0;
  routine_ = "";
}

void BitWriter::emit1(uint8_t b) {
  if (stopped()) return;
  if (packed_ >= limit_) {
    not_packable_ = true;
    return;
  }
  buf_[fill_++] = b;
  ++packed_;
  if (fill_ == kPackedBufferSize) flush("putcode");
}

void BitWriter::flush(const char* routine) {
  if (fill_ && !error_) {
    if (out_ && !out_->write(buf_, fill_)) {
      error_ = ERR_WRITE;
      routine_ = routine;
    }
  }
  // Emptied even after a failed write, so later bytes stay within the buffer.
  fill_ = 0;
}

void BitWriter::finish() {
  while (nbits_ >= 8) {
    nbits_ -= 8;
    emit1(static_cast<uint8_t>(acc_ >> nbits_));
  }
  nbits_ = 0;
  flush("encode");
}

}  // namespace ov
