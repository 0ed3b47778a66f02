#include "support/engine_in_process.h"

#include <vector>

#include "engine/base/call_state.h"
#include "engine/command/command_main_win32.h"
#include "engine/base/fatal_error.h"
#include "engine/ops/dir_search_win32.h"
#include "engine/ops/file_object_win32.h"

namespace ovtest {

uint32_t RunEngineInProcess(const std::wstring& line, std::wstring* log) {
  std::vector<wchar_t> buf(65536, 0);
  // A failed start returns its code early and leaves *log untouched.
  if (uint32_t e = ov::Init2(nullptr)) return e;
  auto& cs = ov::call_state();
  cs.bWideExport = true;
  cs.log.attach(buf.data(), buf.size(), true, 1252, false);
  uint32_t rc = 0;
  try {
    rc = ov::CommandMain(reinterpret_cast<const char16_t*>(line.c_str()), false);
  } catch (const ov::EngineExit& e) {
    rc = e.code;
    if (e.cleanup) ov::CleanupAfterFatal();
  }
  ov::CloseAllFiles();
  ov::CloseAllSearches();
  ov::EndCall();
  // Copies up to the first NUL, before buf is destroyed on return.
  if (log) *log = buf.data();
  return rc;
}

}  // namespace ovtest
