// The result dialog's window: title, width from the widest line, layout in
// dialog units, the size grip, and a text box that never selects its text
// when it gets the focus.
#include <windows.h>

#include "frontend/base/win_handles.h"
#include "frontend/drivers/driver_table.h"
#include "frontend/shell/dialog_templates.h"
#include "frontend/shell/interface_texts.h"
#include "frontend/shell/log_dialog.h"
#include "frontend/shell/log_dialog_layout.h"

namespace orvel {
namespace {

constexpr int kGripPixels = 17;

// One state serves the whole process, so the code expects a single result dialog at a time; a
// second would replace both the handle and the font.
struct LogDialogState {
  HWND current;
  GdiObject<HFONT> textFont;
};
LogDialogState& state() {
  static LogDialogState s{};
  return s;
}

// The dialog font with its pitch forced to fixed and no face name.
HFONT CreateFixedPitchFont(bool japanese) {
  // Zeroed first, so that when GetObjectW fails a height of -12 alone is enough to ask for a font.
  LOGFONTW lf{};
  if (!GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf)) lf.lfHeight = -12;
  // Only the pitch bits change and the family bits stay: 0x22 becomes 0x21. With the face name
  // emptied below, GDI picks a font by pitch, family and character set.
  lf.lfPitchAndFamily = static_cast<BYTE>((lf.lfPitchAndFamily & ~VARIABLE_PITCH) | FIXED_PITCH);
  if (japanese) lf.lfCharSet = SHIFTJIS_CHARSET;
  lf.lfFaceName[0] = 0;
  return CreateFontIndirectW(&lf);
}

RECT Units(HWND dialog, int x, int y, int w, int h) {
  RECT r{x, y, x + w, y + h};
  MapDialogRect(dialog, &r);
  return r;
}
int UnitsX(HWND dialog, int x) { return Units(dialog, x, 0, 0, 0).left; }
int UnitsY(HWND dialog, int y) { return Units(dialog, 0, y, 0, 0).top; }

void Place(HWND control, int x, int y, int w, int h) { MoveWindow(control, x, y, w, h, TRUE); }

// Text box and button for a client area; `textHeight` and `buttonTop` in units.
void LayOut(HWND dialog, int textHeightPixels, int buttonTopPixels) {
  // Both vertical arguments arrive in pixels, already converted by the caller. The text box leaves
  // 5 units free on each side, and the 40-unit button starts 20 units left of the middle.
  RECT c;
  GetClientRect(dialog, &c);
  Place(GetDlgItem(dialog, kLogTextId), UnitsX(dialog, 5), UnitsY(dialog, 5), c.right - UnitsX(dialog, 10),
        textHeightPixels);
  Place(GetDlgItem(dialog, IDOK), c.right / 2 - UnitsX(dialog, 20), buttonTopPixels, UnitsX(dialog, 40),
        UnitsY(dialog, 16));
}

int WidestLinePixels(HWND dialog, const std::wstring& text) {
  // Measures with the text box's font, not the dialog's, so state().textFont must have been
  // created before this is called.
  WindowDc windowDc(dialog);
  SelectedObject selected(windowDc, state().textFont);
  const int widest = WidestLine(text, [dc = windowDc.get()](const wchar_t* s, int n) {
    SIZE size{};
    GetTextExtentPoint32W(dc, s, n, &size);
    return static_cast<int>(size.cx);
  });
  return widest;
}

// Centred over the owner, kept inside the work area of its monitor.
void CenterOverOwner(HWND dialog, int width, int height) {
  HWND owner = GetWindow(dialog, GW_OWNER);
  RECT o;
  if (!owner || !GetWindowRect(owner, &o)) SystemParametersInfoW(SPI_GETWORKAREA, 0, &o, 0);
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  GetMonitorInfoW(MonitorFromRect(&o, MONITOR_DEFAULTTONEAREST), &mi);
  const RECT& work = mi.rcWork;
  int x = (o.left + o.right - width) / 2;
  int y = (o.top + o.bottom - height) / 2;
  // Right and bottom are corrected before left and top, so a dialog larger than the work area
  // keeps its top left corner visible.
  if (x + width > work.right) x = work.right - width;
  if (y + height > work.bottom) y = work.bottom - height;
  if (x < work.left) x = work.left;
  if (y < work.top) y = work.top;
  MoveWindow(dialog, x, y, width, height, FALSE);
}

BOOL OnInitDialog(HWND dialog, const LogDialogInput& in) {
  LogDialogState& s = state();
  s.current = dialog;
  s.textFont.reset(CreateFixedPitchFont(driverState().japaneseInterface));
  HWND text = GetDlgItem(dialog, kLogTextId);
  SendMessageW(text, WM_SETFONT, reinterpret_cast<WPARAM>(s.textFont.get()), FALSE);
  SetWindowTextW(dialog, LogDialogTitle(in.code, in.continued).c_str());
  SendMessageW(text, EM_LIMITTEXT, in.limit, 0);
  SetWindowTextW(text, in.text.c_str());
  PostMessageW(text, EM_SETSEL, 0, 0);

  RECT w;
  GetWindowRect(dialog, &w);
  // Four horizontal dialog units are one average character width of the dialog font, the unit
  // LogDialogWidth counts in.
  const int width = LogDialogWidth(WidestLinePixels(dialog, in.text), UnitsX(dialog, 4));
  RECT c;
  GetClientRect(dialog, &c);
  CreateWindowExW(0, L"SCROLLBAR", nullptr, WS_CHILD | WS_VISIBLE | SBS_SIZEGRIP, c.right - kGripPixels,
                  c.bottom - kGripPixels, kGripPixels, kGripPixels, dialog,
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(kLogGripId)), GetModuleHandleW(nullptr), nullptr);
  // A change of size here sends WM_SIZE at once, and OnSize then moves the grip, so the grip has
  // to exist already. LayOut comes afterwards and sets the opening positions of the text box and
  // button.
  CenterOverOwner(dialog, width, w.bottom - w.top);
  LayOut(dialog, UnitsY(dialog, 140), UnitsY(dialog, 150));
  SetFocus(GetDlgItem(dialog, IDOK));
  // FALSE tells the dialog manager to keep the focus just given to the OK button.
  return FALSE;
}

