#include "engine/ops/member_copy_win32.h"

#include <vector>

#include "engine/base/error_codes.h"
#include "engine/base/fatal_error.h"
#include "engine/ops/work_buffers.h"
#include "engine/ops/file_seek_source_win32.h"
#include "engine/ops/output_path_win32.h"
#include "engine/ui/progress_window_win32.h"

namespace ov {
namespace {

constexpr size_t kOwnChunk = 65536;

struct MemberTimes {
  uint64_t newestWrite = 0;
};
MemberTimes g_times;

bool disk_full(uint32_t sys) { return sys == ERROR_DISK_FULL || sys == ERROR_HANDLE_DISK_FULL; }

// A long copy reports its progress and lets messages through (Cancel,
// repainting) every 33 ms, as the stored copy does.
struct CopyTicks {
  DWORD last = GetTickCount();
  static void on_progress(void* ctx, uint64_t total, uint64_t done) {
    auto* t = static_cast<CopyTicks*>(ctx);
    if (GetTickCount() - t->last > 33) {
      progress_update(1, total, done);  // yields
      t->last = GetTickCount();
    }
  }
};

}  // namespace

uint32_t copy_fault_code(CopyFault fault) {
  switch (fault) {
    case CopyFault::None: return 0;
    case CopyFault::Seek: return ERR_SET_POINTER;
    case CopyFault::ShortRead: last_error().system = SYS_HANDLE_EOF; return ERR_READ;
    case CopyFault::Read: return ERR_READ;
    case CopyFault::Write: return disk_full(last_error().system) ? ERR_DISK_FULL : ERR_WRITE;
  }
  return ERR_READ;
}

uint32_t copy_byte_range(FileObject* in, FileObject* out, uint64_t count) {
  // The command's data work area when it is there; a buffer of our own otherwise.
  std::vector<uint8_t> own;
  ByteCopy how;
  const WorkBuffers& w = work_buffers();
  if (w.allocated()) {
    how.buffer = w.data_work();
  } else {
    own.resize(kOwnChunk);
    how.buffer = own;
  }
  CopyTicks ticks;
  how.progress = CopyTicks::on_progress;
  how.ctx = &ticks;
  FileSeekSource src(in);
  FileSeekSink sink(out);
  return copy_fault_code(copy_bytes(src, sink, count, how));
}

void copylzh(FileObject* in, FileObject* out, const LzhHeader& h, uint64_t headerPos) {
  note_member_time(h.ftWrite);
  if (FileSeek(in, static_cast<int64_t>(headerPos), SeekStart) == kSeekFailed) {
    FatalError(ERR_SET_POINTER, in ? shown_path(in->path) : u16string(), "copylzh");
    return;
  }
  // Widened first, so the sum is formed in 64 bits.
  const uint64_t total = uint64_t{h.dwHeaderSize} + h.qwPackedSize;
  if (uint32_t e = copy_byte_range(in, out, total)) {
    FatalError(e, shown_path(e == ERR_READ ? u16view(in->path) : u16view(out->path)), "copylzh");
  }
}

void reset_member_times() { g_times = MemberTimes{}; }

void note_member_time(uint64_t ftWrite) {
  if (ftWrite > g_times.newestWrite) g_times.newestWrite = ftWrite;
}

uint64_t newest_member_time() { return g_times.newestWrite; }

}  // namespace ov
