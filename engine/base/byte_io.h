// The two byte interfaces through which the OS-free core reads and writes.
// The Win32 file layer implements them over file objects; tests and fuzzers
// use the memory forms below.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace ov {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to n bytes into dst; returns how many were read. Fewer than n
  // means the end was reached or the read failed (see failed()).
  virtual size_t read(uint8_t* dst, size_t n) = 0;
  virtual bool failed() const { return false; }
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Writes all n bytes; false when they could not all be written.
  virtual bool write(const uint8_t* src, size_t n) = 0;
};

// Reads until n bytes arrived or the source has no more; returns the count.
inline size_t read_full(ByteSource& src, uint8_t* dst, size_t n) {
  size_t got = 0;
  while (got < n) {
    size_t k = src.read(dst + got, n - got);
    if (k == 0) break;
    got += k;
  }
  return got;
}

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::span<const uint8_t> data) : data_(data) {}
  size_t read(uint8_t* dst, size_t n) override {
    size_t k = n < data_.size() - pos_ ? n : data_.size() - pos_;
    if (k) std::memcpy(dst, data_.data() + pos_, k);
    pos_ += k;
    return k;
  }
  size_t position() const { return pos_; }

 private:
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
};

class VectorSink final : public ByteSink {
 public:
  bool write(const uint8_t* src, size_t n) override {
    bytes.insert(bytes.end(), src, src + n);
    return true;
  }
  std::vector<uint8_t> bytes;
};

}  // namespace ov
