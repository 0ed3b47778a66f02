// The progress dialog of an archive command. It is modeless and owned by the
// client's window; its messages are handled only inside the engine's yield,
// which also turns a pressed Cancel into the end of the command.
#include "engine/ui/progress_window_win32.h"

#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "engine/base/exports.h"
#include "engine/base/run_state.h"
#include "engine/base/yield.h"
#include "engine/base/call_state.h"
#include "engine/base/error_codes.h"
#include "engine/base/message_table.h"
#include "engine/base/win_handles_win32.h"
#include "engine/ui/progress_dialog_ids.h"
#include "engine/ui/progress_value.h"
#include "engine/ui/question_dialogs_win32.h"

extern "C" {
// Shows one modeless progress dialog for the running command and keeps its state in a single
// static object reached through pw(). progress_open fills that object and disables the owner
// window; the later calls write texts and bar positions into the dialog, and progress_close gives
// the owner, the activation and the focus back. A cancel only sets a flag and an error code in
// request_cancel, and the command goes on until its next yield. The bar is either the system
// control or a window handled by bar_proc, and both take the same position message.
INT_PTR CALLBACK OvLzhPrtBarDlgProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK OvLzhBarWindProc(HWND, UINT, WPARAM, LPARAM);
}

namespace ov {
extern HMODULE g_engineModule;

namespace {

constexpr uint32_t kMsgTemplate = 1003;         // "OvLzh32Dlg3"
constexpr uint32_t kMsgCompactTemplate = 1004;  // "OvLzh32Dlg4"
constexpr uint32_t kMsgMelting = 1101;
constexpr uint32_t kMsgArchive = 1102;
constexpr uint32_t kMsgStored = 1103;
constexpr uint32_t kMsgRestoreDir = 1104;
constexpr uint32_t kMsgSize = 1105;
constexpr uint32_t kMsgCancel = 1106;
constexpr uint32_t kMsgProcessing = 2011;
constexpr uint32_t kMsgCompressing = 2012;
constexpr uint32_t kMsgCurrentFile = 2013;
constexpr uint32_t kMsgCompressingFile = 2014;
constexpr uint32_t kMsgTemporaryFile = 2015;
constexpr uint32_t kMsgCopying = 2021;
constexpr uint32_t kMsgCheckFile = 2107;

constexpr DWORD kSysCancelled = 1223;  // ERROR_CANCELLED
// 0x402 is WM_USER + 2, which is also PBM_SETPOS, so progress_update can send it without knowing
// which bar make_bar created. bar_proc has to go on answering this same number.
constexpr UINT kBarSetPos = 0x402;     // the progress bar's set-position message
constexpr int kLabelGap = 5;           // pixels after a label's text

const wchar_t kBarClass[] = L"BarWindow";

// Everything the dialog of one command keeps.
struct ProgressWindow {
  bool open = false;        // open() ran for a command with a group
  int group = 0;
  char16_t command = 0;     // the command letter the dialog was opened for
  bool shown = false;       // the progress switch is on
  // True only if progress_open itself disabled the owner; a window the client had already disabled
  // stays disabled after progress_close.
  bool disabledOwner = false;
  HWND owner = nullptr;
  HWND dialog = nullptr;
  HWND bar = nullptr;
  HWND activeBefore = nullptr;
  HWND focusBefore = nullptr;
  GdiObject<HFONT> font;   // the engine font (the engine bar's text)
  bool closing = false;
  ProgressBar value;
  bool wholeSet = false;  // a whole-command total was given
  uint64_t wholeTotal = 0;
  uint64_t wholeFinished = 0;
  std::vector<unsigned char> tmpl;
};

ProgressWindow& pw() {
  static ProgressWindow w;
  return w;
}

// The cast relies on wchar_t being 16 bits wide, as it is on Windows. The pointer is valid only as
// long as the string it came from.
const wchar_t* W(const char16_t* s) { return reinterpret_cast<const wchar_t*>(s); }
const wchar_t* W(const u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

// A path as the user sees it: system separators.
u16string shown(u16view path) {
  u16string s(path);
  for (char16_t& c : s)
    if (c == u'/') c = u'\\';
  return s;
}

// The result is a view into the caller's path. "a/b.txt" gives "b.txt", a path without a separator
// comes back whole, and "a/" gives an empty name.
u16view file_name_part(u16view path) {
  const size_t cut = path.find_last_of(u"/\\");
  return cut == u16view::npos ? path : path.substr(cut + 1);
}

// Does nothing without a dialog, so callers need not know whether create_dialog succeeded.
void set_text(int id, const u16string& text) {
  if (pw().dialog) SetDlgItemTextW(pw().dialog, id, W(text));
}

// Pixel width of a window's own text, or -1 when it can't be measured. The font has to be selected
// first, because the DC starts with the system font and not with the one the label is drawn in.
// Text beyond 511 characters is not counted.
int text_width(HWND window, HFONT font) {
  wchar_t text[512];
  const int n = GetWindowTextW(window, text, 512);
  WindowDc dc(window);
  if (!dc) return -1;
  SelectedObject selected(dc, font);
  SIZE size{};
  const BOOL ok = GetTextExtentPoint32W(dc, text, n, &size);
  return ok ? size.cx : -1;
}

RECT child_rect(HWND dialog, HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  // A RECT is laid out as two POINTs, so one call converts both corners from screen to dialog
  // coordinates.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Each label as wide as its text plus a gap; the value fields start after the
// widest label and keep their right edge.
void lay_out_labels(HWND dialog) {
  const HFONT font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
  int widest = 0;
  for (int id : {IDC_PG_LABEL1, IDC_PG_LABEL2, IDC_PG_LABEL3, IDC_PG_LABEL4}) {
    HWND label = GetDlgItem(dialog, id);
    const int w = text_width(label, font);
    if (w < 0) continue;
    const RECT r = child_rect(dialog, label);
    SetWindowPos(label, nullptr, 0, 0, w + kLabelGap, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // With a label at x 10 and 60 pixels of text, the label becomes 65 wide and ends at 75; if
    // that is the widest, the fields start at 80.
    const int right = r.left + w + kLabelGap;
    if (right > widest) widest = right;
  }
  if (widest == 0) return;
  for (int id : {IDC_PG_ARCHIVE, IDC_PG_MEMBER, IDC_PG_TEXT}) {
    HWND field = GetDlgItem(dialog, id);
    const RECT r = child_rect(dialog, field);
    const int left = widest + kLabelGap;
    // A field that would have no width left stays where it is.
    if (left >= r.right) continue;
    SetWindowPos(field, nullptr, left, r.top, r.right - left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void set_group_texts(HWND dialog, int group) {
  uint32_t caption = kMsgProcessing, label3 = kMsgCurrentFile;
  if (group == 1) {
    caption = kMsgMelting;
    label3 = kMsgRestoreDir;
  } else if (group == 2 || group == 3) {
    caption = kMsgCompressing;
    label3 = kMsgCompressingFile;
  }
  SetWindowTextW(dialog, W(msg(caption)));
  SetDlgItemTextW(dialog, IDC_PG_LABEL1, W(msg(kMsgArchive)));
  SetDlgItemTextW(dialog, IDC_PG_LABEL2, W(msg(kMsgStored)));
  SetDlgItemTextW(dialog, IDC_PG_LABEL3, W(msg(label3)));
  SetDlgItemTextW(dialog, IDC_PG_LABEL4, W(msg(kMsgSize)));
  SetDlgItemTextW(dialog, IDC_PG_CANCEL, W(msg(kMsgCancel)));
}

// The bar: the system's progress bar, or the engine's own where there is none.
void make_bar(HWND dialog) {
  ProgressWindow& w = pw();
  // The numbers are dialog units, which MapDialogRect turns into pixels for the dialog's font. The
  // compact layout has its bar higher up and narrower, 150 units instead of 180.
  RECT r = call_state().opt.bFVMode ? RECT{5, 16, 5 + 150, 16 + 10} : RECT{5, 49, 5 + 180, 49 + 12};
  MapDialogRect(dialog, &r);
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&icc);
  const HMENU id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_PG_BAR));
  w.bar = CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE, r.left, r.top, r.right - r.left,
                          r.bottom - r.top, dialog, id, g_engineModule, nullptr);
  if (w.bar) {
    // The system bar has to be told its range; the engine's own bar gets none and clamps to
    // 0..kProgressFull in bar_draw instead.
    SendMessageW(w.bar, PBM_SETRANGE32, 0, kProgressFull);
    return;
  }
  w.bar = CreateWindowExW(WS_EX_CLIENTEDGE, kBarClass, L"", WS_CHILD | WS_VISIBLE, r.left, r.top, r.right - r.left,
                          r.bottom - r.top, dialog, id, g_engineModule, nullptr);
}

// Runs inside the dialog's message handling, so it only records the request; the dialog stays
// until progress_close. Once progress_phase has set closing, a cancel is ignored.
void request_cancel() {
  if (pw().closing) return;
  run_state().cancel = true;
  last_error().system = kSysCancelled;
}

INT_PTR dialog_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      // CreateDialogIndirectParamW hasn't returned yet, so pw().dialog is still null here and
      // make_bar has to be given the handle.
      make_bar(dialog);
      SetFocus(GetDlgItem(dialog, IDC_PG_CANCEL));
      // FALSE tells the dialog manager that the focus was set here; TRUE would let it choose the
      // control itself.
      return FALSE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDC_PG_CANCEL || LOWORD(wParam) == IDCANCEL) request_cancel();
      return TRUE;
    case WM_CLOSE:
      request_cancel();
      return TRUE;
    default:
      return FALSE;
  }
}

// The engine font: the dialog font's face and size, normal weight.
HFONT make_engine_font(HWND dialog) {
  LOGFONTW lf{};
  HGDIOBJ f = reinterpret_cast<HGDIOBJ>(SendMessageW(dialog, WM_GETFONT, 0, 0));
  if (!f || !GetObjectW(f, sizeof(lf), &lf)) return nullptr;
  lf.lfWeight = FW_NORMAL;
  return CreateFontIndirectW(&lf);
}

void create_dialog(ProgressWindow& w) {
  const CallState& cs = call_state();
  const wchar_t* name = W(msg(cs.opt.bFVMode ? kMsgCompactTemplate : kMsgTemplate));
  // A missing template doesn't stop the command: w.dialog stays null and the progress calls go on
  // without a window.
  if (!load_dialog_template(name, w.tmpl)) {
    w.tmpl.clear();
    return;
  }
  w.dialog = CreateDialogIndirectParamW(g_engineModule, reinterpret_cast<LPCDLGTEMPLATEW>(w.tmpl.data()), w.owner,
                                        OvLzhPrtBarDlgProc, 0);
  if (!w.dialog) return;
  w.font.reset(make_engine_font(w.dialog));
  set_group_texts(w.dialog, w.group);
  set_yield_dialog(w.dialog);
  centre_dialog(w.dialog);
  ShowWindow(w.dialog, SW_SHOW);
  if (cs.opt.bProgressToFront) {
    SetForegroundWindow(w.dialog);
    BringWindowToTop(w.dialog);
  }
  // Has to follow set_group_texts, because it measures the texts the labels hold.
  lay_out_labels(w.dialog);
  UpdateWindow(w.dialog);
}

// The engine bar's value lives in its window's extra bytes.
void bar_draw(HWND bar, HDC dc) {
  RECT rc{};
  GetClientRect(bar, &rc);
  int value = static_cast<int>(GetWindowLongPtrW(bar, 0));
  if (value < 0) value = 0;
  if (value > kProgressFull) value = kProgressFull;
  const u16string text = call_state().opt.bFVMode ? u16string(u" ") : bar_percent_text(value, call_state().decimalSep);
  HFONT font = pw().font;
  if (!font) font = reinterpret_cast<HFONT>(SendMessageW(GetParent(bar), WM_GETFONT, 0, 0));
  SelectedObject selected(dc, font);
  SIZE size{};
  GetTextExtentPoint32W(dc, W(text), static_cast<int>(text.size()), &size);
  const int x = rc.left + (rc.right - rc.left - size.cx) / 2;
  const int y = rc.top + (rc.bottom - rc.top - size.cy) / 2;
  // The product is taken in 64 bits so that it can't overflow. At half of kProgressFull, a bar 270
  // pixels wide splits at 135.
  const int split = rc.left + static_cast<int>(static_cast<int64_t>(rc.right - rc.left) * value / kProgressFull);
  const RECT done{rc.left, rc.top, split, rc.bottom};
  const RECT rest{split, rc.top, rc.right, rc.bottom};
  const UINT n = static_cast<UINT>(text.size());
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, RGB(0, 0, 128));
  SetTextColor(dc, RGB(255, 255, 0));
  // The same text is drawn twice at the same place, each time clipped to one part of the bar, so a
  // digit that straddles the split changes colour inside the glyph. ETO_OPAQUE also fills the part
  // with its background colour.
  ExtTextOutW(dc, x, y, ETO_CLIPPED | ETO_OPAQUE, &done, W(text), n, nullptr);
  SetBkColor(dc, RGB(255, 255, 255));
  SetTextColor(dc, RGB(0, 0, 0));
  ExtTextOutW(dc, x, y, ETO_CLIPPED | ETO_OPAQUE, &rest, W(text), n, nullptr);
}

