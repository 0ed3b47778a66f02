// Where a command's text log goes. Lines are formatted into a UTF-16 staging
// buffer and flushed into the caller's buffer (narrow or wide) line by line.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/base/text.h"

namespace ov {

class LogWriter {
 public:
  virtual ~LogWriter() = default;
  // Appends text to the log (it may contain line ends). Dropped when the log
  // is inactive or full.
  virtual void write(u16view text) = 0;
  // The engine's line end: CR LF, or LF alone for callers on the old-log list.
  virtual u16view line_end() const = 0;
  // Whether the log accepts text at all.
  virtual bool active() const = 0;
};

// The caller's output buffer: bytes for the narrow export, UTF-16 units for
// the wide one. Staged text is converted and copied while room remains; the
// unit after the last copied one (or the last unit) holds the terminator.
class CallerLog final : public LogWriter {
 public:
  static constexpr size_t kStagingUnits = 69633;
  static constexpr size_t kActiveLimit = 65000;
  static constexpr size_t kNarrowChunk = 1024;

  CallerLog() = default;
  // buffer may be null; size counts units of the export's kind.
  void attach(void* buffer, size_t size, bool wide, unsigned codepage, bool lfOnly);
  void detach();

  void write(u16view text) override;
  u16view line_end() const override { return lfOnly_ ? u16view(u"\n") : u16view(u"\r\n"); }
  bool active() const override;

  // Room the formatting routines may use (65000 minus what is staged).
  size_t room() const;
  void flush();
  size_t remaining() const { return remaining_; }
  bool wide() const { return wide_; }

 private:
  void copy_units(const void* src, size_t count);

  void* buffer_ = nullptr;
  size_t size_ = 0;
  size_t used_ = 0;       // units written into the caller's buffer
  size_t remaining_ = 0;  // units still free
  bool wide_ = false;
  bool lfOnly_ = false;
  unsigned codepage_ = 0;
  u16string staging_;
};

}  // namespace ov
