/*
 * Creates the status bar with the progress bar as its child and drives both through window
 * messages, so the same code serves the common controls and the own classes. Texts, part edges and
 * the progress position go out as SB_ and PBM_ messages, while StatusBar keeps the totals and the
 * text that sets the part widths. That stored state lets the normal display be restored after a
 * message or a progress run, and the parts be recomputed after a resize. CreateStatusBar comes
 * first; the mode and layout calls then work on the record it returns.
 */
#include "frontend/window/status_view.h"

#include <commctrl.h>

#include "frontend/window/progress_bar.h"
#include "frontend/window/status_bar.h"
#include "frontend/base/win_handles.h"
#include "frontend/window/window_layout.h"

namespace orvel {
namespace {

// Asks the window itself, because CreateStatusBar can fall back to the own class even when the
// common controls were wanted.
bool IsOwn(const StatusBar& status) {
  wchar_t name[32] = L"";
  GetClassNameW(status.bar, name, 32);
  return lstrcmpW(name, kOwnStatusBarClass) == 0;
}

// Measures with the font the bar reports, so that the width fits what it draws; without one the
// default GUI font stands in.
int TextWidth(HWND bar, const std::wstring& text) {
  WindowDc dc(bar);
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(bar, WM_GETFONT, 0, 0));
  SelectedObject chosen(dc.get(), font ? font : GetStockObject(DEFAULT_GUI_FONT));
  SIZE size{};
  GetTextExtentPoint32W(dc.get(), text.c_str(), static_cast<int>(text.size()), &size);
  return size.cx;
}

void SetText(HWND bar, int part, const std::wstring& text) {
  SendMessageW(bar, SB_SETTEXTW, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(text.c_str()));
}

// Remembers the text before measuring, so that LayoutStatusBar can repeat the computation for a
// new bar width. Only the edges and part 3 are set here; the caller sends the text of part 0
// itself.
void SetParts(StatusBar& status, const std::wstring& part0) {
  status.part0 = part0;
  RECT rc;
  GetClientRect(status.bar, &rc);
  std::array<int, 4> edges = StatusPartEdges(TextWidth(status.bar, part0), rc.right, rc.bottom, status.newShell);
  SendMessageW(status.bar, SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
  SendMessageW(status.bar, SB_SETTEXTW, 3 | SBT_NOBORDERS, reinterpret_cast<LPARAM>(L""));
}

// SB_GETRECT answers in the bar's client coordinates, which are also those of its child, so no
// conversion is needed. If the bar has no part 2, the progress bar stays where it is.
void PlaceProgress(const StatusBar& status) {
  RECT part{};
  if (!SendMessageW(status.bar, SB_GETRECT, 2, reinterpret_cast<LPARAM>(&part))) return;
  Box box = ProgressBarBox({part.left, part.top, part.right - part.left, part.bottom - part.top});
  MoveWindow(status.progress, box.x, box.y, box.width, box.height, TRUE);
}

void ShowNormal(StatusBar& status) {
  SendMessageW(status.bar, SB_SIMPLE, FALSE, 0);
  SetParts(status, status.totals0);
  SetText(status.bar, 0, status.totals0);
  SetText(status.bar, 1, status.totals1);
}

}  // namespace

StatusBar CreateStatusBar(HWND parent, HINSTANCE instance, bool commonControls, bool newShell, HFONT font) {
  StatusBar status;
  status.newShell = newShell;
  HMENU id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(kStatusBarId));
  if (commonControls) status.bar = CreateStatusWindowW(WS_CHILD | WS_VISIBLE, L"", parent, kStatusBarId);
  // Reached without the common controls and also when creating the common bar failed. If the own
  // bar fails too, both handles stay null, which SetStatusMode and LayoutStatusBar check for.
  if (!status.bar) {
    RECT rc;
    GetClientRect(parent, &rc);
    int height = OwnStatusBarHeight(font);
    status.bar = CreateWindowExW(0, kOwnStatusBarClass, L"", WS_CHILD | WS_VISIBLE, 0, rc.bottom - height, rc.right,
                                 height, parent, id, instance, nullptr);
    if (!status.bar) return status;
    SendMessageW(status.bar, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  SetParts(status, L"");
  const wchar_t* progressClass = commonControls && newShell ? PROGRESS_CLASSW : kOwnProgressClass;
  RECT rc;
  GetClientRect(status.bar, &rc);
  Box place = InitialProgressBarBox(rc.right, rc.bottom);
  // Created without WS_VISIBLE: it stays hidden until kProgressShown.
  status.progress = CreateWindowExW(0, progressClass, L"", WS_CHILD, place.x, place.y, place.width, place.height,
                                    status.bar, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kProgressBarId)),
                                    instance, nullptr);
  if (status.progress) SendMessageW(status.progress, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
  return status;
}

void SetStatusMode(StatusBar& status, StatusMode mode, const std::wstring& text, int position) {
  if (!status.bar) return;
  status.mode = mode;
  switch (mode) {
    case StatusMode::kNormal:
      ShowNormal(status);
      break;
    case StatusMode::kMessage:
      // The shortened copy lives until SendMessageW returns. The text is set before simple mode is
      // switched on, so the previous message does not show.
      SendMessageW(status.bar, SB_SETTEXTW, SB_SIMPLEID | SBT_NOBORDERS,
                   reinterpret_cast<LPARAM>(text.substr(0, kStatusMessageChars).c_str()));
      SendMessageW(status.bar, SB_SIMPLE, TRUE, 0);
      break;
    case StatusMode::kProgressShown:
      SendMessageW(status.bar, SB_SIMPLE, FALSE, 0);
      SetParts(status, text);
      SetText(status.bar, 0, text);
      SetText(status.bar, 1, L"");
      // Must follow SetParts, which moves part 2 according to the width of the message.
      PlaceProgress(status);
      // Reset while still hidden, so the fill of an earlier run is not seen.
      SendMessageW(status.progress, PBM_SETPOS, 0, 0);
      ShowWindow(status.progress, SW_SHOWNA);
      break;
    case StatusMode::kProgressPosition:
      // The same position again changes nothing on screen; its repaint is costly.
      if (SendMessageW(status.progress, PBM_GETPOS, 0, 0) == position) return;
      SendMessageW(status.progress, PBM_SETPOS, static_cast<WPARAM>(position), 0);
      break;
    case StatusMode::kProgressHidden:
      // The bar's place is painted with the status texts that always follow.
      ShowWindow(status.progress, SW_HIDE);
      return;
  }
  // Paints at once instead of waiting for the message loop, so texts and progress show during a
  // long operation.
  UpdateWindow(status.bar);
}

void ShowStatusTotals(StatusBar& status, const std::wstring& part0, const std::wstring& part1) {
  status.totals0 = part0;
  status.totals1 = part1;
  SetStatusMode(status, StatusMode::kNormal);
}

// Uses the simple part directly, so status.mode keeps its value and the 80-character limit does
// not apply. An empty text goes through kNormal and restores the stored totals.
void ShowStatusHelp(StatusBar& status, const std::wstring& text) {
  if (text.empty()) {
    SetStatusMode(status, StatusMode::kNormal);
    return;
  }
  SendMessageW(status.bar, SB_SETTEXTW, SB_SIMPLEID | SBT_NOBORDERS, reinterpret_cast<LPARAM>(text.c_str()));
  SendMessageW(status.bar, SB_SIMPLE, TRUE, 0);
  UpdateWindow(status.bar);
}

void LayoutStatusBar(StatusBar& status, HWND parent) {
  if (!status.bar) return;
  RECT rc;
  GetClientRect(parent, &rc);
  if (IsOwn(status)) {
    int height = StatusBarHeight(status);
    MoveWindow(status.bar, 0, rc.bottom - height, rc.right, height, TRUE);
  } else {
    // The common bar works out its own place at the parent's bottom when it receives WM_SIZE; the
    // own one has to be moved.
    SendMessageW(status.bar, WM_SIZE, SIZE_RESTORED, MAKELPARAM(rc.right, rc.bottom));
  }
  // Only after the bar has its new size, since the edges depend on its client width. The progress
  // bar comes last because it sits in part 2.
  SetParts(status, status.part0);
  if (IsWindowVisible(status.progress)) PlaceProgress(status);
}

// Gives 0 when there is no bar.
int StatusBarHeight(const StatusBar& status) {
  RECT rc{};
  if (status.bar) GetWindowRect(status.bar, &rc);
  return rc.bottom - rc.top;
}

}  // namespace orvel
