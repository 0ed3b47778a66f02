// The memory output of commands P and I: decoded bytes are staged (at most
// 65,536 bytes at a time) and each piece is passed on to the receiving buffer
// of the call (call_state().memOut). Bytes beyond the receiving buffer's free
// space are dropped; for P a zero byte follows the copied bytes (or replaces
// the last one when the buffer is full), so the buffer always holds a
// terminated text. Without a receiving buffer nothing is kept.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/byte_io.h"

namespace ov {

inline constexpr size_t kMemoryStagingBytes = 65536;

// Turns memory-output mode on for the call: P passes a byte buffer of the
// caller's size (print), I the caller's own data buffer. A null buffer or a
// size of 0 keeps the mode on but drops the data.
void memory_output_begin(uint8_t* buffer, size_t size, bool print);
// Turns the mode off and forgets the buffer.
void memory_output_end();
// Bytes copied into the receiving buffer so far.
size_t memory_output_written();

// The decoder's sink in memory-output mode.
class MemorySink final : public ByteSink {
 public:
  MemorySink();
  // Stages and passes on; never fails (dropping is not an error).
  bool write(const uint8_t* src, size_t n) override;

 private:
  void transfer();
  std::vector<uint8_t> staging_;
};

}  // namespace ov
