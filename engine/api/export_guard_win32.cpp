#include "engine/api/export_guard.h"

#include "engine/base/call_state.h"
#include "engine/command/command_main_win32.h"
#include "engine/base/error_codes.h"
#include "engine/ops/dir_search_win32.h"
#include "engine/ops/file_object_win32.h"

namespace ov {

void export_failed() noexcept {
  try {
    auto& cs = call_state();
    if (cs.bRunning) {
      CleanupAfterFatal();
      release_print_output();
      CloseAllFiles();
      CloseAllSearches();
      EndCall();
    }
  } catch (...) {
  }
  last_error().engine = ERR_HEAP_OVERFLOW;
  last_error().system = SYS_NOT_ENOUGH_MEMORY;
}

}  // namespace ov
