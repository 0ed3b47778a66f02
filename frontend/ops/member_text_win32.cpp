/*
 * Implements the converter record with MultiByteToWideChar; where an ISO-2022-JP code page fails,
 * the bytes are rewritten as Shift_JIS and decoded as code page 932.
 */
#include <windows.h>

#include "frontend/drivers/library_binding.h"
#include "frontend/ops/member_text.h"

namespace orvel {

namespace {

bool Decode(unsigned codePage, DWORD flags, std::string_view bytes, std::wstring* out) {
  // MultiByteToWideChar reports a zero length as an error, yet empty text is valid.
  if (bytes.empty()) return true;
  // The API takes the length as an int.
  if (bytes.size() > 0x7FFFFFFF) return false;
  const int in = static_cast<int>(bytes.size());
  // The first call measures, the second fills.
  const int n = MultiByteToWideChar(codePage, flags, bytes.data(), in, nullptr, 0);
  if (n <= 0) return false;
  out->resize(static_cast<size_t>(n));
  return MultiByteToWideChar(codePage, flags, bytes.data(), in, out->data(), n) == n;
}

bool SystemDecode(void*, unsigned codePage, bool strict, std::string_view bytes, std::wstring* out) {
  const bool escapes = codePage >= 50220 && codePage <= 50222;
  // The escape code pages take no flags.
  if (Decode(codePage, strict && !escapes ? MB_ERR_INVALID_CHARS : 0, bytes, out)) return true;
  if (!escapes) return false;
  std::string sjis;
  return Iso2022JpToShiftJis(bytes, &sjis) && Decode(932, MB_ERR_INVALID_CHARS, sjis, out);
}

}  // namespace

CodePageConverter SystemCodePageConverter() {
  return CodePageConverter{SystemDecode, nullptr, systemConditions().conversionCodePage};
}

}  // namespace orvel
