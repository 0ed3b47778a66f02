/*
 * Recolours a toolbar strip by reading it into 32-bit pixels, changing them in memory and writing
 * them to a new DIB section. The source bitmap is left unchanged and the caller owns the result,
 * which is null when reading or creating fails. Both directions use a negative height, so rows run
 * top-down in the same order.
 */
#include "frontend/window/toolbar_images.h"

#include <algorithm>
#include <vector>

#include "frontend/base/win_handles.h"

namespace orvel {
namespace {

// The bitmap's pixels as 32-bit top-down rows.
std::vector<DWORD> ReadPixels(HBITMAP bitmap, int* width, int* height) {
  BITMAP info{};
  if (!GetObjectW(bitmap, sizeof info, &info)) return {};
  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), info.bmWidth, -info.bmHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  std::vector<DWORD> pixels(static_cast<size_t>(info.bmWidth) * info.bmHeight);
  WindowDc screen(nullptr);
  if (!GetDIBits(screen.get(), bitmap, 0, info.bmHeight, pixels.data(), &bi, DIB_RGB_COLORS)) return {};
  *width = info.bmWidth;
  *height = info.bmHeight;
  return pixels;
}

// COLORREF has red in the lowest byte, a DIB pixel has blue there: RGB(0x12, 0x34, 0x56) is
// 0x563412 and becomes 0x123456.
DWORD ToDib(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

HBITMAP MakeBitmap(const std::vector<DWORD>& pixels, int width, int height) {
  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP out = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (out && bits) std::copy(pixels.begin(), pixels.end(), static_cast<DWORD*>(bits));
  return out;
}

}  // namespace

HBITMAP ToolbarStripCopy(HBITMAP source, bool grayed, COLORREF clear) {
  int width = 0, height = 0;
  std::vector<DWORD> pixels = ReadPixels(source, &width, &height);
  if (pixels.empty()) return nullptr;
  const DWORD mask = ToDib(kToolbarMask);
  const DWORD out = ToDib(clear);
  const DWORD shadow = ToDib(GetSysColor(COLOR_BTNSHADOW));
  const DWORD face = ToDib(GetSysColor(COLOR_BTNFACE));
  const DWORD light = ToDib(GetSysColor(COLOR_BTNHIGHLIGHT));
  for (DWORD& px : pixels) {
    DWORD p = px & 0xFFFFFF;
    if (p == mask) {
      px = out;
    } else if (grayed) {
      int luminance = (((p >> 16) & 0xFF) * 30 + ((p >> 8) & 0xFF) * 59 + (p & 0xFF) * 11) / 100;
      // Pure red has luminance 76 and becomes shadow, yellow 226 becomes face, and white 255
      // becomes highlight.
      px = luminance < 160 ? shadow : luminance < 230 ? face : light;
    }
  }
  return MakeBitmap(pixels, width, height);
}

}  // namespace orvel
