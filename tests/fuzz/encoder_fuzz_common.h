// The round trip the encoder fuzz targets share: pack the input with the
// method, then the member decodes to exactly the input (or was stored as it
// is, never bigger). Aborts on any difference.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "engine/codec/decoder.h"
#include "engine/codec/encoder.h"

namespace encoder_fuzz {

struct Rewind final : ov::EncodeHost {
  ov::MemorySource* src;
  ov::VectorSink* out;
  std::span<const uint8_t> data;
  bool rewind() override {
    *src = ov::MemorySource(data);
    out->bytes.clear();
    return true;
  }
};

// The method a control byte picks.
inline ov::PackMethod method_of(uint8_t control) {
  static const ov::PackMethod kMethods[] = {ov::PackMethod::Lh1, ov::PackMethod::Lh5, ov::PackMethod::Lh6,
                                            ov::PackMethod::Lh7, ov::PackMethod::Auto};
  return kMethods[control % 5];
}

inline void round_trip(ov::PackMethod m, std::span<const uint8_t> in) {
  ov::MemorySource src(in);
  ov::VectorSink out;
  Rewind host;
  host.src = &src;
  host.out = &out;
  host.data = in;
  ov::EncodeJob job;
  job.method = m;
  job.source_name = u"fuzz.bin";
  job.input = &src;
  job.size = in.size();
  job.output = &out;
  const ov::EncodeResult r = ov::encode_member(job, host);
  if (r.error || r.packed_size != out.bytes.size()) std::abort();
  if (r.method == 0) {
    if (out.bytes.size() != in.size() || (in.size() && std::memcmp(out.bytes.data(), in.data(), in.size()))) std::abort();
    return;
  }
  if (out.bytes.size() >= in.size()) std::abort();
  ov::MemorySource packed(out.bytes);
  ov::VectorSink back;
  ov::CodecJob dj;
  dj.method = r.method;
  dj.input = &packed;
  dj.packed_size = out.bytes.size();
  dj.original_size = in.size();
  dj.output = &back;
  const ov::DecodeResult d = ov::decode_member(dj);
  if (d.error || d.crc != r.crc || back.bytes.size() != in.size() || std::memcmp(back.bytes.data(), in.data(), in.size()))
    std::abort();
}

}  // namespace encoder_fuzz
