/*
 * Copies raw ranges of the old archive to the sink through the caller's buffer; the range
 * functions seek first and then share the loop in copy_bytes.
 */
#include "engine/ops/archive_copy.h"

namespace ov {

CopyFault copy_bytes(ByteSource& in, ByteSink& out, uint64_t count, const ByteCopy& how) {
  const uint64_t total = count;
  const size_t chunk = how.buffer.size();
  // An empty buffer would make every read ask for 0 bytes and the loop never end; a zero count
  // needs no buffer.
  if (count > 0 && chunk == 0) return CopyFault::Read;
  while (count > 0) {
    // A count of 10 with a 4-byte buffer is read as 4, 4 and 2.
    const size_t want = count < chunk ? static_cast<size_t>(count) : chunk;
    const size_t got = in.read(how.buffer.data(), want);
    // Tested before the length, so that a failed read is not reported as a short one.
    if (in.failed()) return CopyFault::Read;
    if (got < want) return CopyFault::ShortRead;
    if (!out.write(how.buffer.data(), got)) return CopyFault::Write;
    count -= got;
    if (how.progress) how.progress(how.ctx, total, total - count);
  }
  return CopyFault::None;
}

CopyFault copy_range_at(SeekableSource& in, uint64_t from, uint64_t count, ByteSink& out, const ByteCopy& how) {
  if (!in.seek(from)) return CopyFault::Seek;
  return copy_bytes(in, out, count, how);
}

CopyFault keep_member_bytes(SeekableSource& old, uint64_t headerPos, uint64_t headerSize, uint64_t packedSize,
                            ByteSink& out, const ByteCopy& how) {
  // Sizes from a header: their sum must not wrap.
  if (packedSize > ~0ull - headerSize) return CopyFault::ShortRead;
  return copy_range_at(old, headerPos, headerSize + packedSize, out, how);
}

bool write_end_mark(ByteSink& out) {
  static const uint8_t kEndMark = 0;
  return out.write(&kEndMark, 1);
}

CopyFault copy_trailing(SeekableSource& old, const ArchiveFrame& frame, ByteSink& out, const ByteCopy& how) {
  const uint64_t n = frame.trailing();
  if (n == 0) return CopyFault::None;
  // With the end mark at 99 and an old size of 110, this copies 10 bytes from 100.
  return copy_range_at(old, frame.endMarkPos + 1, n, out, how);
}

}  // namespace ov
