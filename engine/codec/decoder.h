// Decoding one member's data: the stored copy (-lh0-), the adaptive-Huffman
// method (-lh1-) and the static-Huffman methods (-lh4- .. -lh7-). The packed
// bytes are untrusted: a damaged stream is an ordinary result.
#pragma once
#include <cstdint>
#include <string_view>

#include "engine/base/byte_io.h"

namespace ov {

// Method number from a header's method id: 0, 1, 4..7; kMethodDirectory for
// "-lhd-"; kMethodUnknown otherwise.
inline constexpr int kMethodDirectory = 100;
inline constexpr int kMethodUnknown = -1;
int method_code(std::string_view methodId);

struct CodecJob {
  int method = 0;
  ByteSource* input = nullptr;  // delivers at least packed_size bytes (fewer: a read failure)
  uint64_t packed_size = 0;
  uint64_t original_size = 0;
  ByteSink* output = nullptr;   // null: test only (the CRC is still computed)
  // Called after each delivered chunk (and on long loops); false cancels.
  bool (*progress)(void* ctx, uint64_t done, uint64_t total) = nullptr;
  void* progress_ctx = nullptr;
};

struct DecodeResult {
  uint32_t error = 0;     // 0; 0x8014 bad Huffman code; 0x801A input ended early; 0x8013 output failed; 0x8020 cancelled
  uint16_t crc = 0;       // CRC-16 of everything delivered
  uint64_t produced = 0;  // bytes delivered
};

DecodeResult decode_member(const CodecJob& job);

}  // namespace ov
