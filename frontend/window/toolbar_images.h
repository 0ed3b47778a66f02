// Copies of the toolbar's image strip: with the mask colour replaced, and
// grayed for disabled buttons.
#pragma once
#include <windows.h>

namespace orvel {

inline constexpr COLORREF kToolbarMask = RGB(0xC0, 0xC0, 0xC0);

// A new bitmap from source: pixels of the mask colour become clear; grayed
// turns the rest into the disabled look (shadow, face and highlight shades).
HBITMAP ToolbarStripCopy(HBITMAP source, bool grayed, COLORREF clear);

}  // namespace orvel
