// The byte copies of an archive rewrite: the bytes in front of the first
// member, each kept member (header and packed data, unread), the end mark and
// the bytes after the old end mark. They go from the old archive (a seekable
// source) to the new one (a sink) as raw ranges, without decoding.
//
// The old archive is untrusted: a range that runs past its end is a short
// read, never a longer copy, and the sink gets one write per filled buffer.
#pragma once
#include <cstdint>
#include <span>

#include "engine/base/byte_io.h"
#include "engine/format/archive_scan.h"

namespace ov {

// Where a copy stopped.
enum class CopyFault : uint8_t {
  None,
  Seek,       // the old archive could not be positioned
  ShortRead,  // it ended before the range did
  Read,       // a read failed
  Write,      // the new archive refused a write
};

struct ByteCopy {
  std::span<uint8_t> buffer;  // the copy's buffer: one write per filled buffer
  // After each buffer: bytes copied of the range so far.
  void (*progress)(void* ctx, uint64_t total, uint64_t done) = nullptr;
  void* ctx = nullptr;
};

// Copies count bytes from the source's current position.
CopyFault copy_bytes(ByteSource& in, ByteSink& out, uint64_t count, const ByteCopy& how);
// Copies count bytes of the old archive from `from`.
CopyFault copy_range_at(SeekableSource& in, uint64_t from, uint64_t count, ByteSink& out, const ByteCopy& how);

// The bytes of the old archive around its members.
struct ArchiveFrame {
  uint64_t prefix = 0;      // bytes in front of the walk start
  bool endMark = false;     // the walk ended on the end mark at endMarkPos
  uint64_t endMarkPos = 0;
  uint64_t oldSize = 0;
  // The bytes behind the old end mark (none without one).
  uint64_t trailing() const { return endMark && endMarkPos + 1 < oldSize ? oldSize - (endMarkPos + 1) : 0; }
};

// A kept member: its header and packed data, as they are.
CopyFault keep_member_bytes(SeekableSource& old, uint64_t headerPos, uint64_t headerSize, uint64_t packedSize,
                            ByteSink& out, const ByteCopy& how);
// The end mark of the new archive.
bool write_end_mark(ByteSink& out);
// The bytes after the old end mark, behind the new one.
CopyFault copy_trailing(SeekableSource& old, const ArchiveFrame& frame, ByteSink& out, const ByteCopy& how);

}  // namespace ov