void OnSize(HWND dialog, int width, int height) {
  LayOut(dialog, height - UnitsY(dialog, 33), height - UnitsY(dialog, 21));
  Place(GetDlgItem(dialog, kLogGripId), width - kGripPixels, height - kGripPixels, kGripPixels, kGripPixels);
  InvalidateRect(dialog, nullptr, TRUE);
}

// The handle is cleared first, so CurrentLogDialog stops offering a dialog that is about to end.
void Close(HWND dialog) {
  state().current = nullptr;
  EndDialog(dialog, 1);
}

void OnCommand(HWND dialog, int id, int notification) {
  if (id == IDOK || id == IDCANCEL) {
    Close(dialog);
  } else if (id == kLogTextId && notification == EN_SETFOCUS) {
    // Posted, not sent, so that it runs after the selecting of all text that comes with the focus
    // change.
    PostMessageW(GetDlgItem(dialog, kLogTextId), EM_SETSEL, 0, 0);
  }
}

// Also clears the handle, which covers a dialog destroyed without passing through Close.
void OnDestroy() {
  LogDialogState& s = state();
  s.current = nullptr;
  s.textFont.reset();
}

}  // namespace

// The attribute realigns the stack on entry, because a 32-bit system caller may guarantee less
// alignment than GCC-built code assumes.
__attribute__((force_align_arg_pointer)) INT_PTR CALLBACK LogDialogProc(HWND dialog, UINT message, WPARAM wParam,
                                                                        LPARAM lParam) {
  switch (message) {
    // lParam points to the LogDialogInput local to ShowLogDialog; it is read only during this
    // message.
    case WM_INITDIALOG: return OnInitDialog(dialog, *reinterpret_cast<const LogDialogInput*>(lParam));
    case WM_SIZE: OnSize(dialog, LOWORD(lParam), HIWORD(lParam)); return TRUE;
    case WM_COMMAND: OnCommand(dialog, LOWORD(wParam), HIWORD(wParam)); return TRUE;
    case WM_CLOSE: Close(dialog); return TRUE;
    case WM_DESTROY: OnDestroy(); return FALSE;
    default: return FALSE;
  }
}

INT_PTR ShowLogDialog(HWND owner, wchar_t code, const std::wstring& text, bool continued, size_t limit) {
  const LogDialogInput in{code, text, continued, limit};
  const INT_PTR r =
      ShowDialog(GetModuleHandleW(nullptr), texts().logDialog, owner, LogDialogProc, reinterpret_cast<LPARAM>(&in));
  // Negative results, which report a failure to open, become 0, so a caller can tell them from the
  // 1 that Close passes.
  return r < 0 ? 0 : r;
}

HWND CurrentLogDialog() { return state().current; }

}  // namespace orvel
