// UTF-16 text as the engine holds it. char16_t is 16 bits everywhere, so the
// core builds natively; at the Win32 boundary it is the same bits as wchar_t.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace ov {

using u16string = std::u16string;
using u16view = std::u16string_view;

// Plain ASCII literal to UTF-16 (for texts the engine builds itself).
u16string ascii_to_u16(std::string_view s);
// UTF-16 to UTF-8, for test output and native tooling only.
std::string u16_to_utf8(u16view s);
// UTF-8 to UTF-16 (invalid sequences become U+FFFD).
u16string utf8_to_u16(std::string_view s);

// Length of a terminated UTF-16 text, bounded by max.
size_t u16_strnlen(const char16_t* s, size_t max);

}  // namespace ov
