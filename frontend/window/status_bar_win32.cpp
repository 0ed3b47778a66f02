// Parts are sunken frames on the button face with their text in the list
// font; the bottom-right corner is a size grip that resizes the main window.
#include "frontend/window/status_bar.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <string>

#include "frontend/window/own_control_base.h"

namespace orvel {
namespace {

// Per-window state. Part texts and the simple text are stored apart, so leaving simple mode brings
// the parts back without the program sending them again.
struct StatusRecord {
  int partCount = 1;
  // An edge is the part's right end in client pixels, and a negative one means the bar's right
  // end. The single initial part therefore spans the whole bar.
  int edges[kOwnStatusMaxParts] = {-1};
  std::wstring texts[kOwnStatusMaxParts];
  UINT types[kOwnStatusMaxParts] = {};
  bool simple = false;
  std::wstring simpleText;
  UINT simpleType = 0;
  HFONT font = nullptr;
};

StatusRecord* Record(HWND window) { return WindowRecord<StatusRecord>(window); }

int GripSize(HWND window) {
  RECT rc;
  GetClientRect(window, &rc);
  return rc.bottom - rc.top;
}

bool ParentMaximized(HWND window) {
  HWND parent = GetParent(window);
  return parent && IsZoomed(parent);
}

// A part runs from the previous part's edge to its own, both cut to the client width. With edges
// 100, 250, -1 and a width of 300, part 2 is 250 to 300. At a width of 200 its left end is cut to
// 200 and its right end equals it, so the part is empty rather than inverted.
RECT PartRect(HWND window, const StatusRecord& r, int part) {
  RECT client;
  GetClientRect(window, &client);
  RECT out = client;
  // Must come before the edges are read: in simple mode the part number is not checked by
  // OnGetRect.
  if (r.simple) return out;
  out.left = part == 0 ? 0 : r.edges[part - 1];
  out.right = r.edges[part] < 0 ? client.right : r.edges[part];
  out.left = std::min<LONG>(out.left, client.right);
  out.right = std::max(std::min<LONG>(out.right, client.right), out.left);
  return out;
}

void DrawPart(HDC dc, RECT rc, const std::wstring& text, UINT type) {
  // DrawEdge leaves rc as it is without BF_ADJUST, so the text is inset by the same amount with or
  // without a frame.
  if (!(type & SBT_NOBORDERS)) DrawEdge(dc, &rc, BDR_SUNKENOUTER, BF_RECT);
  InflateRect(&rc, -2, -1);
  rc.left += 1;
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rc,
            DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
}

void DrawGrip(HDC dc, const RECT& client, int size) {
  RECT grip{client.right - size, client.bottom - size, client.right, client.bottom};
  DrawFrameControl(dc, &grip, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
}

void Paint(HWND window, HDC dc) {
  StatusRecord& r = *Record(window);
  RECT client;
  GetClientRect(window, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  SelectedObject font(dc, r.font ? r.font : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  if (r.simple) {
    DrawPart(dc, client, r.simpleText, r.simpleType);
  } else {
    for (int i = 0; i < r.partCount; ++i) DrawPart(dc, PartRect(window, r, i), r.texts[i], r.types[i]);
  }
  // Drawn last so that it lies over the frame and text of the rightmost part. A maximized parent
  // cannot be sized, so it gets no grip.
  if (!ParentMaximized(window)) DrawGrip(dc, client, GripSize(window));
}

LRESULT OnSetParts(HWND window, WPARAM count, LPARAM edges) {
  StatusRecord& r = *Record(window);
  // A refused call leaves the earlier layout in force. The upper limit protects the fixed arrays.
  if (count == 0 || count > kOwnStatusMaxParts || !edges) return FALSE;
  const int* in = reinterpret_cast<const int*>(edges);
  r.partCount = static_cast<int>(count);
  for (int i = 0; i < r.partCount; ++i) r.edges[i] = in[i];
  InvalidateRect(window, nullptr, TRUE);
  return TRUE;
}

LRESULT OnSetText(HWND window, WPARAM w, LPARAM text) {
  StatusRecord& r = *Record(window);
  // The low byte of wParam is the part and the next byte the drawing type: 3 | SBT_NOBORDERS
  // (0x100) gives part 3 and type 0x100. A null text clears the part, and the string is copied, so
  // the sender may free its buffer after the call.
  int part = LOBYTE(LOWORD(w));
  UINT type = HIBYTE(LOWORD(w)) << 8;
  std::wstring value = text ? reinterpret_cast<const wchar_t*>(text) : L"";
  if (part == SB_SIMPLEID) {
    r.simpleText = value;
    r.simpleType = type;
  } else if (part < kOwnStatusMaxParts) {
    r.texts[part] = value;
    r.types[part] = type;
  } else {
    return FALSE;
  }
  InvalidateRect(window, nullptr, TRUE);
  return TRUE;
}

// Serves SB_GETTEXT and SB_GETTEXTLENGTH. The result holds the length without the terminating zero
// in its low word and the drawing type in its high word.
LRESULT OnGetText(HWND window, WPARAM part, LPARAM buffer, bool lengthOnly) {
  StatusRecord& r = *Record(window);
  bool simple = LOBYTE(part) == SB_SIMPLEID;
  // SB_SIMPLEID is 255 and lies beyond the arrays, so it is told apart before part is used as an
  // index.
  if (!simple && part >= kOwnStatusMaxParts) return 0;
  const std::wstring& text = simple ? r.simpleText : r.texts[part];
  if (!lengthOnly && buffer) {
    // SB_GETTEXT gives no size: the caller's buffer holds the text as set.
    wchar_t* out = reinterpret_cast<wchar_t*>(buffer);
    std::copy(text.begin(), text.end(), out);
    out[text.size()] = 0;
  }
  return MAKELRESULT(text.size(), simple ? r.simpleType : r.types[part]);
}

LRESULT OnGetParts(HWND window, WPARAM count, LPARAM edges) {
  StatusRecord& r = *Record(window);
  int* out = reinterpret_cast<int*>(edges);
  // Copies at most count edges, but the return value is the full number of parts even without a
  // buffer, so a caller can ask for the number first.
  for (int i = 0; out && i < r.partCount && i < static_cast<int>(count); ++i) out[i] = r.edges[i];
  return r.partCount;
}

LRESULT OnGetRect(HWND window, WPARAM part, LPARAM rect) {
  StatusRecord& r = *Record(window);
  if (!rect || (!r.simple && static_cast<int>(part) >= r.partCount)) return FALSE;
  *reinterpret_cast<RECT*>(rect) = PartRect(window, r, static_cast<int>(part));
  return TRUE;
}

bool InGrip(HWND window, POINT screen) {
  if (ParentMaximized(window)) return false;
  POINT pt = screen;
  ScreenToClient(window, &pt);
  RECT client;
  GetClientRect(window, &client);
  int size = GripSize(window);
  return pt.x >= client.right - size && pt.y >= client.bottom - size && pt.x < client.right && pt.y < client.bottom;
}

// The point arrives in screen coordinates, which are negative on a monitor left of or above the
// primary one; the GET_X_LPARAM macros keep the sign. Answering HTBOTTOMRIGHT gives the sizing
// cursor and makes a press arrive as WM_NCLBUTTONDOWN.
LRESULT OnNcHitTest(HWND window, LPARAM lParam) {
  POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  return InGrip(window, pt) ? HTBOTTOMRIGHT : HTCLIENT;
}

// A press on the grip sizes the main window, not the bar.
LRESULT OnNcLButtonDown(HWND window, WPARAM hit, LPARAM lParam) {
  // The parent can use lParam unchanged because non-client mouse messages carry screen
  // coordinates.
  if (hit == HTBOTTOMRIGHT) return SendMessageW(GetParent(window), WM_NCLBUTTONDOWN, HTBOTTOMRIGHT, lParam);
  return DefWindowProcW(window, WM_NCLBUTTONDOWN, hit, lParam);
}

LRESULT OnSetFont(HWND window, WPARAM font, LPARAM redraw) {
  // Just the handle is stored, so the font must outlive its use by the bar.
  Record(window)->font = reinterpret_cast<HFONT>(font);
  if (redraw) InvalidateRect(window, nullptr, TRUE);
  return 0;
}

LRESULT OnSimple(HWND window, WPARAM simple) {
  Record(window)->simple = simple != 0;
  InvalidateRect(window, nullptr, TRUE);
  return 0;
}

// The whole bar is repainted, as the grip and a part with a negative edge move with the right end.
LRESULT OnSize(HWND window) {
  InvalidateRect(window, nullptr, TRUE);
  return 0;
}

}  // namespace

OV_WINDOW_PROC StatusWindProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (HandleControlBasics<StatusRecord>(window, message, wParam, lParam, Paint, &result)) return result;
  switch (message) {
    case WM_SIZE:
      return OnSize(window);
    case WM_NCHITTEST:
      return OnNcHitTest(window, lParam);
    case WM_NCLBUTTONDOWN:
      return OnNcLButtonDown(window, wParam, lParam);
    case WM_SETFONT:
      return OnSetFont(window, wParam, lParam);
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(Record(window)->font);
    case SB_SETPARTS:
      return OnSetParts(window, wParam, lParam);
    case SB_SIMPLE:
      return OnSimple(window, wParam);
    case SB_ISSIMPLE:
      return Record(window)->simple;
    case SB_GETPARTS:
      return OnGetParts(window, wParam, lParam);
    case SB_GETRECT:
      return OnGetRect(window, wParam, lParam);
    case SB_SETTEXTW:
      return OnSetText(window, wParam, lParam);
    case SB_GETTEXTW:
      return OnGetText(window, wParam, lParam, false);
    case SB_GETTEXTLENGTHW:
      return OnGetText(window, wParam, lParam, true);
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

bool RegisterOwnStatusBarClass(HINSTANCE instance) {
  return RegisterControlClass(instance, kOwnStatusBarClass, StatusWindProc);
}

// Measures on the screen DC, so it works before the bar exists. A font 16 pixels high gives a bar
// of 24.
int OwnStatusBarHeight(HFONT font) {
  WindowDc screen(nullptr);
  SelectedObject chosen(screen.get(), font ? font : GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICW tm{};
  GetTextMetricsW(screen.get(), &tm);
  return tm.tmHeight + 8;
}

}  // namespace orvel
