#include "engine/codec/copy_range.h"

#include "engine/base/tagged_alloc.h"
#include "engine/codec/crc16.h"
#include "engine/base/error_codes.h"

namespace ov {
namespace {

// Frees the buffer on every return path; mfree accepts the null left by a failed allocation.
struct Buffer {
  uint8_t* p = nullptr;
  ~Buffer() { mfree(p); }
};

CopyResult failed(CopyResult r, uint32_t e, const char* routine) {
  r.error = e;
  r.routine = routine;
  return r;
}

// One piece: read n bytes, write them, count them.
bool copy_piece(const CopyJob& job, uint8_t* buf, size_t n, CopyResult& r, const char* routine) {
  if (read_full(*job.input, buf, n) != n) {
    r = failed(r, ERR_READ, routine);
    return false;
  }
  if (job.output && !job.output->write(buf, n)) {
    r = failed(r, ERR_WRITE, routine);
    return false;
  }
  // Reached only after the write succeeded, so crc and copied leave out a piece that failed.
  if (job.with_crc) r.crc = crc16_update(r.crc, buf, n);
  r.copied += n;
  return true;
}

}  // namespace

CopyResult copyfile(const CopyJob& job) {
  CopyResult r;
  // A 1,000,000-byte copy reports every 10,000 bytes at the earliest; under 100 bytes the step is
  // 0, which reports before the first chunk too.
  const uint64_t step = job.length <= 13107200 ? job.length / 100 : 131072;
  const uint64_t total = job.progress_total ? job.progress_total : job.length;
  size_t chunk = job.chunk_size;
  if (chunk < 4096) chunk = 4096;
  if (chunk > 524288) chunk = 524288;
  if (job.length < chunk) chunk = static_cast<size_t>(job.length);
  // An empty range succeeds even without an input.
  if (job.length == 0) return r;
  if (!job.input) return failed(r, ERR_READ, "copyfile");

  Buffer buf;
  buf.p = static_cast<uint8_t*>(ov_alloc(chunk, "copyfile:lpBuffer"));
  if (!buf.p) return failed(r, ERR_HEAP_OVERFLOW, "copyfile");
  uint64_t remaining = job.length;
  uint64_t since = 0;
  while (remaining) {
    if (since >= step) {
      // Counting back from total makes the last chunk end at total, so a progress_total above
      // length starts part way up.
      if (job.progress && !job.progress(job.ctx, total - remaining, total)) return failed(r, ERR_USER_CANCEL, nullptr);
      since = 0;
    }
    if (job.tick && !job.tick(job.ctx)) return failed(r, ERR_USER_CANCEL, nullptr);
    size_t n = remaining < chunk ? static_cast<size_t>(remaining) : chunk;
    if (!copy_piece(job, buf.p, n, r, "copyfile")) return r;
    remaining -= n;
    since += n;
  }
  return r;
}

CopyResult copyfile3(const CopyJob& job) {
  CopyResult r;
  if (!job.input || !job.output || job.length == 0) return r;
  constexpr size_t kPiece = 65536;
  size_t piece = job.length < kPiece ? static_cast<size_t>(job.length) : kPiece;
  Buffer buf;
  buf.p = static_cast<uint8_t*>(ov_alloc(piece, "copyfile3:lpBuffer"));
  if (!buf.p) return failed(r, ERR_HEAP_OVERFLOW, "copyfile3");
  uint64_t remaining = job.length;
  uint64_t since = 0;
  while (remaining) {
    size_t n = remaining < piece ? static_cast<size_t>(remaining) : piece;
    if (!copy_piece(job, buf.p, n, r, "copyfile3")) return r;
    remaining -= n;
    since += n;
    if (since >= job.progress_step) {
      if (job.progress && !job.progress(job.ctx, job.length - remaining, job.length))
        return failed(r, ERR_USER_CANCEL, nullptr);
      since = 0;
    }
  }
  return r;
}

}  // namespace ov
