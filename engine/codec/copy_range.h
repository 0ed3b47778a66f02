// The stored copy: a run of bytes from a source to a sink, with the optional
// CRC-16 and progress. copyfile serves -lh0- members when extracting or
// testing and every unchanged copy of archive bytes; copyfile3 stores a file
// while packing.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/base/byte_io.h"

namespace ov {

struct CopyJob {
  ByteSource* input = nullptr;
  ByteSink* output = nullptr;  // copyfile: null writes nothing (the CRC is still kept)
  uint64_t length = 0;
  bool with_crc = false;
  // copyfile: bytes per read (4,096 in memory-output mode, otherwise the
  // FileBufferSize setting); kept within 4,096..524,288.
  size_t chunk_size = 262144;
  // copyfile: the member's progress total (0: length).
  uint64_t progress_total = 0;
  // copyfile3: the progress step set by the packer (0: after every piece).
  uint64_t progress_step = 0;
  // Progress report (done, total); false cancels (0x8020). copyfile reports
  // before a chunk once a step (1 % of the length, 131,072 above 13,107,200
  // bytes) has been copied since the last report; copyfile3 after a piece.
  bool (*progress)(void* ctx, uint64_t done, uint64_t total) = nullptr;
  // copyfile: called before every chunk; the caller yields when more than
  // 33 ms have passed. False cancels.
  bool (*tick)(void* ctx) = nullptr;
  void* ctx = nullptr;
};

struct CopyResult {
  uint32_t error = 0;             // 0; 0x801A short read; 0x8013 failed write; 0x8020 cancelled
  const char* routine = nullptr;  // "copyfile" or "copyfile3" (null when cancelled)
  uint16_t crc = 0;               // CRC-16 of the bytes copied; 0 without with_crc
  uint64_t copied = 0;
};

CopyResult copyfile(const CopyJob& job);
// Does nothing when input or output is null. Pieces of 65,536 bytes, no yield.
CopyResult copyfile3(const CopyJob& job);

}  // namespace ov
