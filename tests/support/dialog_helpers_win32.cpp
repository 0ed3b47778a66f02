/*
 * Lets a test act on a modal dialog that blocks its own thread, and read back what the dialog
 * shows or copies. AnswerNextDialog sets a thread timer whose ticks are dispatched by the dialog's
 * own message loop, so the callback runs while the test is still inside the call that opened the
 * dialog. The waiting callback and the timer id are file globals, so one answer can wait at a
 * time. Pictures are drawn by the windows into memory bitmaps, not copied from the screen, so a
 * window covered by others still comes out whole.
 */
#include "support/dialog_helpers.h"

#include <cstdio>

#include "support/gui.h"

namespace ovtest {
namespace {

// Owned here; null means that no answer is waiting.
std::function<void(HWND)>* g_inspect = nullptr;
UINT_PTR g_timer = 0;

BOOL CALLBACK FindDialog(HWND window, LPARAM param) {
  // #32770 is the system's window class for dialogs; TRUE goes on with the enumeration, FALSE ends
  // it at the first match.
  if (!IsWindowVisible(window) || WindowClass(window) != L"#32770") return TRUE;
  *reinterpret_cast<HWND*>(param) = window;
  return FALSE;
}

void CALLBACK PollForDialog(HWND, UINT, UINT_PTR, DWORD) {
  HWND dialog = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&dialog));
  if (!dialog || !g_inspect) return;
  // The timer is stopped and the callback moved out of the global before it runs: inspect may pump
  // messages, which must not start it twice, or call AnswerNextDialog for a further dialog.
  KillTimer(nullptr, g_timer);
  auto inspect = std::move(*g_inspect);
  delete g_inspect;
  g_inspect = nullptr;
  inspect(dialog);
  // Posted, not sent, so the dialog closes from its own loop after this tick has returned.
  PostMessageW(dialog, WM_COMMAND, IDOK, 0);
}

}  // namespace

void AnswerNextDialog(std::function<void(HWND)> inspect) {
  delete g_inspect;
  g_inspect = new std::function<void(HWND)>(std::move(inspect));
  g_timer = SetTimer(nullptr, 0, 30, PollForDialog);
}

// One window drawn by itself (WM_PRINT) into a bitmap of its size, copied
// into `into` at (x, y).
void PrintInto(HWND window, HDC into, int x, int y, int cx, int cy, UINT what) {
  // The window draws at the origin of a bitmap of its own; the copy then moves the result to (x,
  // y) and cuts off whatever falls outside cx by cy.
  HDC mem = CreateCompatibleDC(into);
  HBITMAP bmp = CreateCompatibleBitmap(into, cx, cy);
  HGDIOBJ old = SelectObject(mem, bmp);
  RECT all{0, 0, cx, cy};
  FillRect(mem, &all, GetSysColorBrush(COLOR_3DFACE));
  SendMessageW(window, what & PRF_NONCLIENT ? WM_PRINTCLIENT : WM_PRINT, reinterpret_cast<WPARAM>(mem), what);
  BitBlt(into, x, y, cx, cy, mem, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
}

// The client area and every child drawn by the windows themselves, under a
// caption bar drawn by the system for the window.
WindowPicture KeepWindowPixels(HWND window, const std::wstring& fileName) {
  WindowPicture p;
  RECT client;
  GetClientRect(window, &client);
  const int caption = GetSystemMetrics(SM_CYCAPTION);
  p.width = client.right;
  p.height = client.bottom + caption;
  p.clientOrigin = POINT{0, caption};
  // An empty client area returns the sizes without pixels and writes no file, so at() must not be
  // used on such a picture.
  if (p.width <= 0 || client.bottom <= 0) return p;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = p.width;
  // A negative height makes the bitmap top-down, so its rows already have the order that at()
  // expects.
  bi.bmiHeader.biHeight = -p.height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, bmp);
  RECT bar{0, 0, p.width, caption};
  DrawCaption(window, mem, &bar, DC_ACTIVE | DC_TEXT | DC_GRADIENT);
  PrintInto(window, mem, 0, caption, client.right, client.bottom, PRF_CLIENT | PRF_ERASEBKGND);
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!IsWindowVisible(child)) continue;
    RECT r;
    GetWindowRect(child, &r);
    // Taken as two points, the rectangle goes from screen to client coordinates; the caption
    // height is added when drawing because the client area starts below the bar.
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
    PrintInto(child, mem, r.left, caption + r.top, r.right - r.left, r.bottom - r.top,
              PRF_CLIENT | PRF_NONCLIENT | PRF_ERASEBKGND);
  }
  // GDI may still hold drawing calls in a batch; they must be finished before the bitmap's memory
  // is read directly.
  GdiFlush();
  const auto* px = static_cast<const uint32_t*>(bits);
  p.pixels.assign(px, px + static_cast<size_t>(p.width) * p.height);
  // The top byte means nothing in a 32-bit RGB bitmap, so it is cleared to let tests compare whole
  // values.
  for (uint32_t& v : p.pixels) v &= 0xFFFFFF;
  // Opaque in the file: viewers take a zero alpha for transparent.
  auto* out = static_cast<uint32_t*>(bits);
  for (size_t i = 0; i < p.pixels.size(); ++i) out[i] = p.pixels[i] | 0xFF000000u;
  BITMAPFILEHEADER fh{};
  const DWORD imageBytes = static_cast<DWORD>(p.pixels.size() * 4);
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof fh + sizeof bi.bmiHeader;
  fh.bfSize = fh.bfOffBits + imageBytes;
  if (FILE* f = _wfopen((PictureDir() + L"\\" + fileName).c_str(), L"wb")) {
    fwrite(&fh, sizeof fh, 1, f);
    fwrite(&bi.bmiHeader, sizeof bi.bmiHeader, 1, f);
    fwrite(bits, imageBytes, 1, f);
    fclose(f);
  }
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return p;
}

std::wstring ClipboardText() {
  std::wstring text;
  // Waits up to about a second (50 tries, 20 ms apart) while another window holds the clipboard;
  // if it never opens, the text stays empty.
  for (int i = 0; i < 50 && !OpenClipboard(nullptr); ++i) Sleep(20);
  if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
    if (auto* p = static_cast<const wchar_t*>(GlobalLock(h))) {
      text = p;
      GlobalUnlock(h);
    }
  }
  CloseClipboard();
  return text;
}

std::wstring CopiedByButton(HWND dialog, int buttonId) {
  std::wstring text;
  for (int attempt = 0; attempt < 5; ++attempt) {
    SendMessageW(GetDlgItem(dialog, buttonId), BM_CLICK, 0, 0);
    text = ClipboardText();
    // The text counts as the dialog's own only while the dialog owns the clipboard; after five
    // attempts the last text read is returned anyway.
    if (GetClipboardOwner() == dialog) break;
  }
  return text;
}

std::wstring ControlText(HWND dialog, int id) {
  wchar_t text[8192] = L"";
  SendDlgItemMessageW(dialog, id, WM_GETTEXT, 8192, reinterpret_cast<LPARAM>(text));
  return text;
}

std::vector<std::wstring> Lines(const std::wstring& text) {
  std::vector<std::wstring> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(L"\r\n", start);
    if (end == std::wstring::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    // Steps over the CR LF: "a\r\n" has its break at 1, so start becomes 3 and the loop ends with
    // one line. Without a break, start passes the end too.
    start = end + 2;
  }
  return lines;
}

}  // namespace ovtest
