#include <windows.h>

#include "engine/api/exports.h"
#include "engine/command/error_codes.h"
#include "engine/command/settings_win32.h"

OV_ENTRY WORD OVAPI OvLzhGetVersion() { return static_cast<WORD>(ov::version_for_caller()); }

// The last engine error number; the system error recorded with it goes to
// *sysError. -1 when the pointer is not writable.
OV_ENTRY int OVAPI OvLzhGetLastError(DWORD* sysError) {
  if (sysError) {
    if (IsBadWritePtr(sysError, sizeof(DWORD))) return -1;
    *sysError = ov::last_error().system;
  }
  return static_cast<int>(ov::last_error().engine);
}
