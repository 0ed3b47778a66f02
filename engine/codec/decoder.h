// Decoding one member's data: the stored copy (-lh0-, -lz4-), the
// adaptive-Huffman method (-lh1-), the static-Huffman methods (-lh4- ..
// -lh7-) and the LZSS methods -lzs- and -lz5-. The packed
// bytes are untrusted: a damaged stream is an ordinary result.
//
// The driver keeps a 512 KiB sliding window (references reach 2^19 bytes
// back; before the start of a member the window holds spaces), delivers the
// output in chunks of 65,536 bytes (the last one shorter) and keeps the
// CRC-16 of what it delivered. It never delivers more than original_size
// bytes, never reads more than packed_size bytes, and does work in
// proportion to the smaller of original_size and packed_size whatever the
// input: a stream that runs on more than a few hundred bytes past its packed
// data ends as damaged (0x8014).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/base/byte_io.h"

namespace ov {

// Method numbers: 0 stored (-lh0-, -lz4-), 1 -lh1-, 4..7 -lh4- .. -lh7-,
// 8 -lzs-, 9 -lz5-.
inline constexpr int kMethodStored = 0;
inline constexpr int kMethodLzs = 8;
inline constexpr int kMethodLz5 = 9;
inline constexpr int kMethodDirectory = 13;  // "-lhd-" and any id whose fourth character is 'd'
inline constexpr int kMethodUnknown = -1;

// Method number from a header's five-character method id: the table's exact
// ids, kMethodDirectory for directory entries, kMethodUnknown otherwise.
int method_code(std::string_view methodId);
// The method's dictionary bits (0, 11, 12, 13, 15, 16); 0 for other numbers.
uint16_t method_dictionary_bits(int method);
// Whether decode_member can decode the method (0, 1, 4..9).
bool method_decodable(int method);

inline constexpr size_t kDecodeChunk = 65536;
inline constexpr size_t kWindowBytes = size_t{1} << 19;

struct CodecJob {
  int method = 0;
  uint16_t dictionary_bits = 0;  // kept for the encoder; decoding does not use it
  ByteSource* input = nullptr;   // delivers at least packed_size bytes (fewer: a read failure)
  uint64_t packed_size = 0;
  uint64_t original_size = 0;
  ByteSink* output = nullptr;    // null: test only (the CRC is still computed)
  // Progress. Compressed methods: called whenever another progress step of
  // output has been produced (4,096 bytes up to sizes of 409,600, 1 % up to
  // 13,107,200, then 131,072), with done = bytes produced so far; the caller
  // reports and yields at most every 33 ms. Stored members: see copyfile.
  // A false return cancels (0x8020).
  bool (*progress)(void* ctx, uint64_t done, uint64_t total) = nullptr;
  // Stored members only: called before each chunk for the 33 ms yield check.
  bool (*tick)(void* ctx) = nullptr;
  void* progress_ctx = nullptr;
  // Stored members only: chunk size of the copy (4,096 in memory-output mode,
  // otherwise the FileBufferSize setting).
  size_t copy_chunk = 262144;
};

struct DecodeResult {
  // 0; 0x8014 bad Huffman code (damaged member); 0x801A input ended early;
  // 0x8013 output failed; 0x8020 cancelled; 0x8009 method not decodable.
  uint32_t error = 0;
  const char* routine = nullptr;  // where it failed, for the report ("make_table", "fillbuf", "fwrite_crc", "copyfile")
  uint16_t crc = 0;       // CRC-16 of everything delivered
  uint64_t produced = 0;  // bytes delivered
};

// Decodes (or, for method 0, copies) one member. Storage comes from the
// engine's allocator; its failure leaves through the engine's fatal exit.
DecodeResult decode_member(const CodecJob& job);

}  // namespace ov
