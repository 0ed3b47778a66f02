// Dialog templates get the interface font before use: a copy of the
// template whose font is the dialog font, whatever the resource says.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvel {

struct DialogFont {
  std::u16string face;  // at most 31 characters
  uint16_t pointSize;
};

// The adjusted copy of a DLGTEMPLATE or DLGTEMPLATEEX; empty when the
// template is malformed. keepOwnFont keeps a template's own font (Win32s).
std::vector<uint8_t> AdjustDialogTemplate(const uint8_t* bytes, size_t size, const DialogFont& font, bool keepOwnFont);

// The point size of a font height in pixels: integer division, at least 9.
uint16_t DialogPointSize(int32_t height, int32_t pixelsPerInch);

}  // namespace orvel
