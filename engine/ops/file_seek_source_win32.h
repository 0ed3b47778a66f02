// The archive scanner's and header writer's views of a file object: a
// seekable byte source for reading headers and a seekable sink for writing
// them. Neither owns the file object.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/format/archive_scan.h"
#include "engine/format/header_write.h"
#include "engine/ops/file_object_win32.h"

namespace ov {

class FileSeekSource final : public SeekableSource {
 public:
  explicit FileSeekSource(FileObject* f) : f_(f) {}
  size_t read(uint8_t* dst, size_t n) override {
    size_t got = 0;
    if (!FileRead(f_, dst, n, &got)) failed_ = true;
    return got;
  }
  bool failed() const override { return failed_; }
  bool seek(uint64_t pos) override { return FileSeek(f_, static_cast<int64_t>(pos), SeekStart) != kSeekFailed; }

 private:
  FileObject* f_;
  bool failed_ = false;
};

class FileSeekSink final : public SeekableSink {
 public:
  explicit FileSeekSink(FileObject* f) : f_(f) {}
  bool write(const uint8_t* src, size_t n) override { return FileWrite(f_, src, n); }
  bool tell(uint64_t& pos) override {
    pos = FileTell(f_);
    return pos != kSeekFailed;
  }
  bool seek(uint64_t pos) override { return FileSeek(f_, static_cast<int64_t>(pos), SeekStart) != kSeekFailed; }

 private:
  FileObject* f_;
};

}  // namespace ov
