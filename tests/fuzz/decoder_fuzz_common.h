// The harness shared by the decoder fuzz targets. Input: one control byte
// (method choice in bits 0-1; bits 2-4 the range of the original size, up to
// 1 MiB, past the first turn of the window; bit 7 claims more packed bytes
// than there are, so that the short-read path runs), three bytes of original
// size, then the packed stream. The decoder must read no more than
// the packed size, deliver no more than the original size, and report what
// it delivered.
#pragma once
#include <string_view>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "engine/base/byte_io.h"
#include "engine/codec/crc16.h"
#include "engine/codec/decoder.h"

namespace decoder_fuzz {

inline void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "decoder check failed: %s\n", what);
    std::abort();
  }
}

class CountingSource final : public ov::ByteSource {
 public:
  CountingSource(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  size_t read(uint8_t* dst, size_t n) override {
    if (pos_ + n > furthest) furthest = pos_ + n;
    size_t k = n < n_ - pos_ ? n : n_ - pos_;
    for (size_t i = 0; i < k; ++i) dst[i] = p_[pos_ + i];
    pos_ += k;
    return k;
  }
  uint64_t furthest = 0;  // end of the furthest range asked for

 private:
  const uint8_t* p_;
  size_t n_;
  size_t pos_ = 0;
};

class CheckingSink final : public ov::ByteSink {
 public:
  bool write(const uint8_t* p, size_t n) override {
    check(n > 0 && n <= ov::kDecodeChunk, "chunk size");
    crc = ov::crc16_update(crc, p, n);
    total += n;
    return true;
  }
  uint64_t total = 0;
  uint16_t crc = 0;
};

inline int run(int method, const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const bool claim_more = data[0] & 0x80;
  // Bits 2-4 pick the size range, so that most runs stay short.
  static constexpr uint64_t kSizeMask[8] = {0xFF, 0x3FF, 0xFFF, 0x3FFF, 0xFFFF, 0x3FFFF, 0x7FFFF, 0xFFFFF};
  const uint64_t original = (data[1] | (data[2] << 8) | (uint64_t{data[3]} << 16)) & kSizeMask[(data[0] >> 2) & 7];
  const uint8_t* stream = data + 4;
  const size_t n = size - 4;
  CountingSource src(stream, n);
  CheckingSink sink;
  ov::CodecJob job;
  job.method = method;
  job.input = &src;
  job.packed_size = n + (claim_more ? 200000 : 0);
  job.original_size = original;
  job.output = &sink;
  ov::DecodeResult r = ov::decode_member(job);
  check(src.furthest <= job.packed_size, "read beyond the packed size");
  check(r.produced == sink.total, "produced = delivered");
  check(r.produced <= original, "delivered beyond the original size");
  check(r.crc == sink.crc, "CRC of what was delivered");
  if (r.error == 0) check(r.produced == original, "a clean result delivers everything");
  check(r.error == 0 || r.error == 0x8014 || r.error == 0x801A, "error number");
  if (r.error) check(r.routine != nullptr, "error routine");
  // -lh1- and LZSS streams have no invalid codes: their only damaged-data
  // result is a stream that runs on far past its packed data.
  const bool ran_past = r.error == 0x8014 && r.routine && std::string_view(r.routine) == "fillbuf";
  if (method == 1) check(r.error != 0x8014 || ran_past, "-lh1- has no Huffman errors");
  if (method == ov::kMethodLzs || method == ov::kMethodLz5)
    check(r.error != 0x8014 || ran_past, "LZSS streams have no code errors");
  if (!claim_more) check(r.error != 0x801A, "no read error with all bytes present");
  return 0;
}

}  // namespace decoder_fuzz
