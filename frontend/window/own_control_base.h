// What the program's own control classes share: the life of their record,
// painting through WM_PAINT and WM_PRINTCLIENT (so pictures can be drawn
// from the window itself), and class registration.
#pragma once
#include <windows.h>

#include "frontend/base/win_handles.h"

namespace orvel {

using PaintProc = void (*)(HWND window, HDC dc);

// True when the message was one of the shared ones; *result is its answer.
template <typename Record>
bool HandleControlBasics(HWND window, UINT message, WPARAM wParam, LPARAM lParam, PaintProc paint,
                         LRESULT* result) {
  switch (message) {
    case WM_NCCREATE:
      AttachWindowRecord<Record>(window);
      *result = DefWindowProcW(window, message, wParam, lParam);
      return true;
    case WM_NCDESTROY:
      DeleteWindowRecord<Record>(window);
      *result = 0;
      return true;
    case WM_PAINT: {
      PaintDc dc(window);
      paint(window, dc.get());
      *result = 0;
      return true;
    }
    case WM_PRINTCLIENT:
      paint(window, reinterpret_cast<HDC>(wParam));
      *result = 0;
      return true;
    case WM_ERASEBKGND:
      *result = 1;  // painting covers the whole client area
      return true;
    default:
      return false;
  }
}

// The program's own control classes: redrawn whole on resizing, on the button
// face, with the arrow unless the class leaves the pointer to its parent.
inline bool RegisterControlClass(HINSTANCE instance, const wchar_t* name, WNDPROC proc, bool arrow = true) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  wc.hCursor = arrow ? LoadCursorW(nullptr, IDC_ARROW) : nullptr;
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.lpszClassName = name;
  return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace orvel
