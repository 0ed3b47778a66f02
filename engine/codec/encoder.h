// Packing one member's data: the method choice (store, -lh1-, -lh5-, -lh6-,
// -lh7-, or the automatic choice by size and extension), the attempts of the
// automatic mode, and the fall-back to a stored copy when compression does
// not pay. The caller owns the file and the header: it writes the header
// image whenever the host is asked to (before each attempt's data) and
// finishes it afterwards with the result's method, sizes and CRC-16.
#pragma once
#include <cstdint>

#include "engine/base/byte_io.h"
#include "engine/base/text.h"
#include "engine/codec/encode_host.h"
#include "engine/base/engine_options.h"

namespace ov {

struct EncodeJob {
  PackMethod method = PackMethod::Lh5;  // -jm: Auto, Lh0 (store), Lh1, Lh5, Lh6, Lh7
  // Permissions of the command (all as below unless an archive's style
  // changed them).
  bool force_lh1 = false;   // pack with -lh1- (the store rules still apply)
  bool pin_method = false;  // the automatic choice keeps the method asked for
  bool lh1_trials = true;   // the automatic choice tries -lh1- on small files
  bool allow_lh6 = true;    // the automatic choice may use -lh6-
  bool allow_lh7 = true;    // the automatic choice may use -lh7-

  u16view source_name;           // the source's path or name: its extension steers the automatic choice
  ByteSource* input = nullptr;   // the source at offset 0
  uint64_t size = 0;             // the source's size; it must deliver exactly these bytes
  ByteSink* output = nullptr;    // the archive behind the member's header image
};

struct EncodeResult {
  // 0, or the engine error that ends the command, with the routine it names:
  // 0x801D ("allocate_memory", "huf_encode_start", "buf_alloc"), 0x8013
  // ("putcode", "encode", "copyfile3"), 0x801A ("encode", "copyfile3"),
  // 0x8038 ("ResetFreeze"), 0x8020 (cancelled), or what begin_data returned
  // ("freeze").
  uint32_t error = 0;
  const char* routine = "";
  int method = 0;            // 0, 1, 5, 6 or 7: how the data were written
  int dictionary_bits = 0;   // of the method (0, 12, 13, 15, 16)
  int window_bits = 0;       // of the dictionary the data were packed with (0 when stored)
  uint64_t packed_size = 0;  // bytes of data written behind the header
  uint16_t crc = 0;          // CRC-16 of the source
  bool stored_instead = false;  // a compressed method was asked for, the data were stored
  char method_id[6] = {};       // "-lh5-" and its terminator
};

// freeze, without the file system: packs job.size bytes of job.input to
// job.output. The host writes the header image (begin_data) before each
// attempt and rewinds source and output between attempts.
EncodeResult encode_member(const EncodeJob& job, EncodeHost& host);

// The method string of a method number: "-lh5-" with its fourth character
// replaced by the digit.
void method_id_of(int method, char out[6]);

// The ratio shown in the "Frozen" log line, in percent (0 for size 0).
int frozen_percent(uint64_t packed, uint64_t size);

// Extension rules of the automatic choice, on the file part of a name.
bool is_archive_extension(u16view name);     // stored as they are
bool is_large_block_extension(u16view name); // packed with 32 KiB blocks

}  // namespace ov
