// The text of a viewed member: byte order marks (UTF-16 little and big
// endian, UTF-8), then a probe of code pages for text without one. The
// bytes come from the archive and are untrusted; every conversion is bounded
// by them. The code-page conversions themselves come in from the system.
#pragma once
#include <string>
#include <string_view>

namespace orvel {

// Converts bytes of a code page into UTF-16. With `strict`, false when the
// bytes hold a character the code page does not define; false as well when
// the code page is unknown to the system.
struct CodePageConverter {
  bool (*decode)(void* context, unsigned codePage, bool strict, std::string_view bytes, std::wstring* out);
  void* context;
  unsigned systemCodePage;  // the code page that a code of 0 stands for
};

inline constexpr wchar_t kUndecodableText[] = L"-ERR-";

// The member's text: "-ERR-" when no conversion gave one. Zero characters
// become blanks, so that a binary member shows to its end.
std::wstring DecodeMemberText(std::string_view bytes, const CodePageConverter& converter);

// UTF-8 into UTF-16. Strict: false on any malformed, overlong or surrogate
// sequence; otherwise each bad byte becomes U+FFFD.
bool DecodeUtf8(std::string_view bytes, bool strict, std::wstring* out);

// ISO-2022-JP (the JIS X 0208 and JIS X 0201 sets) rewritten as Shift_JIS
// bytes, for systems whose conversion lacks the escape code pages. False on
// an escape or character outside those sets.
bool Iso2022JpToShiftJis(std::string_view bytes, std::string* out);

}  // namespace orvel

#ifdef _WIN32
namespace orvel {
// The system's conversions, the program's conversion code page standing for
// the system code page; the escape code pages fall back to the Shift_JIS
// rewrite where the system has no converter for them.
CodePageConverter SystemCodePageConverter();
}  // namespace orvel
#endif
