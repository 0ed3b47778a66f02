// The main window's status bar (520) and its progress bar (521): the common
// controls or the own classes, and the modes the program shows them in.
#pragma once
#include <windows.h>

#include <string>

namespace orvel {

enum class StatusMode : int {
  kNormal = 0,            // the totals in parts 0 and 1
  kMessage = 1,           // a message of at most 80 characters in the simple part
  kProgressShown = 2,     // message in part 0, the progress bar in part 2
  kProgressPosition = 3,  // a new position, 0 to 100
  kProgressHidden = 4,
};

inline constexpr size_t kStatusMessageChars = 80;

struct StatusBar {
  HWND bar = nullptr;
  HWND progress = nullptr;
  bool newShell = true;
  StatusMode mode = StatusMode::kNormal;
  std::wstring totals0, totals1;  // the normal mode's texts
  std::wstring part0;             // what part 0 shows now (its width sets the parts)
};

// The common status bar (CreateStatusWindow) when commonControls, else the
// own one at the bottom of parent; the progress bar is the common one only
// with the new shell and the common controls.
StatusBar CreateStatusBar(HWND parent, HINSTANCE instance, bool commonControls, bool newShell, HFONT font);

// Shows a mode; text is the message of modes 1 and 2, position that of mode 3.
void SetStatusMode(StatusBar& status, StatusMode mode, const std::wstring& text = L"", int position = 0);
// The totals of the normal mode (and returns to it).
void ShowStatusTotals(StatusBar& status, const std::wstring& part0, const std::wstring& part1);
// A toolbar button's help while the pointer rests on it; empty returns to the totals.
void ShowStatusHelp(StatusBar& status, const std::wstring& text);

// After the main window's WM_SIZE: place the bar and recompute its parts.
void LayoutStatusBar(StatusBar& status, HWND parent);
int StatusBarHeight(const StatusBar& status);

}  // namespace orvel
