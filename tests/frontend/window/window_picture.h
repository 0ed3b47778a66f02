// A window's client area drawn by the window itself (PrintWindow), kept as a
// BMP in the picture folder, with its pixels for checks.
#pragma once
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/gui.h"

namespace orvel {

struct Picture {
  int width = 0, height = 0;
  std::vector<COLORREF> pixels;  // row by row from the top
  COLORREF at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  int Count(const RECT& r, COLORREF c) const {
    int n = 0;
    for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, height); ++y)
      for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, width); ++x) n += at(x, y) == c;
    return n;
  }
};

// Draws into a 32-bit top-down bitmap of the given size, keeps it as a BMP in
// the picture folder and returns its pixels.
template <typename Draw>
Picture DrawIntoBitmap(int width, int height, const wchar_t* name, Draw draw) {
  Picture p;
  p.width = width;
  p.height = height;
  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bitmap);
  draw(dc);
  GdiFlush();
  DWORD* px = static_cast<DWORD*>(bits);
  for (int i = 0; i < width * height; ++i) {
    px[i] |= 0xFF000000u;  // opaque: GDI leaves the alpha byte undefined
    p.pixels.push_back(RGB(px[i] >> 16 & 0xFF, px[i] >> 8 & 0xFF, px[i] & 0xFF));
  }
  std::wstring file = ovtest::PictureDir() + L"\\" + name + L".bmp";
  HANDLE f = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f != INVALID_HANDLE_VALUE) {
    DWORD size = static_cast<DWORD>(width * height * 4), done = 0;
    BITMAPFILEHEADER fh{0x4D42, 14 + 40 + size, 0, 0, 14 + 40};
    BITMAPINFOHEADER ih = bi.bmiHeader;
    ih.biHeight = height;
    WriteFile(f, &fh, sizeof fh, &done, nullptr);
    WriteFile(f, &ih, sizeof ih, &done, nullptr);
    for (int y = height - 1; y >= 0; --y) WriteFile(f, px + y * width, width * 4, &done, nullptr);
    CloseHandle(f);
  }
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return p;
}

// The client area of one window, drawn by itself.
inline Picture DrawPicture(HWND window, const wchar_t* name) {
  RECT rc;
  GetClientRect(window, &rc);
  return DrawIntoBitmap(rc.right, rc.bottom, name, [&](HDC dc) { PrintWindow(window, dc, PW_CLIENTONLY); });
}

struct ChildPictureContext {
  HWND root;
  HDC dc;
};

inline BOOL CALLBACK DrawChildAtItsPlace(HWND child, LPARAM param) {
  auto* c = reinterpret_cast<ChildPictureContext*>(param);
  if (!IsWindowVisible(child)) return TRUE;
  RECT place;
  GetWindowRect(child, &place);
  MapWindowPoints(nullptr, c->root, reinterpret_cast<POINT*>(&place), 2);
  int saved = SaveDC(c->dc);
  SetViewportOrgEx(c->dc, place.left, place.top, nullptr);
  IntersectClipRect(c->dc, 0, 0, place.right - place.left, place.bottom - place.top);
  PrintWindow(child, c->dc, 0);
  RestoreDC(c->dc, saved);
  return TRUE;
}

// A window with its visible descendants, each drawn by itself at its place
// (the system's own printing leaves children out here).
inline Picture DrawPictureWithChildren(HWND window, const wchar_t* name) {
  RECT rc;
  GetClientRect(window, &rc);
  return DrawIntoBitmap(rc.right, rc.bottom, name, [&](HDC dc) {
    FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
    ChildPictureContext context{window, dc};
    EnumChildWindows(window, DrawChildAtItsPlace, reinterpret_cast<LPARAM>(&context));
  });
}

}  // namespace orvel
