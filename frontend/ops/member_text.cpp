/*
 * Turns the raw bytes of an archive member into UTF-16 text by trying encodings from the clearest
 * sign to the weakest. DecodeMemberText hands the bytes to DecodeBytes, which takes the first
 * answer it gets: a byte order mark, an escape code page, strict UTF-8, a strict code page, and
 * last the system code page without strictness. System conversions go through the caller's
 * converter, while UTF-8 and UTF-16 are decoded here. Iso2022JpToShiftJis stands apart from that
 * path.
 */
#include "frontend/ops/member_text.h"

#include <cstdint>

namespace orvel {

namespace {

constexpr unsigned kEscapeCodePages[] = {50220, 50221, 50222};
// Tried in order for text without a mark and without escapes; 0 is the system's.
constexpr unsigned kProbeCodePages[] = {0, 20932, 10001, 28591};

uint8_t Byte(std::string_view b, size_t i) { return static_cast<uint8_t>(b[i]); }

void AppendCodePoint(uint32_t c, std::wstring* out) {
  // Past U+FFFF one code point takes two units: U+1F600 less 0x10000 is 0xF600, which gives 0xD83D
  // and then 0xDE00.
  if (c >= 0x10000) {
    c -= 0x10000;
    out->push_back(static_cast<wchar_t>(0xD800 + (c >> 10)));
    out->push_back(static_cast<wchar_t>(0xDC00 + (c & 0x3FF)));
  } else {
    out->push_back(static_cast<wchar_t>(c));
  }
}

std::wstring Utf16(std::string_view b, bool bigEndian) {
  std::wstring t;
  t.reserve(b.size() / 2);
  for (size_t i = 0; i + 1 < b.size(); i += 2)
    t.push_back(static_cast<wchar_t>(bigEndian ? (Byte(b, i) << 8 | Byte(b, i + 1)) : (Byte(b, i + 1) << 8 | Byte(b, i))));
  return t;
}

bool Convert(const CodePageConverter& c, unsigned codePage, bool strict, std::string_view b, std::wstring* out) {
  out->clear();
  return c.decode(c.context, codePage ? codePage : c.systemCodePage, strict, b, out);
}

}  // namespace

bool DecodeUtf8(std::string_view b, bool strict, std::wstring* out) {
  out->clear();
  out->reserve(b.size());
  for (size_t i = 0; i < b.size();) {
    const uint8_t lead = Byte(b, i);
    // n counts the bytes after the lead. 9 marks a byte that cannot start a sequence; the test of
    // n below turns it away before n indexes kMin.
    size_t n = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : 9;
    uint32_t c = n == 0 ? lead : n == 1 ? lead & 0x1F : n == 2 ? lead & 0x0F : lead & 0x07;
    bool ok = n <= 3 && i + n < b.size();
    for (size_t k = 1; ok && k <= n; ++k) {
      const uint8_t t = Byte(b, i + k);
      if ((t & 0xC0) != 0x80) ok = false;
      c = c << 6 | (t & 0x3F);
    }
    static constexpr uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
    // C0 80 would decode to 0, below the 0x80 that a two-byte form must reach, so it is refused.
    if (ok && (c < kMin[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) ok = false;
    if (!ok) {
      if (strict) return false;
      out->push_back(L'\xFFFD');
      // Only the lead is passed over, so a good character right after a broken sequence is still
      // read.
      ++i;
      continue;
    }
    AppendCodePoint(c, out);
    i += n + 1;
  }
  return true;
}

bool Iso2022JpToShiftJis(std::string_view b, std::string* out) {
  enum Set { kAscii, kKanji, kKana } set = kAscii;
  out->clear();
  for (size_t i = 0; i < b.size();) {
    const uint8_t c = Byte(b, i);
    if (c == 0x1B) {
      // An escape cut off by the end of the input gives a shorter view that matches no set, and
      // the function returns false.
      const std::string_view e = b.substr(i + 1, 2);
      if (e == "$@" || e == "$B") set = kKanji;
      else if (e == "(B" || e == "(J") set = kAscii;
      else if (e == "(I") set = kKana;
      else return false;
      i += 3;
      continue;
    }
    if (set == kAscii || c < 0x21 || c > 0x7E) {
      if (c >= 0x80) return false;
      out->push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    if (set == kKana) {
      if (c > 0x5F) return false;
      out->push_back(static_cast<char>(c + 0x80));
      ++i;
      continue;
    }
    if (i + 1 >= b.size()) return false;
    const uint8_t d = Byte(b, i + 1);
    if (d < 0x21 || d > 0x7E) return false;
    // JIS row and cell to the Shift_JIS lead and trail bytes.
    const unsigned lead = (c + 1) / 2 + (c <= 0x5E ? 0x70 : 0xB0);
    // Two rows share one lead byte: 21 21 (odd row) gives 81 40, and 30 21 (even row) gives 88 9F.
    // From 0x60 on, an odd row adds one more to step over 0x7F.
    const unsigned trail = c % 2 ? d + (d <= 0x5F ? 0x1F : 0x20) : d + 0x7E;
    out->push_back(static_cast<char>(lead));
    out->push_back(static_cast<char>(trail));
    i += 2;
  }
  return true;
}

namespace {

std::wstring DecodeBytes(std::string_view b, const CodePageConverter& converter) {
  if (b.size() >= 2 && Byte(b, 0) == 0xFF && Byte(b, 1) == 0xFE) return Utf16(b.substr(2), false);
  if (b.size() >= 2 && Byte(b, 0) == 0xFE && Byte(b, 1) == 0xFF) return Utf16(b.substr(2), true);
  std::wstring text;
  if (b.size() >= 3 && Byte(b, 0) == 0xEF && Byte(b, 1) == 0xBB && Byte(b, 2) == 0xBF) {
    DecodeUtf8(b.substr(3), false, &text);
    return text;
  }
  if (b.find('\x1B') != std::string_view::npos)
    for (unsigned cp : kEscapeCodePages)
      if (Convert(converter, cp, false, b, &text)) return text;
  // UTF-8 without a mark: valid UTF-8 is rarely anything else.
  if (DecodeUtf8(b, true, &text)) return text;
  // Strictness makes a wrong guess fail so that the next page is tried. The order matters, since
  // the first page that accepts the bytes wins.
  for (unsigned cp : kProbeCodePages)
    if (Convert(converter, cp, true, b, &text)) return text;
  if (Convert(converter, 0, false, b, &text)) return text;
  return kUndecodableText;
}

}  // namespace

std::wstring DecodeMemberText(std::string_view bytes, const CodePageConverter& converter) {
  std::wstring text = DecodeBytes(bytes, converter);
  // A zero would end the text where the text box takes it: the rest of a binary member would not show.
  for (wchar_t& c : text)
    if (c == L'\0') c = L' ';
  return text;
}

}  // namespace orvel
