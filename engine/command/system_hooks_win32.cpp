#include "engine/command/system_hooks_win32.h"

#include <windows.h>

#include <climits>

#include "engine/base/system_hooks.h"
#include "engine/base/engine_settings.h"

namespace ov {
namespace {

// Code pages whose conversions accept no flags at all.
bool takes_no_flags(unsigned cp) {
  switch (cp) {
    case 42:
    case 50220:
    case 50221:
    case 50222:
    case 50225:
    case 50227:
    case 50229:
    case 65000:
      return true;
    default:
      return cp >= 57002 && cp <= 57011;
  }
}

// UTF-8 and GB18030 map every character: no default character, no best fit.
bool maps_everything(unsigned cp) { return cp == CP_UTF8 || cp == 54936 || cp == 65000; }

char16_t win32_upper(char16_t c) {
  if (c == 0) return 0;
  // A pointer value whose high word is zero is taken as one character.
  return static_cast<char16_t>(reinterpret_cast<uintptr_t>(CharUpperW(reinterpret_cast<LPWSTR>(uintptr_t{c}))));
}

bool win32_to_utf16(unsigned cp, std::string_view in, std::u16string& out) {
  out.clear();
  if (in.empty()) return true;
  if (in.size() > INT_MAX) return false;
  const int len = static_cast<int>(in.size());
  DWORD flags = takes_no_flags(cp) ? 0 : MB_ERR_INVALID_CHARS;
  int n = MultiByteToWideChar(cp, flags, in.data(), len, nullptr, 0);
  const bool valid = n > 0 || flags == 0;
  if (n <= 0 && flags != 0) {
    flags = 0;  // best effort for the caller, still reported as invalid
    n = MultiByteToWideChar(cp, 0, in.data(), len, nullptr, 0);
  }
  if (n <= 0) return false;
  out.resize(static_cast<size_t>(n));
  n = MultiByteToWideChar(cp, flags, in.data(), len, reinterpret_cast<LPWSTR>(out.data()), n);
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return valid && n > 0;
}

bool win32_from_utf16(unsigned cp, std::u16string_view in, std::string& out, bool* lossy) {
  out.clear();
  if (lossy) *lossy = false;
  if (in.empty()) return true;
  if (in.size() > INT_MAX / 4) return false;
  const auto* src = reinterpret_cast<LPCWCH>(in.data());
  const int len = static_cast<int>(in.size());
  const EngineSettings& s = engine_settings();

  DWORD flags = 0;
  const char* defaultChar = nullptr;
  BOOL usedDefault = FALSE;
  BOOL* usedPtr = nullptr;
  if (cp == CP_UTF8 || cp == 54936) {
    flags = WC_ERR_INVALID_CHARS;  // lone surrogates are the only loss
  } else if (!takes_no_flags(cp)) {
    if (s.bNoBestFit) flags = WC_NO_BEST_FIT_CHARS;
    if (!s.bSystemDefaultChar) defaultChar = "_";
  }
  if (!maps_everything(cp)) usedPtr = &usedDefault;

  int n = WideCharToMultiByte(cp, flags, src, len, nullptr, 0, defaultChar, usedPtr);
  if (n <= 0) {
    // Invalid UTF-16 for UTF-8, or a code page that refuses the flag or the
    // default character: convert plainly.
    if (lossy && (cp == CP_UTF8 || cp == 54936)) *lossy = true;
    flags = 0;
    if (takes_no_flags(cp)) {
      defaultChar = nullptr;
      usedPtr = nullptr;
    }
    n = WideCharToMultiByte(cp, 0, src, len, nullptr, 0, defaultChar, usedPtr);
  }
  if (n <= 0) return false;
  out.resize(static_cast<size_t>(n));
  n = WideCharToMultiByte(cp, flags, src, len, out.data(), n, defaultChar, usedPtr);
  if (n <= 0) {
    out.clear();
    return false;
  }
  out.resize(static_cast<size_t>(n));
  if (lossy && usedDefault) *lossy = true;
  if (lossy && !*lossy && !(flags & WC_NO_BEST_FIT_CHARS) && !maps_everything(cp)) {
    // A best-fit character ('A' for U+0100) is a loss the system does not
    // report: the text must come back unchanged.
    std::u16string back;
    *lossy = !win32_to_utf16(cp, out, back) || back != in;
  }
  return true;
}

}  // namespace

void install_win32_system_hooks() { install_system_hooks(SystemHooks{win32_upper, win32_to_utf16, win32_from_utf16}); }

}  // namespace ov
