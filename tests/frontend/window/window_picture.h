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

inline Picture DrawPicture(HWND window, const wchar_t* name) {
  RECT rc;
  GetClientRect(window, &rc);
  Picture p;
  p.width = rc.right;
  p.height = rc.bottom;
  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), p.width, -p.height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bitmap);
  PrintWindow(window, dc, PW_CLIENTONLY);
  GdiFlush();
  DWORD* px = static_cast<DWORD*>(bits);
  for (int i = 0; i < p.width * p.height; ++i) {
    px[i] |= 0xFF000000u;  // opaque: GDI leaves the alpha byte undefined
    p.pixels.push_back(RGB(px[i] >> 16 & 0xFF, px[i] >> 8 & 0xFF, px[i] & 0xFF));
  }
  std::wstring file = ovtest::PictureDir() + L"\\" + name + L".bmp";
  HANDLE f = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f != INVALID_HANDLE_VALUE) {
    DWORD size = static_cast<DWORD>(p.width * p.height * 4), done = 0;
    BITMAPFILEHEADER fh{0x4D42, 14 + 40 + size, 0, 0, 14 + 40};
    BITMAPINFOHEADER ih = bi.bmiHeader;
    ih.biHeight = p.height;
    WriteFile(f, &fh, sizeof fh, &done, nullptr);
    WriteFile(f, &ih, sizeof ih, &done, nullptr);
    for (int y = p.height - 1; y >= 0; --y) WriteFile(f, px + y * p.width, p.width * 4, &done, nullptr);
    CloseHandle(f);
  }
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return p;
}

}  // namespace orvel
