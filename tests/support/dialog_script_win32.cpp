#include "support/dialog_script.h"

#include <cstdio>

#include "support/gui.h"

namespace ovtest {

// A button drawn from its style, state and text: push, check, radio or group box.
static void DrawButton(HDC dc, HWND button) {
  RECT face;
  GetClientRect(button, &face);
  const LONG type = GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK;
  const bool enabled = IsWindowEnabled(button);
  const bool checked = SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
  HGDIOBJ font = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(button, WM_GETFONT, 0, 0)));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  const std::wstring text = WindowText(button);
  if (type == BS_GROUPBOX) {
    RECT edge = face;
    edge.top += 6;
    DrawEdge(dc, &edge, EDGE_ETCHED, BF_RECT);
    RECT label = face;
    label.left += 8;
    DrawTextW(dc, text.c_str(), -1, &label, DT_SINGLELINE | DT_CALCRECT);
    FillRect(dc, &label, GetSysColorBrush(COLOR_BTNFACE));
    DrawTextW(dc, text.c_str(), -1, &label, DT_SINGLELINE);
  } else if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) {
    const bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
    const int box = 13;
    RECT mark{face.left, (face.top + face.bottom - box) / 2, face.left + box, (face.top + face.bottom + box) / 2};
    DrawFrameControl(dc, &mark, DFC_BUTTON,
                     (radio ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK) | (checked ? DFCS_CHECKED : 0) |
                         (enabled ? 0 : DFCS_INACTIVE));
    RECT label = face;
    label.left += box + 4;
    DrawTextW(dc, text.c_str(), -1, &label, DT_SINGLELINE | DT_VCENTER);
  } else {
    DrawFrameControl(dc, &face, DFC_BUTTON, DFCS_BUTTONPUSH | (enabled ? 0 : DFCS_INACTIVE));
    DrawTextW(dc, text.c_str(), -1, &face, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  SelectObject(dc, font);
}

// A text label drawn from its style and text.
static void DrawLabel(HDC dc, HWND label) {
  const LONG style = GetWindowLongW(label, GWL_STYLE);
  const LONG type = style & SS_TYPEMASK;
  if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_LEFTNOWORDWRAP) return;
  RECT face;
  GetClientRect(label, &face);
  FillRect(dc, &face, GetSysColorBrush(COLOR_BTNFACE));
  HGDIOBJ font = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(IsWindowEnabled(label) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
  const UINT align = type == SS_CENTER ? DT_CENTER : type == SS_RIGHT ? DT_RIGHT : DT_LEFT;
  DrawTextW(dc, WindowText(label).c_str(), -1, &face, align | (type == SS_LEFTNOWORDWRAP ? 0 : DT_WORDBREAK));
  SelectObject(dc, font);
}

// The window drawn into a bitmap of its own (never copied from the screen),
// kept as a BMP beside the test program. Wine's WM_PRINT draws neither the
// frame nor the children, so the frame, caption and buttons are drawn
// from the windows' own data and each child paints its client area in place.
void KeepDrawnPicture(HWND window, const std::wstring& name) {
  RECT w;
  GetWindowRect(window, &w);
  const int cx = w.right - w.left, cy = w.bottom - w.top;
  BITMAPINFOHEADER h{sizeof h, cx, cy, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&h), DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bmp);
  RECT all{0, 0, cx, cy};
  DrawEdge(dc, &all, EDGE_RAISED, BF_RECT | BF_MIDDLE);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  const int frame = origin.x - w.left;
  RECT caption{frame, frame, cx - frame, frame + GetSystemMetrics(SM_CYCAPTION) - 1};
  DrawCaption(window, dc, &caption, DC_ACTIVE | DC_TEXT);
  // Each window paints only its own client area: erasing fills the whole clip box.
  auto print = [&](HWND target, bool border) {
    RECT place;
    GetWindowRect(target, &place);
    OffsetRect(&place, -w.left, -w.top);
    if (border) FrameRect(dc, &place, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    POINT at{0, 0};
    ClientToScreen(target, &at);
    RECT inner;
    GetClientRect(target, &inner);
    OffsetRect(&inner, at.x - w.left, at.y - w.top);
    HRGN clip = CreateRectRgnIndirect(&inner);
    SelectClipRgn(dc, clip);
    SetViewportOrgEx(dc, at.x - w.left, at.y - w.top, nullptr);
    SendMessageW(target, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    SendMessageW(target, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    const std::wstring kind = WindowClass(target);
    if (kind == L"Button") DrawButton(dc, target);  // Wine's buttons and labels do not print
    if (kind == L"Static") DrawLabel(dc, target);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    SelectClipRgn(dc, nullptr);
    DeleteObject(clip);
  };
  // Bottom of the z-order first; a child's own children (a combo box's edit field) after it.
  std::function<void(HWND)> printChildren = [&](HWND parent) {
    for (HWND child = GetWindow(GetWindow(parent, GW_CHILD), GW_HWNDLAST); child; child = GetWindow(child, GW_HWNDPREV)) {
      if (!IsWindowVisible(child)) continue;
      print(child, GetWindowLongW(child, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
      printChildren(child);
    }
  };
  print(window, false);
  printChildren(window);
  GdiFlush();
  const DWORD size = ((cx * 3 + 3) & ~3u) * cy;
  BITMAPFILEHEADER f{0x4D42, static_cast<DWORD>(sizeof f + sizeof h + size), 0, 0, sizeof f + sizeof h};
  if (FILE* out = _wfopen((PictureDir() + L"\\" + name + L".bmp").c_str(), L"wb")) {
    fwrite(&f, sizeof f, 1, out);
    fwrite(&h, sizeof h, 1, out);
    fwrite(bits, 1, size, out);
    fclose(out);
  }
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
}

namespace {
DialogScript* g_dialogScript = nullptr;

void CALLBACK DialogScriptTick(HWND, UINT, UINT_PTR, DWORD) {
  DialogScript& s = *g_dialogScript;
  HWND dialog = s.current();
  if (!dialog || !IsWindowVisible(dialog)) {
    if (++s.idleTicks > 200) PostQuitMessage(0);  // no dialog came: give up
    return;
  }
  if (s.next < s.steps.size()) {
    s.steps[s.next++](dialog);
    return;
  }
  PostMessageW(dialog, WM_COMMAND, s.closeCommand, 0);
}
}  // namespace

void RunDialogScript(DialogScript& script, const std::function<void()>& open) {
  DialogScript* outer = g_dialogScript;
  g_dialogScript = &script;
  const UINT_PTR timer = SetTimer(nullptr, 0, 20, DialogScriptTick);
  open();
  KillTimer(nullptr, timer);
  g_dialogScript = outer;
}

}  // namespace ovtest
