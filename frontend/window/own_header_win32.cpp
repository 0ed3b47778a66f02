/*
 * Draws a row of push-button column heads and turns mouse input on them into divider drags and
 * item clicks for the parent. Each window's state is a HeaderRecord attached at WM_NCCREATE, so
 * Record may be used only from then until WM_NCDESTROY. Header messages edit the item list and
 * invalidate the window; painting and hit testing both find positions by summing widths from the
 * left. A press starts either a drag or an item press, and release or loss of capture ends it.
 */
#include "frontend/window/own_header.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frontend/window/own_control_base.h"

namespace orvel {
namespace {

constexpr int kDividerGrip = 3;  // pixels either side of a divider that start a drag

struct HeaderItem {
  int width = 0;
  std::wstring text;
  LPARAM param = 0;
  int format = HDF_LEFT | HDF_STRING;
};

// Both indices are -1 when idle, and a press sets one or the other. The start values count only
// while tracking is not -1. The font stays the caller's: it is stored as given and not deleted
// here.
struct HeaderRecord {
  std::vector<HeaderItem> items;
  HFONT font = nullptr;
  int pressed = -1;       // item held down
  int tracking = -1;      // item whose divider is dragged
  int trackStartX = 0;
  int trackStartWidth = 0;
};

HeaderRecord& Record(HWND window) { return *WindowRecord<HeaderRecord>(window); }

// A negative width counts as zero, as in the hit tests, so what is drawn and what the pointer
// finds agree.
int ItemLeft(const HeaderRecord& r, int index) {
  int x = 0;
  for (int i = 0; i < index; ++i) x += std::max(r.items[i].width, 0);
  return x;
}

RECT ItemRect(HWND window, const HeaderRecord& r, int index) {
  RECT client;
  GetClientRect(window, &client);
  int left = ItemLeft(r, index);
  return {left, 0, left + std::max(r.items[index].width, 0), client.bottom};
}

// Ranges are half open: with widths 100 and 50, x = 99 gives item 0, x = 100 gives item 1 and x =
// 150 gives -1.
int ItemAt(const HeaderRecord& r, int x) {
  int left = 0;
  for (size_t i = 0; i < r.items.size(); ++i) {
    int right = left + std::max(r.items[i].width, 0);
    if (x >= left && x < right) return static_cast<int>(i);
    left = right;
  }
  return -1;
}

// With widths 100 and 50, x from 97 to 103 gives item 0 and 147 to 153 gives item 1. Where grips
// overlap, the leftmost item wins.
int DividerAt(const HeaderRecord& r, int x) {
  int right = 0;
  for (size_t i = 0; i < r.items.size(); ++i) {
    right += std::max(r.items[i].width, 0);
    if (x >= right - kDividerGrip && x <= right + kDividerGrip) return static_cast<int>(i);
  }
  return -1;
}

int HeaderHeight(HWND window) {
  WindowDc dc(window);
  SelectedObject font(dc.get(), Record(window).font ? Record(window).font : GetStockObject(DEFAULT_GUI_FONT));
  SIZE bar{};
  GetTextExtentPoint32W(dc.get(), L"|", 1, &bar);
  return bar.cy + 4;  // a row (height of '|' plus 2) plus 2
}

void Paint(HWND window, HDC dc) {
  HeaderRecord& r = Record(window);
  RECT client;
  GetClientRect(window, &client);
  SelectedObject font(dc, r.font ? r.font : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  int end = 0;
  for (size_t i = 0; i < r.items.size(); ++i) {
    if (r.items[i].width <= 0) continue;
    RECT rc = ItemRect(window, r, static_cast<int>(i));
    end = rc.right;
    UINT state = DFCS_BUTTONPUSH | (static_cast<int>(i) == r.pressed ? DFCS_PUSHED : 0);
    DrawFrameControl(dc, &rc, DFC_BUTTON, state);
    RECT text = rc;
    InflateRect(&text, -4, 0);
    if (state & DFCS_PUSHED) OffsetRect(&text, 1, 1);
    UINT align = (r.items[i].format & HDF_JUSTIFYMASK) == HDF_RIGHT    ? DT_RIGHT
                 : (r.items[i].format & HDF_JUSTIFYMASK) == HDF_CENTER ? DT_CENTER
                                                                       : DT_LEFT;
    DrawTextW(dc, r.items[i].text.c_str(), static_cast<int>(r.items[i].text.size()), &text,
              align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  // WM_ERASEBKGND clears nothing, so the space after the last item has to be covered here. With no
  // visible item, end stays 0 and one blank button fills the window.
  RECT rest{end, 0, client.right, client.bottom};
  if (rest.right > rest.left) DrawFrameControl(dc, &rest, DFC_BUTTON, DFCS_BUTTONPUSH);
}

void CopyIn(HeaderItem& item, const HDITEMW& in) {
  if (in.mask & HDI_WIDTH) item.width = in.cxy;
  // The callback value is a marker, not a readable address, so it is ruled out before the copy.
  // Without usable text the item keeps its old one.
  if ((in.mask & HDI_TEXT) && in.pszText && in.pszText != LPSTR_TEXTCALLBACKW) item.text = in.pszText;
  if (in.mask & HDI_LPARAM) item.param = in.lParam;
  if (in.mask & HDI_FORMAT) item.format = in.fmt;
}

LRESULT OnInsertItem(HWND window, WPARAM index, LPARAM lParam) {
  HeaderRecord& r = Record(window);
  if (!lParam) return -1;
  HeaderItem item;
  CopyIn(item, *reinterpret_cast<const HDITEMW*>(lParam));
  // An index past the end appends, and the position really used is returned.
  size_t at = std::min<size_t>(index, r.items.size());
  r.items.insert(r.items.begin() + static_cast<std::ptrdiff_t>(at), item);
  InvalidateRect(window, nullptr, TRUE);
  return static_cast<LRESULT>(at);
}

LRESULT OnSetItem(HWND window, WPARAM index, LPARAM lParam) {
  HeaderRecord& r = Record(window);
  if (!lParam || index >= r.items.size()) return FALSE;
  CopyIn(r.items[index], *reinterpret_cast<const HDITEMW*>(lParam));
  InvalidateRect(window, nullptr, TRUE);
  return TRUE;
}

LRESULT OnGetItem(HWND window, WPARAM index, LPARAM lParam) {
  HeaderRecord& r = Record(window);
  if (!lParam || index >= r.items.size()) return FALSE;
  HDITEMW& out = *reinterpret_cast<HDITEMW*>(lParam);
  const HeaderItem& item = r.items[index];
  if (out.mask & HDI_WIDTH) out.cxy = item.width;
  if (out.mask & HDI_LPARAM) out.lParam = item.param;
  if (out.mask & HDI_FORMAT) out.fmt = item.format;
  if ((out.mask & HDI_TEXT) && out.pszText && out.cchTextMax > 0) {
    // One place is kept for the closing zero: with cchTextMax 5, "Method" comes back as "Meth".
    size_t n = std::min(item.text.size(), static_cast<size_t>(out.cchTextMax - 1));
    std::copy_n(item.text.begin(), n, out.pszText);
    out.pszText[n] = 0;
  }
  return TRUE;
}

LRESULT OnLayout(HWND window, LPARAM lParam) {
  auto* layout = reinterpret_cast<HDLAYOUT*>(lParam);
  if (!layout || !layout->prc || !layout->pwpos) return FALSE;
  int height = HeaderHeight(window);
  // The header takes its strip off the top of the caller's rectangle: from (0, 0, 400, 300) with
  // height 17, the header gets 400 by 17 at the top and the area left starts at 17.
  RECT& area = *layout->prc;
  *layout->pwpos = WINDOWPOS{window, nullptr, area.left, area.top, area.right - area.left, height, 0};
  area.top += height;
  return TRUE;
}

void Notify(HWND window, UINT code, int item, HDITEMW* detail) {
  NMHEADERW nm{};
  nm.hdr.hwndFrom = window;
  nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(window));
  nm.hdr.code = code;
  nm.iItem = item;
  nm.iButton = 0;
  nm.pitem = detail;
  SendMessageW(GetParent(window), WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

LRESULT OnLButtonDown(HWND window, LPARAM lParam) {
  HeaderRecord& r = Record(window);
  int x = GET_X_LPARAM(lParam);
  // Dividers are tested first, so a press within the grip starts a drag and never counts as a
  // click on the item below it.
  int divider = DividerAt(r, x);
  if (divider >= 0) {
    r.tracking = divider;
    r.trackStartX = x;
    r.trackStartWidth = r.items[divider].width;
  } else {
    r.pressed = ItemAt(r, x);
    InvalidateRect(window, nullptr, FALSE);
  }
  SetCapture(window);
  return 0;
}

LRESULT OnMouseMove(HWND window, LPARAM lParam) {
  HeaderRecord& r = Record(window);
  if (r.tracking >= 0) {
    // Measured from the start of the drag, not from the last move, so rounding to zero loses
    // nothing: start width 100, pressed at 101, pointer now at 131 gives 130.
    r.items[r.tracking].width = std::max(r.trackStartWidth + GET_X_LPARAM(lParam) - r.trackStartX, 0);
    InvalidateRect(window, nullptr, FALSE);
  }
  return 0;
}

LRESULT OnLButtonUp(HWND window, LPARAM lParam) {
  HeaderRecord& r = Record(window);
  // Both are taken before ReleaseCapture, which sends WM_CAPTURECHANGED to this window; that
  // handler sets them to -1, and the drag or click would be lost.
  int tracked = std::exchange(r.tracking, -1);
  int pressed = std::exchange(r.pressed, -1);
  if (GetCapture() == window) ReleaseCapture();
  InvalidateRect(window, nullptr, FALSE);
  if (tracked >= 0) {
    HDITEMW item{};
    item.mask = HDI_WIDTH;
    item.cxy = r.items[tracked].width;
    Notify(window, HDN_ENDTRACKW, tracked, &item);
  } else if (pressed >= 0 && ItemAt(r, GET_X_LPARAM(lParam)) == pressed) {
    Notify(window, HDN_ITEMCLICKW, pressed, nullptr);
  }
  return 0;
}

LRESULT OnSetCursor(HWND window, WPARAM wParam, LPARAM lParam) {
  // WM_SETCURSOR carries no position, so the pointer is asked for and converted to client
  // coordinates.
  POINT pt;
  GetCursorPos(&pt);
  ScreenToClient(window, &pt);
  if (LOWORD(lParam) == HTCLIENT && DividerAt(Record(window), pt.x) >= 0) {
    SetCursor(LoadCursorW(nullptr, IDC_SIZEWE));
    return TRUE;
  }
  return DefWindowProcW(window, WM_SETCURSOR, wParam, lParam);
}

}  // namespace

OV_WINDOW_PROC HdWindProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (HandleControlBasics<HeaderRecord>(window, message, wParam, lParam, Paint, &result)) return result;
  switch (message) {
    case WM_SETFONT:
      Record(window).font = reinterpret_cast<HFONT>(wParam);
      if (lParam) InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(Record(window).font);
    case HDM_INSERTITEMW:
      return OnInsertItem(window, wParam, lParam);
    case HDM_SETITEMW:
      return OnSetItem(window, wParam, lParam);
    case HDM_GETITEMW:
      return OnGetItem(window, wParam, lParam);
    case HDM_GETITEMCOUNT:
      return static_cast<LRESULT>(Record(window).items.size());
    case HDM_LAYOUT:
      return OnLayout(window, lParam);
    case WM_LBUTTONDOWN:
      return OnLButtonDown(window, lParam);
    case WM_MOUSEMOVE:
      return OnMouseMove(window, lParam);
    case WM_LBUTTONUP:
      return OnLButtonUp(window, lParam);
    case WM_SETCURSOR:
      return OnSetCursor(window, wParam, lParam);
    // When another window takes the capture, the drag or press ends without a notification; a
    // dragged item keeps the width it has reached.
    case WM_CAPTURECHANGED:
      Record(window).tracking = Record(window).pressed = -1;
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

// Registered without a class cursor, so away from the dividers the pointer shape is left to the
// parent.
bool RegisterOwnHeaderClass(HINSTANCE instance) {
  return RegisterControlClass(instance, kOwnHeaderClass, HdWindProc, false);
}

}  // namespace orvel
