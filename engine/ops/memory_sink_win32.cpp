#include "engine/ops/memory_sink_win32.h"

#include <cstring>

#include "engine/base/call_state.h"

namespace ov {

void memory_output_begin(uint8_t* buffer, size_t size, bool print) {
  MemoryOutput& m = call_state().memOut;
  m = MemoryOutput{};
  m.bActive = true;
  m.bPrint = print;
  if (buffer && size) {
    m.start = m.next = buffer;
    m.freeBytes = size;
  }
}

void memory_output_end() { call_state().memOut = MemoryOutput{}; }

size_t memory_output_written() {
  const MemoryOutput& m = call_state().memOut;
  return m.start ? static_cast<size_t>(m.next - m.start) : 0;
}

MemorySink::MemorySink() { staging_.reserve(kMemoryStagingBytes); }

bool MemorySink::write(const uint8_t* src, size_t n) {
  while (n) {
    // transfer() leaves staging_ empty, so 100,000 bytes go out as 65,536 and then 34,464.
    size_t take = kMemoryStagingBytes - staging_.size();
    if (take > n) take = n;
    staging_.insert(staging_.end(), src, src + take);
    src += take;
    n -= take;
    transfer();
  }
  return true;
}

void MemorySink::transfer() {
  MemoryOutput& m = call_state().memOut;
  if (m.start && !staging_.empty()) {
    size_t copy = staging_.size() < m.freeBytes ? staging_.size() : m.freeBytes;
    if (copy) std::memcpy(m.next, staging_.data(), copy);
    m.next += copy;
    m.freeBytes -= copy;
    // The zero does not advance m.next, so the next piece overwrites it: 4 bytes in a 10-byte
    // buffer put it at index 4. In a full buffer it takes the last copied byte's place.
    if (m.bPrint) {
      if (m.freeBytes)
        *m.next = 0;
      else if (m.next > m.start)
        m.next[-1] = 0;
    }
  }
  staging_.clear();
}

}  // namespace ov
