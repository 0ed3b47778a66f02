#include <windows.h>

#include "engine/api/export_guard.h"
#include "engine/base/exports.h"
#include "engine/base/error_codes.h"
#include "engine/command/settings_win32.h"

OV_ENTRY WORD OVAPI OvLzhGetVersion() {
  return ov::export_guard(WORD{0xFFFF}, [&]() -> WORD {
    return static_cast<WORD>(ov::version_for_caller());
  });
}

// The last engine error number; the system error recorded with it goes to
// *sysError. -1 when the pointer is not writable.
OV_ENTRY int OVAPI OvLzhGetLastError(DWORD* sysError) {
  return ov::export_guard(-1, [&]() -> int {
    if (sysError) {
      if (IsBadWritePtr(sysError, sizeof(DWORD))) return -1;
      *sysError = ov::last_error().system;
    }
    return static_cast<int>(ov::last_error().engine);
  });
}
