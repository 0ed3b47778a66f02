#include <windows.h>

#include "engine/api/exports.h"
#include "engine/command/error_codes.h"

OV_ENTRY WORD OVAPI OvLzhGetVersion() { return 267; }

// Returns the last engine error number; the system error recorded with it goes to *sysError.
OV_ENTRY int OVAPI OvLzhGetLastError(DWORD* sysError) {
  if (sysError && !IsBadWritePtr(sysError, sizeof(DWORD))) *sysError = ov::last_error().system;
  return static_cast<int>(ov::last_error().engine);
}
