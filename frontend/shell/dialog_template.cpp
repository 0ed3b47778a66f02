// Layout of a dialog template: the fixed header (18 bytes, or 26 for the
// extended form), menu, class and title each an ordinal (0xFFFF and 16
// bits) or a zero-terminated UTF-16 string, the font when DS_SETFONT is set,
// padding to 4 bytes, then the items, which are copied unchanged. The
// resource is read with bounds checks; a short template gives no copy.
#include "frontend/shell/dialog_template.h"

#include <cstring>

namespace orvel {
namespace {

constexpr uint32_t kSetFont = 0x40;  // DS_SETFONT

struct Reader {
  const uint8_t* p;
  size_t size;
  size_t pos = 0;
  bool ok = true;
  uint16_t U16() {
    if (pos + 2 > size) {
      ok = false;
      return 0;
    }
    uint16_t v = static_cast<uint16_t>(p[pos] | (p[pos + 1] << 8));
    pos += 2;
    return v;
  }
  // An ordinal or a string; returns the bytes it took.
  size_t SkipSzOrOrd() {
    size_t start = pos;
    uint16_t first = U16();
    if (first == 0xFFFF) U16();
    else
      while (ok && first != 0) first = U16();
    return pos - start;
  }
  void SkipString() {
    while (ok && U16() != 0) {
    }
  }
};

void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void Pad4(std::vector<uint8_t>& out) {
  while (out.size() % 4) out.push_back(0);
}

}  // namespace

uint16_t DialogPointSize(int32_t height, int32_t pixelsPerInch) {
  int32_t size = pixelsPerInch > 0 ? height * 72 / pixelsPerInch : 0;
  return static_cast<uint16_t>(size < 9 ? 9 : size);
}

std::vector<uint8_t> AdjustDialogTemplate(const uint8_t* bytes, size_t size, const DialogFont& font, bool keepOwnFont) {
  Reader r{bytes, size};
  if (size < 18) return {};
  bool extended = r.U16() == 1 && r.U16() == 0xFFFF;
  size_t headerSize = extended ? 26 : 18;
  if (size < headerSize) return {};
  uint32_t style;
  size_t styleOffset = extended ? 12 : 0;
  std::memcpy(&style, bytes + styleOffset, 4);
  r.pos = headerSize;
  r.SkipSzOrOrd();  // menu
  r.SkipSzOrOrd();  // class
  r.SkipSzOrOrd();  // title
  if (!r.ok) return {};
  std::vector<uint8_t> out(bytes, bytes + r.pos);
  out.reserve(size + 70);
  size_t fontStart = r.pos;
  if (style & kSetFont) {
    r.U16();  // point size
    if (extended) {
      r.U16();  // weight
      r.U16();  // italic, character set
    }
    r.SkipString();
    if (!r.ok) return {};
  }
  if ((style & kSetFont) && keepOwnFont) {
    out.insert(out.end(), bytes + fontStart, bytes + r.pos);
  } else {
    uint32_t newStyle = style | kSetFont;
    std::memcpy(out.data() + styleOffset, &newStyle, 4);
    PutU16(out, font.pointSize);
    if (extended) {
      PutU16(out, 400);  // FW_NORMAL
      PutU16(out, 0x0100);  // not italic, DEFAULT_CHARSET
    }
    std::u16string face = font.face.substr(0, 31);
    for (char16_t c : face) PutU16(out, c);
    PutU16(out, 0);
  }
  Pad4(out);
  size_t items = (r.pos + 3) & ~size_t{3};
  if (items < size) out.insert(out.end(), bytes + items, bytes + size);
  return out;
}

}  // namespace orvel
