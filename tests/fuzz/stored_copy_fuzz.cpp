// The stored copy (method 0): any claimed length, copy chunk, short source
// and failing or cancelling callbacks. The copy delivers at most the claimed
// length, in chunks no bigger than asked, with the CRC of what it delivered;
// it ends clean only when everything was there.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "engine/base/byte_io.h"
#include "engine/codec/crc16.h"
#include "engine/codec/decoder.h"

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "stored copy check failed: %s\n", what);
    std::abort();
  }
}

// Delivers the input in pieces of at most `piece` bytes per read.
class PieceSource final : public ov::ByteSource {
 public:
  PieceSource(const uint8_t* p, size_t n, size_t piece) : p_(p), n_(n), piece_(piece) {}
  size_t read(uint8_t* dst, size_t n) override {
    if (n > piece_) n = piece_;
    const size_t k = n < n_ - pos_ ? n : n_ - pos_;
    for (size_t i = 0; i < k; ++i) dst[i] = p_[pos_ + i];
    pos_ += k;
    return k;
  }
  size_t pos() const { return pos_; }

 private:
  const uint8_t* p_;
  size_t n_, piece_, pos_ = 0;
};

class Sink final : public ov::ByteSink {
 public:
  explicit Sink(uint64_t failAt) : failAt_(failAt) {}
  bool write(const uint8_t* p, size_t n) override {
    largest = n > largest ? n : largest;
    if (total + n > failAt_) return false;
    crc = ov::crc16_update(crc, p, n);
    total += n;
    return true;
  }
  uint64_t total = 0;
  size_t largest = 0;
  uint16_t crc = 0;

 private:
  uint64_t failAt_;
};

struct Budget {
  uint32_t calls = 0, cancelAt = 0;
};

bool tick(void* ctx) {
  auto* b = static_cast<Budget*>(ctx);
  return !b->cancelAt || ++b->calls < b->cancelAt;
}

bool progress(void* ctx, uint64_t done, uint64_t total) {
  check(done <= total, "progress within its total");
  return tick(ctx);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  // Control: claimed length (3 bytes, scaled by bits of byte 3), chunk size,
  // read piece, write failure and cancel points.
  const uint64_t claim = (data[0] | data[1] << 8 | uint64_t{data[2]} << 16) << ((data[3] & 3) * 4);
  const size_t chunk = size_t{data[4]} << 11;  // 0 .. 522,240 (held to 4,096 .. 524,288)
  const size_t piece = (data[5] & 0x0F) ? static_cast<size_t>(data[5] & 0x0F) * 997 : SIZE_MAX;
  const uint64_t failAt = (data[3] & 0x10) ? uint64_t{data[5]} * 311 : UINT64_MAX;
  Budget budget;
  budget.cancelAt = (data[3] & 0x20) ? (data[5] >> 4) + 1 : 0;
  const uint8_t* body = data + 6;
  const size_t n = size - 6;
  PieceSource src(body, n, piece);
  Sink sink(failAt);
  ov::CodecJob job;
  job.method = ov::kMethodStored;
  job.input = &src;
  job.packed_size = claim;
  job.original_size = claim;
  job.output = (data[3] & 0x40) ? nullptr : &sink;
  job.copy_chunk = chunk;
  job.progress = progress;
  job.tick = tick;
  job.progress_ctx = &budget;
  const ov::DecodeResult r = ov::decode_member(job);
  check(r.produced <= claim, "copied beyond the claim");
  check(src.pos() <= claim, "read beyond the claim");
  check(r.crc == ov::crc16_update(0, body, static_cast<size_t>(r.produced)), "CRC of the bytes copied");
  if (job.output) {
    check(sink.total == r.produced, "delivered = copied");
    check(sink.largest <= 524288, "chunk within its limit");
  }
  check(r.error == 0 || r.error == 0x801A || r.error == 0x8013 || r.error == 0x8020, "error number");
  if (r.error == 0) check(r.produced == claim, "a clean copy is complete");
  if (r.error == 0x801A) check(claim > n, "a short read only when bytes are missing");
  if (r.error && r.error != 0x8020) check(r.routine != nullptr, "error routine");
  return 0;
}
