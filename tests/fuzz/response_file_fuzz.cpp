// Response files of any content and encoding, read in chunks of varying
// size: reading ends, and no token exceeds the limit.
#include <algorithm>
#include <cstdint>

#include "engine/base/byte_io.h"
#include "engine/base/system_hooks.h"
#include "engine/command/response_file.h"

namespace {

class ChunkSource final : public ov::ByteSource {
 public:
  ChunkSource(const uint8_t* data, size_t size, size_t chunk) : data_(data), size_(size), chunk_(chunk) {}
  size_t read(uint8_t* dst, size_t n) override {
    const size_t k = std::min({n, chunk_, size_ - pos_});
    std::copy_n(data_ + pos_, k, dst);
    pos_ += k;
    return k;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t chunk_;
  size_t pos_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte picks the default mode, the code page and the chunk size.
  using R = ov::ResponseFileReader;
  static constexpr R::Mode kModes[] = {R::Ansi, R::Utf8, R::Utf16LE, R::Utf16BE};
  const R::Mode mode = kModes[data[0] & 3];
  const unsigned cp = (data[0] & 4) ? ov::kCodePageUtf8 : 1252;
  const size_t chunk = (data[0] >> 3) == 0 ? SIZE_MAX : (data[0] >> 3);
  ChunkSource src(data + 1, size - 1, chunk);
  R reader(src, mode, cp);
  ov::u16string token;
  size_t count = 0;
  while (reader.next(token)) {
    if (token.size() > R::kMaxToken) __builtin_trap();
    if (++count > size) __builtin_trap();  // every token takes at least one byte
  }
  return 0;
}
