/*
 * Stages log text in UTF-16 and passes it on into the caller's buffer. A write cuts the text to
 * the room left, stages it and flushes at once, and the flush empties the staging string again.
 * For a narrow caller the text is converted chunk by chunk before copy_units stores it with a
 * terminator behind it. Text that no longer fits is dropped without an error.
 */
#include "engine/base/log_output.h"

#include <cstring>
#include <string>

#include "engine/base/system_hooks.h"

namespace ov {

void CallerLog::attach(void* buffer, size_t size, bool wide, unsigned codepage, bool lfOnly) {
  buffer_ = size ? buffer : nullptr;
  size_ = buffer_ ? size : 0;
  used_ = 0;
  remaining_ = size_;
  wide_ = wide;
  codepage_ = codepage;
  lfOnly_ = lfOnly;
  staging_.clear();
}

void CallerLog::detach() {
  buffer_ = nullptr;
  size_ = used_ = remaining_ = 0;
  staging_.clear();
  staging_.shrink_to_fit();
}

bool CallerLog::active() const { return buffer_ != nullptr && staging_.size() < kActiveLimit; }

size_t CallerLog::room() const { return staging_.size() < kActiveLimit ? kActiveLimit - staging_.size() : 0; }

void CallerLog::write(u16view text) {
  if (!active()) return;
  size_t take = text.size() < room() ? text.size() : room();
  staging_.append(text.substr(0, take));
  flush();
}

void CallerLog::copy_units(const void* src, size_t count) {
  if (remaining_ == 0 || count == 0) return;
  const size_t unit = wide_ ? 2 : 1;
  auto* base = static_cast<uint8_t*>(buffer_);
  if (count < remaining_) {
    std::memcpy(base + used_ * unit, src, count * unit);
    used_ += count;
    remaining_ -= count;
    std::memset(base + used_ * unit, 0, unit);
  } else {
    // The terminator takes the last unit once the text reaches the end: in a 10-unit buffer, 4
    // units and then 6 more fill it, unit 9 becomes zero and 9 units of text remain.
    std::memcpy(base + used_ * unit, src, remaining_ * unit);
    used_ += remaining_;
    remaining_ = 0;
    std::memset(base + (used_ - 1) * unit, 0, unit);
  }
}

void CallerLog::flush() {
  if (!buffer_) {
    staging_.clear();
    return;
  }
  if (wide_) {
    copy_units(staging_.data(), staging_.size());
  } else {
    for (size_t pos = 0; pos < staging_.size() && remaining_ > 0; pos += kNarrowChunk) {
      u16view chunk = u16view(staging_).substr(pos, kNarrowChunk);
      std::string bytes;
      system_hooks().from_utf16(codepage_, chunk, bytes, nullptr);
      copy_units(bytes.data(), bytes.size());
    }
  }
  staging_.clear();
}

}  // namespace ov
