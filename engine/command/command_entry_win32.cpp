// The command exports OvLzh and OvLzhW.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/api/export_guard.h"
#include "engine/base/exports.h"
#include "engine/base/call_state.h"
#include "engine/command/command_main_win32.h"
#include "engine/base/engine_settings.h"
#include "engine/base/error_codes.h"
#include "engine/base/fatal_error.h"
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

// Whether a caller's buffer of `size` units can be written; a wide size whose
// byte count does not fit in 32 bits is refused, not wrapped.
bool writable_buffer(void* buffer, DWORD size, bool wide) {
  if (wide && size > MAXDWORD / 2) return false;
  return !IsBadWritePtr(buffer, wide ? size * 2 : size);
}

u16string from_ansi(const char* text) {
  unsigned cp = engine_settings().systemCodePage;
  int n = MultiByteToWideChar(cp, 0, text, -1, nullptr, 0);
  if (n <= 0) return {};
  std::vector<wchar_t> buf(n);
  MultiByteToWideChar(cp, 0, text, -1, buf.data(), n);
  return u16string(reinterpret_cast<const char16_t*>(buf.data()));
}

// Command P: the printed bytes replace the log. They are text of the ANSI
// code page: the wide export converts them to UTF-16, the narrow one passes
// them through UTF-16 and back so that the caller gets valid text.
void copy_printed(void* buffer, DWORD size, bool wide) {
  const std::string_view bytes = printed_bytes();
  const unsigned cp = engine_settings().systemCodePage;
  std::vector<wchar_t> text;
  if (!bytes.empty()) {
    int n = MultiByteToWideChar(cp, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (n > 0) {
      text.resize(n);
      MultiByteToWideChar(cp, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), n);
    }
  }
  if (wide) {
    auto* out = static_cast<wchar_t*>(buffer);
    const size_t n = text.size() < size ? text.size() : size - 1;
    if (n) std::memcpy(out, text.data(), n * sizeof(wchar_t));
    out[n] = 0;
    return;
  }
  auto* out = static_cast<char*>(buffer);
  std::string all;
  if (!text.empty()) {
    int n = WideCharToMultiByte(cp, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    if (n > 0) {
      all.resize(n);
      WideCharToMultiByte(cp, 0, text.data(), static_cast<int>(text.size()), all.data(), n, nullptr, nullptr);
    }
  }
  // As many whole characters as fit before the terminator.
  size_t keep = 0;
  while (keep < all.size()) {
    const size_t step = IsDBCSLeadByteEx(cp, static_cast<BYTE>(all[keep])) && keep + 1 < all.size() ? 2 : 1;
    if (keep + step > size - 1) break;
    keep += step;
  }
  if (keep) std::memcpy(out, all.data(), keep);
  out[keep] = 0;
}

int RunCommand(HWND owner, const void* commandLine, void* buffer, DWORD size, bool wide) {
  auto& cs = call_state();
  if (uint32_t e = Init2(owner)) return static_cast<int>(e);
  cs.bWideExport = wide;
  cs.exportName = wide ? "OvLzhW" : "OvLzh";
  alloc_call_enter();
  uint32_t result = 0;
  if ((commandLine && !readable_text(commandLine, wide)) ||
      (buffer && size && !writable_buffer(buffer, size, wide))) {
    result = ERR_INVALID_PARAMS;
  } else {
    if (buffer && size) {
      if (wide)
        static_cast<wchar_t*>(buffer)[0] = 0;
      else
        static_cast<char*>(buffer)[0] = 0;
    }
    cs.log.attach(buffer, size, wide, engine_settings().systemCodePage, caller_on_old_log_list());
    set_print_capacity(buffer ? size : 0);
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
    if (cs.command == u'P' && result == 0 && buffer && size) copy_printed(buffer, size, wide);
    release_print_output();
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
  return ov::export_guard(int{ov::ERR_HEAP_OVERFLOW}, [&]() -> int {
    return ov::RunCommand(owner, commandLine, buffer, size, false);
  });
}

OV_ENTRY int OVAPI OvLzhW(HWND owner, LPCWSTR commandLine, LPWSTR buffer, DWORD size) {
  return ov::export_guard(int{ov::ERR_HEAP_OVERFLOW}, [&]() -> int {
    return ov::RunCommand(owner, commandLine, buffer, size, true);
  });
}
