#include "engine/ops/member_copy_win32.h"

#include <vector>

#include "engine/base/error_codes.h"
#include "engine/base/fatal_error.h"
#include "engine/ops/work_buffers.h"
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

}  // namespace

uint32_t copy_byte_range(FileObject* in, FileObject* out, uint64_t count) {
  // The command's data work area when it is there; a buffer of our own otherwise.
  std::vector<uint8_t> own;
  uint8_t* buf;
  size_t chunk;
  const WorkBuffers& w = work_buffers();
  if (w.allocated()) {
    buf = w.data_work().data();
    chunk = w.data_work().size();
  } else {
    own.resize(kOwnChunk);
    buf = own.data();
    chunk = own.size();
  }
  // A long copy reports its progress and lets messages through (Cancel,
  // repainting) every 33 ms, as the stored copy does.
  const uint64_t total = count;
  DWORD last = GetTickCount();
  while (count > 0) {
    const size_t want = count < chunk ? static_cast<size_t>(count) : chunk;
    size_t got = 0;
    if (!FileRead(in, buf, want, &got)) return ERR_READ;
    if (got < want) {
      last_error().system = SYS_HANDLE_EOF;
      return ERR_READ;
    }
    if (!FileWrite(out, buf, got)) return disk_full(last_error().system) ? ERR_DISK_FULL : ERR_WRITE;
    count -= got;
    if (GetTickCount() - last > 33) {
      progress_update(1, total, total - count);  // yields
      last = GetTickCount();
    }
  }
  return 0;
}

void copylzh(FileObject* in, FileObject* out, const LzhHeader& h, uint64_t headerPos) {
  note_member_time(h.ftWrite);
  if (FileSeek(in, static_cast<int64_t>(headerPos), SeekStart) == kSeekFailed) {
    FatalError(ERR_SET_POINTER, in ? shown_path(in->path) : u16string(), "copylzh");
    return;
  }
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
