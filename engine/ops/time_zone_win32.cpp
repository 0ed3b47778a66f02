// The system's UTC/local conversion for the time arithmetic of the core.
#include <windows.h>

#include "engine/base/engine_settings.h"
#include "engine/base/time_convert.h"

namespace ov {
namespace {

// The 64-bit time is cut into the two 32-bit halves of a FILETIME and joined again after the call.
// On failure *local keeps its old value, so callers must test the result.
bool utc_to_local(uint64_t utc, uint64_t* local) {
  FILETIME in{static_cast<DWORD>(utc), static_cast<DWORD>(utc >> 32)}, out;
  if (!FileTimeToLocalFileTime(&in, &out)) return false;
  *local = (static_cast<uint64_t>(out.dwHighDateTime) << 32) | out.dwLowDateTime;
  return true;
}

bool local_to_utc(uint64_t local, uint64_t* utc) {
  FILETIME in{static_cast<DWORD>(local), static_cast<DWORD>(local >> 32)}, out;
  if (!LocalFileTimeToFileTime(&in, &out)) return false;
  *utc = (static_cast<uint64_t>(out.dwHighDateTime) << 32) | out.dwLowDateTime;
  return true;
}

}  // namespace

// The bias is read from the settings while this runs, so the settings must be loaded first.
void install_win32_time_zone_hooks() {
  TimeZoneHooks hooks;
  hooks.utc_to_local = utc_to_local;
  hooks.local_to_utc = local_to_utc;
  hooks.fixedBiasMinutes = engine_settings().tzBiasMinutes;
  install_time_zone_hooks(hooks);
}

}  // namespace ov
