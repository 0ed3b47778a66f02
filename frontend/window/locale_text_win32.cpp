#include <windows.h>

#include <string>

#include "frontend/window/locale_text.h"
#include "frontend/window/member_line.h"

namespace orvel {
namespace {

// Resolved once: the same locale every call would look up.
LCID UserLocale() {
  static const LCID locale = GetUserDefaultLCID();
  return locale;
}

int CompareWithLocale(TextView a, TextView b, bool ignoreCase) {
  int r = CompareStringW(UserLocale(), ignoreCase ? NORM_IGNORECASE : NORM_IGNOREWIDTH,
                         reinterpret_cast<const wchar_t*>(a.data()), static_cast<int>(a.size()),
                         reinterpret_cast<const wchar_t*>(b.data()), static_cast<int>(b.size()));
  return r == 0 ? 0 : r - CSTR_EQUAL;
}

// The key LCMapString gives compares as CompareString does with the same flags.
std::string SortKeyWithLocale(TextView text, bool ignoreCase) {
  DWORD flags = LCMAP_SORTKEY | (ignoreCase ? NORM_IGNORECASE : NORM_IGNOREWIDTH);
  const auto* src = reinterpret_cast<const wchar_t*>(text.data());
  const int length = static_cast<int>(text.size());
  // One call for the usual short names; the size is asked only for long ones.
  char buffer[512];
  int n = LCMapStringW(UserLocale(), flags, src, length, reinterpret_cast<wchar_t*>(buffer), sizeof buffer);
  std::string key;
  if (n > 0) {
    key.assign(buffer, static_cast<size_t>(n));
  } else {
    n = LCMapStringW(UserLocale(), flags, src, length, nullptr, 0);
    if (n <= 0) return key;
    key.assign(static_cast<size_t>(n), '\0');
    LCMapStringW(UserLocale(), flags, src, length, reinterpret_cast<wchar_t*>(key.data()), n);
  }
  if (!key.empty() && key.back() == '\0') key.pop_back();
  return key;
}

}  // namespace

void InstallLocaleTextServices() {
  textServices().compare = CompareWithLocale;
  textServices().sortKey = SortKeyWithLocale;
  wchar_t sep[8] = {};
  // "." and "," when the locale cannot say.
  textServices().thousandsSeparator = GetLocaleInfoW(UserLocale(), LOCALE_STHOUSAND, sep, 8) > 1
                                          ? Text(reinterpret_cast<const char16_t*>(sep))
                                          : Text(u",");
}

}  // namespace orvel
