#include "engine/ui/progress_window_win32.h"

namespace ov {

void progress_open(char16_t) {}
void progress_close() {}
void progress_archive(u16view) {}
void progress_member(u16view, u16view, int) {}
void progress_counters(uint64_t, uint64_t) {}
void progress_update(int, uint64_t, uint64_t) {}
void progress_phase(bool) {}

}  // namespace ov
