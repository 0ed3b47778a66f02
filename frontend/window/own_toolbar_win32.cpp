/*
 * Keeps a list of flat buttons with their images and labels, draws them, and sends the parent a
 * command when one is clicked. Toolbar messages fill the ToolbarRecord attached to the window;
 * buttons refer to images and strings by index. ButtonRect is the shared source of positions for
 * drawing, hit testing and partial repaints. Structure size must be set before buttons are added,
 * and bitmap size before a bitmap whose image count is to be worked out. Mouse handlers move the
 * hot and pressed indices, which painting turns into raised and sunken edges.
 */
#include "frontend/window/own_toolbar.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frontend/window/mouse_leave.h"
#include "frontend/window/own_control_base.h"
#include "frontend/window/toolbar_images.h"

namespace orvel {
namespace {

// One added bitmap, copied twice: the mask colour replaced by the button
// face, and a grayed copy for disabled buttons.
struct ImageStrip {
  GdiObject<HBITMAP> normal;
  GdiObject<HBITMAP> grayed;
  int count = 0;
};

// For a separator, image holds its width in pixels instead of a picture index. A string value
// outside the string list means no label.
struct Button {
  int image;
  int command;
  BYTE state;
  BYTE style;
  INT_PTR string;
};

// The hot and pressed indices are -1 for none. A maxWidth of 0 means no upper limit.
struct ToolbarRecord {
  UINT structSize = sizeof(TBBUTTON);
  int buttonWidth = 24, buttonHeight = 22;
  int bitmapWidth = 16, bitmapHeight = 15;
  int minWidth = 0, maxWidth = 0;
  int indent = 0;
  std::vector<ImageStrip> strips;
  std::vector<std::wstring> strings;
  std::vector<Button> buttons;
  int hot = -1;
  int pressed = -1;
  bool leaveTracked = false;
};

ToolbarRecord& Record(HWND window) { return *WindowRecord<ToolbarRecord>(window); }

bool IsSeparator(const Button& b) { return (b.style & TBSTYLE_SEP) != 0; }

// The minimum wins over a smaller maximum: width 24 with limits 40 and 30 gives 40, while width 60
// with limits 0 and 50 gives 50.
int ButtonWidth(const ToolbarRecord& r) {
  int w = std::max(r.buttonWidth, r.minWidth);
  return r.maxWidth > 0 ? std::min(w, std::max(r.maxWidth, r.minWidth)) : w;
}

// The loop has no end test, so index must name an existing button. With indent 4, a 24-pixel
// button and a separator with image 0 (8 pixels), the third entry starts at 4 + 24 + 8 = 36.
RECT ButtonRect(const ToolbarRecord& r, int index) {
  int x = r.indent;
  for (int i = 0;; ++i) {
    const Button& b = r.buttons[i];
    int w = IsSeparator(b) ? (b.image > 0 ? b.image : 8) : ButtonWidth(r);
    if (i == index) return {x, 2, x + w, 2 + r.buttonHeight};
    x += w;
  }
}

// Disabled buttons are found too, so they can become hot and be reported to the parent; the click
// handlers check the enabled bit themselves.
int ButtonAt(const ToolbarRecord& r, POINT pt) {
  for (size_t i = 0; i < r.buttons.size(); ++i) {
    RECT rc = ButtonRect(r, static_cast<int>(i));
    if (!IsSeparator(r.buttons[i]) && PtInRect(&rc, pt)) return static_cast<int>(i);
  }
  return -1;
}

int IndexOfCommand(const ToolbarRecord& r, WPARAM command) {
  for (size_t i = 0; i < r.buttons.size(); ++i)
    if (!IsSeparator(r.buttons[i]) && r.buttons[i].command == static_cast<int>(command)) return static_cast<int>(i);
  return -1;
}

bool AddStrip(ToolbarRecord& r, HBITMAP source, int count) {
  BITMAP info{};
  if (!GetObjectW(source, sizeof info, &info)) return false;
  COLORREF face = GetSysColor(COLOR_BTNFACE);
  ImageStrip strip;
  strip.normal.reset(ToolbarStripCopy(source, false, face));
  strip.grayed.reset(ToolbarStripCopy(source, true, face));
  // Without a count it follows from the width: 160 pixels at 16 per image make 10. The lower bound
  // of 1 prevents division by zero.
  strip.count = count > 0 ? count : info.bmWidth / std::max(r.bitmapWidth, 1);
  if (!strip.normal.get() || !strip.grayed.get()) return false;
  r.strips.push_back(std::move(strip));
  return true;
}

int ImageCount(const ToolbarRecord& r) {
  int n = 0;
  for (const ImageStrip& s : r.strips) n += s.count;
  return n;
}

// Returns the index of the first new image, which is why the images are counted before the strip
// is added: after strips of 15 and 6 images the next one starts at 21. With an instance, nID is a
// resource id; without one it is a bitmap handle.
LRESULT OnAddBitmap(HWND window, WPARAM count, LPARAM lParam) {
  ToolbarRecord& r = Record(window);
  auto* add = reinterpret_cast<const TBADDBITMAP*>(lParam);
  if (!add) return -1;
  int first = ImageCount(r);
  bool ok;
  if (add->hInst) {
    GdiObject<HBITMAP> loaded(LoadBitmapW(add->hInst, reinterpret_cast<LPCWSTR>(add->nID)));
    ok = loaded && AddStrip(r, loaded, static_cast<int>(count));
  } else {
    ok = AddStrip(r, reinterpret_cast<HBITMAP>(add->nID), static_cast<int>(count));
  }
  InvalidateRect(window, nullptr, TRUE);
  return ok ? first : -1;
}

LRESULT OnAddButtons(HWND window, WPARAM count, LPARAM lParam) {
  ToolbarRecord& r = Record(window);
  if (!lParam || r.structSize < sizeof(TBBUTTON)) return FALSE;
  const BYTE* at = reinterpret_cast<const BYTE*>(lParam);
  // Steps by the size the caller announced, which may exceed this TBBUTTON; a smaller one was
  // refused above because reading would run past each entry.
  for (WPARAM i = 0; i < count; ++i, at += r.structSize) {
    const TBBUTTON& b = *reinterpret_cast<const TBBUTTON*>(at);
    r.buttons.push_back({b.iBitmap, b.idCommand, b.fsState, b.fsStyle, b.iString});
  }
  InvalidateRect(window, nullptr, TRUE);
  return TRUE;
}

// Returns the index of the first added text. With an instance, one resource string is loaded;
// otherwise lParam is a list, so "Open", "Add" and the closing zero add two entries.
LRESULT OnAddString(HWND window, WPARAM instance, LPARAM lParam) {
  ToolbarRecord& r = Record(window);
  LRESULT first = static_cast<LRESULT>(r.strings.size());
  if (instance) {
    wchar_t text[256] = L"";
    if (!LoadStringW(reinterpret_cast<HINSTANCE>(instance), LOWORD(lParam), text, 256)) return -1;
    r.strings.emplace_back(text);
    return first;
  }
  if (!lParam) return -1;
  // A list of texts, each ended by a zero, the list by a second zero.
  for (const wchar_t* s = reinterpret_cast<const wchar_t*>(lParam); *s; s += wcslen(s) + 1) r.strings.emplace_back(s);
  return first;
}

LRESULT SetStateBit(HWND window, WPARAM command, BYTE bit, bool on) {
  ToolbarRecord& r = Record(window);
  int i = IndexOfCommand(r, command);
  if (i < 0) return FALSE;
  BYTE& state = r.buttons[i].state;
  BYTE before = state;
  state = on ? (state | bit) : (state & ~bit);
  // Setting a state that already holds causes no repaint, so refreshing the whole bar repeatedly
  // does not make it flicker.
  if (state != before) {
    RECT rc = ButtonRect(r, i);
    InvalidateRect(window, &rc, TRUE);
  }
  return TRUE;
}

// An unknown command gives 0, the same answer as a cleared bit.
LRESULT HasStateBit(HWND window, WPARAM command, BYTE bit) {
  ToolbarRecord& r = Record(window);
  int i = IndexOfCommand(r, command);
  return i >= 0 && (r.buttons[i].state & bit) != 0;
}

// Image numbers run on through the strips: with strips of 15 and 6 images, image 17 becomes number
// 2 of the second and is copied from x = 32 at 16 pixels each. A number past the last strip draws
// nothing.
void DrawImage(HDC dc, const ToolbarRecord& r, int image, bool enabled, int x, int y) {
  for (const ImageStrip& s : r.strips) {
    if (image < s.count) {
      MemoryDc source(dc);
      SelectedObject chosen(source.get(), enabled ? s.normal.get() : s.grayed.get());
      BitBlt(dc, x, y, r.bitmapWidth, r.bitmapHeight, source.get(), image * r.bitmapWidth, 0, SRCCOPY);
      return;
    }
    image -= s.count;
  }
}

void DrawButton(HDC dc, const ToolbarRecord& r, int index) {
  const Button& b = r.buttons[index];
  RECT rc = ButtonRect(r, index);
  if (IsSeparator(b)) {
    RECT line{(rc.left + rc.right) / 2 - 1, rc.top + 1, (rc.left + rc.right) / 2 + 1, rc.bottom - 1};
    DrawEdge(dc, &line, EDGE_ETCHED, BF_LEFT);
    return;
  }
  bool enabled = (b.state & TBSTATE_ENABLED) != 0;
  // A held button looks sunken only while the pointer is over it. Capture keeps the moves coming,
  // so sliding off raises it again and sliding back sinks it.
  bool down = (b.state & TBSTATE_CHECKED) || (index == r.pressed && index == r.hot);
  if (down) DrawEdge(dc, &rc, BDR_SUNKENOUTER, BF_RECT);
  else if (enabled && index == r.hot) DrawEdge(dc, &rc, BDR_RAISEDINNER, BF_RECT);
  bool label = b.string >= 0 && static_cast<size_t>(b.string) < r.strings.size();
  int shift = down ? 1 : 0;
  int x = rc.left + (rc.right - rc.left - r.bitmapWidth) / 2 + shift;
  // With a label the image sits near the top to leave room below; otherwise it is centred, so a
  // height of 22 and an image of 15 leave 3 pixels above.
  int y = label ? rc.top + 3 + shift : rc.top + (rc.bottom - rc.top - r.bitmapHeight) / 2 + shift;
  DrawImage(dc, r, b.image, enabled, x, y);
  if (label) {
    RECT text{rc.left + 1, y + r.bitmapHeight + 1, rc.right - 1, rc.bottom - 1};
    // Only the horizontal shift is added, since y already contains the vertical one.
    OffsetRect(&text, shift, 0);
    SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    const std::wstring& s = r.strings[b.string];
    DrawTextW(dc, s.c_str(), static_cast<int>(s.size()), &text, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
}

void Paint(HWND window, HDC dc) {
  ToolbarRecord& r = Record(window);
  RECT client;
  GetClientRect(window, &client);
  // The shared WM_ERASEBKGND answer erases nothing and buttons draw just their edges, so the
  // background must be filled first.
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  SelectedObject font(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  for (size_t i = 0; i < r.buttons.size(); ++i) DrawButton(dc, r, static_cast<int>(i));
}

int CommandOf(const ToolbarRecord& r, int index) { return index >= 0 ? r.buttons[index].command : 0; }

// Reports a change of hot button. From none to button 2 the flags include HICF_ENTERING, and from
// 2 to none HICF_LEAVING; the missing side has command 0. The old command is read before hot is
// overwritten, and hot is stored before the parent is called, so a nested call sees the new state.
void SetHot(HWND window, int index) {
  ToolbarRecord& r = Record(window);
  if (index == r.hot) return;
  NMTBHOTITEM hot{};
  hot.hdr.hwndFrom = window;
  hot.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(window));
  hot.hdr.code = TBN_HOTITEMCHANGE;
  hot.idOld = CommandOf(r, r.hot);
  hot.idNew = CommandOf(r, index);
  hot.dwFlags = HICF_MOUSE | (r.hot < 0 ? HICF_ENTERING : 0) | (index < 0 ? HICF_LEAVING : 0);
  r.hot = index;
  InvalidateRect(window, nullptr, TRUE);
  SendMessageW(GetParent(window), WM_NOTIFY, hot.hdr.idFrom, reinterpret_cast<LPARAM>(&hot));
}

POINT PointOf(LPARAM lParam) { return {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

LRESULT OnMouseMove(HWND window, LPARAM lParam) {
  ToolbarRecord& r = Record(window);
  // A leave request is used up once WM_MOUSELEAVE arrives, so it is made again on the first move
  // afterwards. If tracking is unavailable the flag stays false and each move tries again.
  if (!r.leaveTracked) r.leaveTracked = TrackMouseLeave(window);
  SetHot(window, ButtonAt(r, PointOf(lParam)));
  return 0;
}

LRESULT OnMouseLeave(HWND window) {
  Record(window).leaveTracked = false;
  // During a press the captured moves keep hot up to date, so the leave message must not clear it.
  if (GetCapture() != window) SetHot(window, -1);
  return 0;
}

LRESULT OnLButtonDown(HWND window, LPARAM lParam) {
  ToolbarRecord& r = Record(window);
  int i = ButtonAt(r, PointOf(lParam));
  if (i < 0 || !(r.buttons[i].state & TBSTATE_ENABLED)) return 0;
  r.pressed = i;
  // Set directly, without telling the parent, so the button sinks at once even if no move came
  // before the press.
  r.hot = i;
  SetCapture(window);
  InvalidateRect(window, nullptr, TRUE);
  return 0;
}

LRESULT OnLButtonUp(HWND window, LPARAM lParam) {
  ToolbarRecord& r = Record(window);
  // Taken before ReleaseCapture, whose WM_CAPTURECHANGED sets pressed to -1 and would swallow the
  // click.
  int pressed = std::exchange(r.pressed, -1);
  if (GetCapture() == window) ReleaseCapture();
  InvalidateRect(window, nullptr, TRUE);
  // The enabled bit is tested again because the program may have disabled the button while it was
  // held.
  if (pressed >= 0 && ButtonAt(r, PointOf(lParam)) == pressed && (r.buttons[pressed].state & TBSTATE_ENABLED)) {
    int command = r.buttons[pressed].command;
    SendMessageW(GetParent(window), WM_COMMAND, MAKEWPARAM(command, BN_CLICKED), reinterpret_cast<LPARAM>(window));
  }
  return 0;
}

// Takes a position in the button list, not a command id; separators have rectangles too.
LRESULT OnGetItemRect(HWND window, WPARAM index, LPARAM lParam) {
  ToolbarRecord& r = Record(window);
  if (!lParam || index >= r.buttons.size()) return FALSE;
  *reinterpret_cast<RECT*>(lParam) = ButtonRect(r, static_cast<int>(index));
  return TRUE;
}

}  // namespace

OV_WINDOW_PROC MyTBWindProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (HandleControlBasics<ToolbarRecord>(window, message, wParam, lParam, Paint, &result)) return result;
  switch (message) {
    case WM_MOUSEMOVE:
      return OnMouseMove(window, lParam);
    case WM_MOUSELEAVE:
      return OnMouseLeave(window);
    case WM_LBUTTONDOWN:
      return OnLButtonDown(window, lParam);
    case WM_LBUTTONUP:
      return OnLButtonUp(window, lParam);
    // Losing the capture to another window cancels the press, so no command is sent.
    case WM_CAPTURECHANGED:
      Record(window).pressed = -1;
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    case TB_BUTTONSTRUCTSIZE:
      Record(window).structSize = static_cast<UINT>(wParam);
      return 0;
    case TB_SETBUTTONSIZE:
      Record(window).buttonWidth = LOWORD(lParam);
      Record(window).buttonHeight = HIWORD(lParam);
      return TRUE;
    case TB_SETBITMAPSIZE:
      Record(window).bitmapWidth = LOWORD(lParam);
      Record(window).bitmapHeight = HIWORD(lParam);
      return TRUE;
    case TB_SETINDENT:
      Record(window).indent = static_cast<int>(wParam);
      return TRUE;
    // The low word is the minimum and the high word the maximum, both applied by ButtonWidth at
    // the next measurement.
    case TB_SETBUTTONWIDTH:
      Record(window).minWidth = LOWORD(lParam);
      Record(window).maxWidth = HIWORD(lParam);
      return TRUE;
    case TB_ADDBITMAP:
      return OnAddBitmap(window, wParam, lParam);
    case TB_ADDBUTTONSW:
      return OnAddButtons(window, wParam, lParam);
    case TB_ADDSTRINGW:
      return OnAddString(window, wParam, lParam);
    case TB_BUTTONCOUNT:
      return static_cast<LRESULT>(Record(window).buttons.size());
    case TB_ENABLEBUTTON:
      return SetStateBit(window, wParam, TBSTATE_ENABLED, LOWORD(lParam) != 0);
    case TB_CHECKBUTTON:
      return SetStateBit(window, wParam, TBSTATE_CHECKED, LOWORD(lParam) != 0);
    case TB_ISBUTTONENABLED:
      return HasStateBit(window, wParam, TBSTATE_ENABLED);
    case TB_ISBUTTONCHECKED:
      return HasStateBit(window, wParam, TBSTATE_CHECKED);
    case TB_GETITEMRECT:
      return OnGetItemRect(window, wParam, lParam);
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

// Keeps the default arrow, as this procedure does not handle WM_SETCURSOR itself.
bool RegisterOwnToolbarClass(HINSTANCE instance) {
  return RegisterControlClass(instance, kOwnToolbarClass, MyTBWindProc);
}

}  // namespace orvel
