/*
 * Puts a window procedure in front of the system button's, so that the strip tells its parent when
 * the pointer enters or leaves, as a toolbar does for its items. Registration copies the BUTTON
 * class and keeps its procedure; this has to come before a strip is created, because messages are
 * passed on to that procedure. A window property marks the strip as hot: Enter sets it, Leave
 * removes it, and the callers test it so that a change is reported once. Where leave tracking
 * can't be had, mouse capture stands in for it.
 */
#include "frontend/window/select_all_strip.h"

#include <commctrl.h>

#include "frontend/window/mouse_leave.h"

namespace orvel {
namespace {

struct StripState {
  WNDPROC buttonProc = nullptr;
};

StripState& Strip() {
  static StripState state;
  return state;
}

constexpr wchar_t kHotProperty[] = L"OvStripHot";

bool IsHot(HWND window) { return GetPropW(window, kHotProperty) != nullptr; }

void SendHotChange(HWND window, int oldId, int newId, DWORD flags) {
  NMTBHOTITEM hot{};
  hot.hdr.hwndFrom = window;
  hot.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(window));
  hot.hdr.code = TBN_HOTITEMCHANGE;
  hot.idOld = oldId;
  hot.idNew = newId;
  hot.dwFlags = flags;
  SendMessageW(GetParent(window), WM_NOTIFY, hot.hdr.idFrom, reinterpret_cast<LPARAM>(&hot));
}

// The property is set before the parent is told, so a mouse move handled meanwhile doesn't enter
// twice. Without leave tracking, capture keeps the moves coming once the pointer is outside.
void Enter(HWND window) {
  SetPropW(window, kHotProperty, reinterpret_cast<HANDLE>(1));
  SendHotChange(window, -1, kSelectAllHotId, HICF_MOUSE | HICF_ENTERING);
  if (!TrackMouseLeave(window)) SetCapture(window);
}

void Leave(HWND window) {
  RemovePropW(window, kHotProperty);
  SendHotChange(window, kSelectAllHotId, -1, HICF_MOUSE | HICF_LEAVING);
  if (GetCapture() == window) ReleaseCapture();
}

LRESULT CallButton(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return CallWindowProcW(Strip().buttonProc, window, message, wParam, lParam);
}

LRESULT OnMouseMove(HWND window, WPARAM wParam, LPARAM lParam) {
  if (!IsHot(window)) {
    Enter(window);
  } else if (!HasTrackMouseEvent() && GetCapture() == window) {
    // Under capture the pointer can be left of or above the strip, so both words are read as
    // signed: 0xFFFB is -5, not 65531.
    POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    RECT rc;
    GetClientRect(window, &rc);
    // While the left button is held the strip stays hot even outside its area; OnLButtonUp ends
    // that state.
    if (!PtInRect(&rc, pt) && !(wParam & MK_LBUTTON)) Leave(window);
  }
  return CallButton(window, WM_MOUSEMOVE, wParam, lParam);
}

LRESULT OnLButtonUp(HWND window, WPARAM wParam, LPARAM lParam) {
  LRESULT result = CallButton(window, WM_LBUTTONUP, wParam, lParam);
  // Without leave tracking the button's own capture ends ours too.
  if (!HasTrackMouseEvent() && IsHot(window)) Leave(window);
  return result;
}

}  // namespace

extern "C" __attribute__((force_align_arg_pointer)) LRESULT CALLBACK MyButtonWindProc(HWND window, UINT message,
                                                                                      WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MOUSEMOVE:
      return OnMouseMove(window, wParam, lParam);
    case WM_MOUSELEAVE:
      if (IsHot(window)) Leave(window);
      return 0;
    case WM_LBUTTONUP:
      return OnLButtonUp(window, wParam, lParam);
    case WM_NCDESTROY:
      // A window's properties have to be removed before it is gone, and this is its last message.
      RemovePropW(window, kHotProperty);
      return CallButton(window, message, wParam, lParam);
    default:
      return CallButton(window, message, wParam, lParam);
  }
}

bool RegisterSelectAllStripClass(HINSTANCE instance) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  if (!GetClassInfoExW(nullptr, L"BUTTON", &wc)) return false;
  Strip().buttonProc = wc.lpfnWndProc;
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = MyButtonWindProc;
  wc.hInstance = instance;
  wc.lpszClassName = kSelectAllStripClass;
  // The system's class is global; without this flag the copy belongs to the given instance.
  wc.style &= ~CS_GLOBALCLASS;
  // Registering a second time counts as success.
  return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND CreateSelectAllStrip(HWND parent, HINSTANCE instance, int x, int y, int width, int height) {
  return CreateWindowExW(0, kSelectAllStripClass, L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, x, y, width, height,
                         parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kSelectAllStripId)), instance,
                         nullptr);
}

void DrawSelectAllStrip(const DRAWITEMSTRUCT& item) {
  RECT rc = item.rcItem;
  UINT state = DFCS_BUTTONPUSH;
  if (item.itemState & ODS_SELECTED) state |= DFCS_PUSHED;
  if (item.itemState & ODS_DISABLED) state |= DFCS_INACTIVE;
  DrawFrameControl(item.hDC, &rc, DFC_BUTTON, state);
}

}  // namespace orvel
