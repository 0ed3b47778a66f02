// The stream-level encoder: LZ77 over a sliding window with hash chains and a
// two-step lazy decision, feeding an output set (static Huffman for -lh5- to
// -lh7-, the adaptive tree for -lh1-).
//
// The text window holds the last dictionary's worth of input before the
// current position and the look-ahead behind it; it slides by one dictionary
// when the position comes within one longest match of its end. Each 15-bit
// hash of three bytes heads a chain of earlier positions. A chain that ran
// out of its candidate budget is flagged, and later searches on that hash key
// on a string further along instead, which keeps crowded keys cheap. The
// parse is fixed by these rules, so the packed bytes are too. Past the end of
// the input the window reads as 0 bytes (they can only lengthen a match that
// is then cut to the bytes remaining, but they decide between candidates).
#pragma once
#include <cstdint>

#include "engine/base/byte_io.h"
#include "engine/codec/encode_host.h"

namespace ov {

inline constexpr uint32_t kHashSize = 32768;
inline constexpr uint32_t kLookAhead = 512;

// Distances from a position to the positions one and two steps further along
// its hash chain, each capped at the dictionary size (65,535 for 64 KiB).
struct ChainLinks {
  uint16_t back[2];
};

// The match finder's storage for one dictionary size (allocate_memory).
class MatchStorage {
 public:
  MatchStorage() = default;
  MatchStorage(const MatchStorage&) = delete;
  MatchStorage& operator=(const MatchStorage&) = delete;

  // All four areas for a dictionary of 2^bits bytes, or none (false).
  bool allocate(EncodeHost& host, int bits);
  void release();
  bool ready() const { return bool(window_); }
  int dictionary_bits() const { return bits_; }

  uint32_t* head() const { return head_.as<uint32_t>(); }
  // Per position slot: the distances back along its chain, one and two steps.
  ChainLinks* links() const { return links_.as<ChainLinks>(); }
  uint8_t* window() const { return window_.as<uint8_t>(); }
  uint8_t* too_flag() const { return too_flag_.as<uint8_t>(); }

 private:
  HostBlock head_, links_, window_, too_flag_;
  int bits_ = 0;
};

// Progress step of a member: 4,096 bytes up to 409,600, 1 % up to
// 13,107,200, 131,072 above.
uint64_t progress_step(uint64_t size);

struct LzJob {
  int method = 5;                 // 1, 5, 6 or 7
  ByteSource* input = nullptr;    // the source at offset 0
  uint64_t original_size = 0;     // bytes to pack; the source must deliver them all
  ByteSink* output = nullptr;     // packed bytes; null only counts them
  uint32_t block_size = 16384;    // B of the static-Huffman block buffer
};

struct LzResult {
  // 0; 0x801D storage ("huf_encode_start", "buf_alloc"); 0x8013 archive write
  // ("putcode", "encode"); 0x801A the source ended early or failed
  // ("encode"); 0x8020 cancelled through the progress hook.
  uint32_t error = 0;
  const char* routine = "";
  uint64_t packed_size = 0;  // bytes written
  uint16_t crc = 0;          // CRC-16 of the bytes read
  bool not_packable = false; // the packed data would not have been smaller
};

// encode: packs the job's input with the dictionary of `storage` (which
// fixes the dictionary size; the method fixes the longest match and the
// output set).
LzResult encode(const LzJob& job, MatchStorage& storage, EncodeHost& host);

}  // namespace ov
