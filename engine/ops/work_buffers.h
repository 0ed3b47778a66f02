// The per-command work buffers, allocated before a command's archive loop
// and freed after it (also when the command ends with a fatal error): a name
// buffer, and one block that holds the member header image, the CRC-16 table
// and a name/data work area for the member operations.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

namespace ov {

inline constexpr size_t kNameWorkBytes = 16384;
inline constexpr size_t kHeaderBufferBytes = 655872;
inline constexpr size_t kHeaderImageBytes = 131072;
inline constexpr size_t kCrcTableBytes = 512;
inline constexpr size_t kDataWorkBytes = kHeaderBufferBytes - kHeaderImageBytes - kCrcTableBytes;  // 524288

struct WorkBuffers {
  char16_t* pwszFileNameforWork = nullptr;  // kNameWorkBytes
  uint8_t* pbHdBuffer = nullptr;            // kHeaderBufferBytes

  bool allocated() const { return pbHdBuffer != nullptr; }
  std::span<uint8_t> header_image() const { return {pbHdBuffer, kHeaderImageBytes}; }
  // 256 entries of 16 bits, little-endian in the block.
  std::span<uint8_t> crc_table_bytes() const { return {pbHdBuffer + kHeaderImageBytes, kCrcTableBytes}; }
  std::span<uint8_t> data_work() const { return {pbHdBuffer + kHeaderImageBytes + kCrcTableBytes, kDataWorkBytes}; }
};

WorkBuffers& work_buffers();

// Allocates both buffers (failure ends the command with 0x801D) and builds
// the CRC-16 table (polynomial 0xA001) in its place. Nothing when allocated.
void alloc_work_buffers();
void free_work_buffers();

// Holds the work buffers for one command run.
class ScopedWorkBuffers {
 public:
  ScopedWorkBuffers() { alloc_work_buffers(); }
  ~ScopedWorkBuffers() { free_work_buffers(); }
  ScopedWorkBuffers(const ScopedWorkBuffers&) = delete;
  ScopedWorkBuffers& operator=(const ScopedWorkBuffers&) = delete;
};

}  // namespace ov
