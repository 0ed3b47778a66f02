/*
 * Converts between the engine's UTF-16 and byte text, and measures terminated UTF-16 within a
 * bound. The converters keep no state and return new strings. Malformed UTF-8 is replaced rather
 * than reported, so callers get no error to check.
 */
#include "engine/base/text.h"

namespace ov {

u16string ascii_to_u16(std::string_view s) {
  u16string r;
  r.reserve(s.size());
  // Going through unsigned char keeps a byte such as 0xE9 as 0x00E9; where char is signed it would
  // otherwise widen to 0xFFE9.
  for (unsigned char c : s) r.push_back(c);
  return r;
}

std::string u16_to_utf8(u16view s) {
  std::string r;
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    if (c < 0x80) {
      r.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      r.push_back(static_cast<char>(0xC0 | (c >> 6)));
      r.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      r.push_back(static_cast<char>(0xE0 | (c >> 12)));
      r.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      r.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      r.push_back(static_cast<char>(0xF0 | (c >> 18)));
      r.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      r.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      r.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return r;
}

u16string utf8_to_u16(std::string_view s) {
  u16string r;
  size_t i = 0;
  while (i < s.size()) {
    unsigned char b = s[i];
    char32_t c;
    size_t n;
    if (b < 0x80) { c = b; n = 1; }
    else if ((b & 0xE0) == 0xC0) { c = b & 0x1F; n = 2; }
    else if ((b & 0xF0) == 0xE0) { c = b & 0x0F; n = 3; }
    else if ((b & 0xF8) == 0xF0) { c = b & 0x07; n = 4; }
    else { r.push_back(0xFFFD); ++i; continue; }
    if (i + n > s.size()) { r.push_back(0xFFFD); break; }
    bool ok = true;
    for (size_t k = 1; k < n; ++k) {
      unsigned char t = s[i + k];
      if ((t & 0xC0) != 0x80) { ok = false; break; }
      c = (c << 6) | (t & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are refused: an
    // overlong '/' or '"' must not pass for the real one.
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    // C0 AF decodes to 0x2F, below the 0x80 a two-byte form must reach, and is refused.
    if (ok && (c < kMin[n] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))) ok = false;
    // Only the lead byte is skipped, so a valid character right after a broken sequence is still
    // decoded.
    if (!ok) { r.push_back(0xFFFD); ++i; continue; }
    i += n;
    if (c >= 0x10000) {
      c -= 0x10000;
      r.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      r.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      r.push_back(static_cast<char16_t>(c));
    }
  }
  return r;
}

size_t u16_strnlen(const char16_t* s, size_t max) {
  // The bound is tested before s[n] is read, so a text without a terminator yields max and s[max]
  // is never touched.
  size_t n = 0;
  while (n < max && s[n]) ++n;
  return n;
}

}  // namespace ov
