// The command exports.
#include <windows.h>

#include "engine/api/exports.h"

OV_ENTRY int OVAPI OvLzh(HWND, LPCSTR, LPSTR buffer, DWORD size) {
  if (buffer && size) buffer[0] = 0;
  return 0;
}

OV_ENTRY int OVAPI OvLzhW(HWND, LPCWSTR, LPWSTR buffer, DWORD size) {
  if (buffer && size) buffer[0] = 0;
  return 0;
}
