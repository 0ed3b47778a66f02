// OvLzhExtractMem(W): command I through the command path, with the members'
// data written into the caller's buffer instead of files.
#include <windows.h>

#include <cstring>

#include "engine/api/export_guard.h"
#include "engine/base/exports.h"
#include "engine/base/system_hooks.h"
#include "engine/base/tagged_alloc.h"
#include "engine/base/call_state.h"
#include "engine/command/command_main_win32.h"
#include "engine/base/engine_settings.h"
#include "engine/base/error_codes.h"
#include "engine/base/fatal_error.h"
#include "engine/ops/dir_search_win32.h"
#include "engine/ops/file_object_win32.h"
#include "engine/ops/memory_sink_win32.h"
#include "engine/base/time_convert.h"

namespace ov {
namespace {

// In UTF-16 units, without the command letter put in front. A longer line is cut to this length,
// not refused.
constexpr size_t kMaxCallerLine = 2048;

// The size of -1 sets no limit, so the check runs up to the terminator.
bool readable_text(const void* text, bool wide) {
  return wide ? !IsBadStringPtrW(static_cast<LPCWSTR>(text), UINT_PTR(-1))
              : !IsBadStringPtrA(static_cast<LPCSTR>(text), UINT_PTR(-1));
}

// The out values are optional: a null or unwritable pointer is passed over and does not change the
// call's result.
template <typename T>
void put_out(T* p, T value) {
  if (p && !IsBadWritePtr(p, sizeof(T))) *p = value;
}

uint32_t argument_error(uint32_t e) {
  last_error() = LastError{e, SYS_INVALID_PARAMETER};
  return e;
}

CommandOutcome argument_error_outcome(uint32_t e) {
  CommandOutcome out;
  out.code = argument_error(e);
  return out;
}

CommandOutcome run_extract(const void* commandLine, void* buffer, DWORD size, bool wide) {
  if (!commandLine) return argument_error_outcome(ERR_NO_FILE_NAME);
  if (!readable_text(commandLine, wide)) return argument_error_outcome(ERR_INVALID_PARAMS);
  u16string text;
  if (wide) {
    text = static_cast<const char16_t*>(commandLine);
  } else {
    const char* s = static_cast<const char*>(commandLine);
    system_hooks().to_utf16(engine_settings().systemCodePage, std::string_view(s, std::strlen(s)), text);
  }
  if (text.empty()) return argument_error_outcome(ERR_NO_FILE_NAME);
  if (!buffer || size == 0 || IsBadWritePtr(buffer, size)) return argument_error_outcome(ERR_INVALID_PARAMS);
  if (text.size() > kMaxCallerLine) text.resize(kMaxCallerLine);
  const u16string line = u"I " + text;
  memory_output_begin(static_cast<uint8_t*>(buffer), size, false);
  return RunInternalCommand(line.c_str());
}

int extract_mem(HWND owner, const void* commandLine, void* buffer, DWORD size, DWORD* time, WORD* attributes,
                DWORD* written, bool wide) {
  CallState& cs = call_state();
  if (uint32_t e = Init2(owner)) return static_cast<int>(e);
  cs.bWideExport = wide;
  cs.exportName = wide ? "OvLzhExtractMemW" : "OvLzhExtractMem";
  alloc_call_enter();
  const CommandOutcome run = run_extract(commandLine, buffer, size, wide);
  const MemoryMember& m = run.lastInMemory;
  const DWORD bytes = static_cast<DWORD>(memory_output_written());
  TimeOptions topt;
  topt.bNewPlatform = engine_settings().bNewPlatform;
  topt.bUse2106 = engine_settings().Use2106 == 1;
  bool invalid = false;
  const DWORD unixTime = m.ftWrite ? filetime_to_unix32(m.ftWrite, topt, &invalid) : 0;
  put_out(time, unixTime);
  put_out(attributes, static_cast<WORD>(m.dwAttributes));
  put_out(written, bytes);
  memory_output_end();

  CloseAllFiles();
  CloseAllSearches();
  EndCall();
  alloc_call_end(cs.exportName);
  return static_cast<int>(run.code);
}

}  // namespace
}  // namespace ov

OV_ENTRY int OVAPI OvLzhExtractMem(HWND owner, LPCSTR commandLine, LPBYTE buffer, DWORD size, DWORD* time,
                                   LPWORD attributes, LPDWORD written) {
  return ov::export_guard(int{ov::ERR_HEAP_OVERFLOW}, [&]() -> int {
    return ov::extract_mem(owner, commandLine, buffer, size, time, attributes, written, false);
  });
}

OV_ENTRY int OVAPI OvLzhExtractMemW(HWND owner, LPCWSTR commandLine, LPBYTE buffer, DWORD size, DWORD* time,
                                    LPWORD attributes, LPDWORD written) {
  return ov::export_guard(int{ov::ERR_HEAP_OVERFLOW}, [&]() -> int {
    return ov::extract_mem(owner, commandLine, buffer, size, time, attributes, written, true);
  });
}
