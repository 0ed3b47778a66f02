// The command exports OvLzh and OvLzhW.
#include <windows.h>

#include <vector>

#include "engine/api/exports.h"
#include "engine/command/call_state.h"
#include "engine/command/command_main_win32.h"
#include "engine/command/engine_settings.h"
#include "engine/command/error_codes.h"
#include "engine/command/fatal_error.h"
#include "engine/command/settings_win32.h"
#include "engine/base/tagged_alloc.h"
#include "engine/ops/dir_search_win32.h"
#include "engine/ops/file_object_win32.h"

namespace ov {
namespace {

// Whether a caller's text can be read up to its terminator.
bool readable_text(const void* text, bool wide) {
  return wide ? !IsBadStringPtrW(static_cast<LPCWSTR>(text), UINT_PTR(-1))
              : !IsBadStringPtrA(static_cast<LPCSTR>(text), UINT_PTR(-1));
}

u16string from_ansi(const char* text) {
  unsigned cp = engine_settings().systemCodePage;
  int n = MultiByteToWideChar(cp, 0, text, -1, nullptr, 0);
  if (n <= 0) return {};
  std::vector<wchar_t> buf(n);
  MultiByteToWideChar(cp, 0, text, -1, buf.data(), n);
  return u16string(reinterpret_cast<const char16_t*>(buf.data()));
}

int RunCommand(HWND owner, const void* commandLine, void* buffer, DWORD size, bool wide) {
  auto& cs = call_state();
  if (uint32_t e = Init2(owner)) return static_cast<int>(e);
  cs.bWideExport = wide;
  cs.exportName = wide ? "OvLzhW" : "OvLzh";
  alloc_call_enter();
  uint32_t result = 0;
  if ((commandLine && !readable_text(commandLine, wide)) ||
      (buffer && size && IsBadWritePtr(buffer, wide ? size * 2 : size))) {
    result = ERR_INVALID_PARAMS;
  } else {
    if (buffer && size) {
      if (wide)
        static_cast<wchar_t*>(buffer)[0] = 0;
      else
        static_cast<char*>(buffer)[0] = 0;
    }
    cs.log.attach(buffer, size, wide, engine_settings().systemCodePage, caller_on_old_log_list());
    try {
      u16string narrowLine;
      const char16_t* line = static_cast<const char16_t*>(commandLine);
      if (!wide && commandLine) {
        narrowLine = from_ansi(static_cast<const char*>(commandLine));
        line = narrowLine.c_str();
      }
      result = CommandMain(line, false);
    } catch (const EngineExit& exit) {
      result = exit.code;
      if (exit.cleanup) CleanupAfterFatal();
    }
    if (buffer && size) {
      if (wide)
        static_cast<wchar_t*>(buffer)[size - 1] = 0;
      else
        static_cast<char*>(buffer)[size - 1] = 0;
    }
  }
  CloseAllFiles();
  CloseAllSearches();
  EndCall();
  alloc_call_end(cs.exportName);
  return static_cast<int>(result);
}

}  // namespace
}  // namespace ov

OV_ENTRY int OVAPI OvLzh(HWND owner, LPCSTR commandLine, LPSTR buffer, DWORD size) {
  return ov::RunCommand(owner, commandLine, buffer, size, false);
}

OV_ENTRY int OVAPI OvLzhW(HWND owner, LPCWSTR commandLine, LPWSTR buffer, DWORD size) {
  return ov::RunCommand(owner, commandLine, buffer, size, true);
}