LRESULT bar_proc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      SetWindowLongPtrW(bar, 0, 0);
      return 0;
    case kBarSetPos: {
      const LONG_PTR previous = SetWindowLongPtrW(bar, 0, static_cast<LONG_PTR>(wParam));
      // No erase is asked for, since bar_draw covers the whole client area; erasing first would
      // only add flicker.
      InvalidateRect(bar, nullptr, FALSE);
      return previous;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(bar, &ps);
      bar_draw(bar, dc);
      EndPaint(bar, &ps);
      return 0;
    }
    case WM_PRINTCLIENT:
      bar_draw(bar, reinterpret_cast<HDC>(wParam));
      return 0;
    default:
      return DefWindowProcW(bar, message, wParam, lParam);
  }
}

// The yield has to forget the handle before the window is gone. The bar is a child and is
// destroyed with the dialog, and the font is released only after the bar that draws with it.
void destroy_dialog(ProgressWindow& w) {
  set_yield_dialog(nullptr);
  if (w.dialog && IsWindow(w.dialog)) DestroyWindow(w.dialog);
  w.dialog = nullptr;
  w.bar = nullptr;
  w.font.reset();
  std::vector<unsigned char>().swap(w.tmpl);
}

// Can be true with no dialog, when create_dialog failed; set_text copes with that, and
// progress_phase checks the handle itself.
bool displaying() {
  const ProgressWindow& w = pw();
  return w.open && w.group != 0 && w.shown;
}

}  // namespace

bool register_bar_window_class() {
  WNDCLASSW wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = OvLzhBarWindProc;
  // Room for the value at index 0, which bar_proc stores and bar_draw reads.
  wc.cbWndExtra = sizeof(LONG_PTR);
  wc.hInstance = g_engineModule;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kBarClass;
  return RegisterClassW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

void unregister_bar_window_class() { UnregisterClassW(kBarClass, g_engineModule); }

void* progress_dialog() { return pw().dialog; }

void progress_open(char16_t command) {
  ProgressWindow& w = pw();
  if (w.open) progress_close();
  // progress_close returns early when nothing is open, so this runs in any case before the state
  // is overwritten and its handles are lost.
  destroy_dialog(w);
  w = ProgressWindow{};
  w.group = progress_group(command);
  if (w.group == 0) return;
  const CallState& cs = call_state();
  w.open = true;
  w.command = command;
  w.shown = cs.opt.bProgress;
  // Taken before the owner is disabled, because disabling a window can take the focus away from
  // it.
  w.activeBefore = GetActiveWindow();
  w.focusBefore = GetFocus();
  w.owner = static_cast<HWND>(cs.hwndOwner);
  if (w.owner && IsWindow(w.owner) && IsWindowEnabled(w.owner)) {
    EnableWindow(w.owner, FALSE);
    w.disabledOwner = true;
  }
  w.value.lastBarTime = GetTickCount();
  if (w.shown) create_dialog(w);
  pump_pending_messages();
}

void progress_close() {
  ProgressWindow& w = pw();
  if (!w.open) return;
  // Cleared first, so that a nested call during the message pump below returns at once.
  w.open = false;
  // The owner is enabled while the dialog still exists. If the dialog went first, there would be
  // no enabled owner to activate, and Windows could bring another program's window to the front.
  if (w.disabledOwner && w.owner && IsWindow(w.owner)) EnableWindow(w.owner, TRUE);
  w.disabledOwner = false;
  pump_pending_messages();
  destroy_dialog(w);
  if (w.activeBefore && IsWindow(w.activeBefore) && IsWindowEnabled(w.activeBefore)) {
    SetActiveWindow(w.activeBefore);
    if (w.focusBefore && IsWindow(w.focusBefore)) SetFocus(w.focusBefore);
  }
}

void progress_archive(u16view path) {
  ProgressWindow& w = pw();
  if (w.open) {
    w.value.value = 0;
    // A new archive also resets the position last sent to the bar; progress_member resets only the
    // current value.
    w.value.lastSent = 0;
    if (displaying()) set_text(IDC_PG_ARCHIVE, shown(path));
  }
  engine_yield();
}

void progress_member(u16view path, u16view text, int mode) {
  ProgressWindow& w = pw();
  if (w.open && mode != 2) {
    w.value.value = 0;
    if (displaying()) {
      set_text(IDC_PG_MEMBER, u16string(file_name_part(path)));
      set_text(IDC_PG_TEXT, shown(text));
    }
  }
  engine_yield();
}

void progress_counters(uint64_t done, uint64_t total) {
  const ProgressWindow& w = pw();
  if (displaying()) {
    const CallState& cs = call_state();
    const bool both = counter_shows_total(w.group, w.command, cs.opt.bTotalProgress);
    set_text(IDC_PG_COUNTER, counter_text(done, total, both, cs.thousandsSep));
  }
  engine_yield();
}

// Only stores the numbers; they count from the next progress_update and last until progress_open
// resets the state.
void progress_whole(uint64_t total, uint64_t finished) {
  pw().wholeSet = true;
  pw().wholeTotal = total;
  pw().wholeFinished = finished;
}

void progress_update(int update, uint64_t total, uint64_t done) {
  ProgressWindow& w = pw();
  if (w.open) {
    const CallState& cs = call_state();
    const uint64_t shownDone = done;
    // Without a total from a pre-scan the bar follows the member.
    if (w.wholeSet && whole_command_bar(w.group, w.command, cs.opt.bTotalProgress)) {
      total = w.wholeTotal;
      // Stops at UINT64_MAX instead of wrapping. With 3000 bytes finished, 500 done and a total of
      // 10000, the bar stands at 3500 of 10000 while the byte field shows 500.
      done = w.wholeFinished > UINT64_MAX - done ? UINT64_MAX : done + w.wholeFinished;
    }
    if (w.shown) {
      // Called for update 0 too, so that the value is kept up to date; only the window output
      // below depends on update.
      const BarStep step = progress_bar_step(w.value, progress_value(total, done), update != 0, GetTickCount());
      if (update && w.dialog) {
        set_text(IDC_PG_BYTES, grouped_number(shownDone, cs.thousandsSep));
        if (step.draw && w.bar) SendMessageW(w.bar, kBarSetPos, static_cast<WPARAM>(step.value), 0);
      }
    }
  }
  engine_yield();
}

void progress_phase(bool check) {
  ProgressWindow& w = pw();
  if (w.open) {
    w.closing = true;
    if (displaying() && w.dialog) {
      if (!check) set_text(IDC_PG_LABEL2, msg(kMsgTemporaryFile));
      set_text(IDC_PG_LABEL3, msg(check ? kMsgCheckFile : kMsgCopying));
      ShowWindow(GetDlgItem(w.dialog, IDC_PG_TEXT), SW_HIDE);
      // The new labels at their full width; the last member's size is gone
      // (a copy back shows its own).
      lay_out_labels(w.dialog);
      set_text(IDC_PG_BYTES, u"");
      EnableWindow(GetDlgItem(w.dialog, IDC_PG_CANCEL), FALSE);
    }
  }
  engine_yield();
}

}  // namespace ov

OV_CALLBACK INT_PTR CALLBACK OvLzhPrtBarDlgProc(HWND d, UINT m, WPARAM w, LPARAM l) {
  return ov::dialog_proc(d, m, w, l);
}

OV_CALLBACK LRESULT CALLBACK OvLzhBarWindProc(HWND h, UINT m, WPARAM w, LPARAM l) { return ov::bar_proc(h, m, w, l); }
