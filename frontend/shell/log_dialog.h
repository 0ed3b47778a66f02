// The result dialog: the library's answer in a resizable window with a
// read-only text box in a fixed-pitch font and an OK button.
#pragma once
#include <windows.h>

#include <string>

namespace orvel {

inline constexpr int kLogTextId = 101;
inline constexpr int kLogGripId = 102;

struct LogDialogInput {
  wchar_t code;
  std::wstring text;
  bool continued;
  size_t limit;
};

INT_PTR CALLBACK LogDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Shows "LogDialog_E" or "LogDialog_J" modally on the owner; 1 when closed.
INT_PTR ShowLogDialog(HWND owner, wchar_t code, const std::wstring& text, bool continued, size_t limit);

// The dialog open at the moment (the one the message pump hands dialog
// messages to), null when none.
HWND CurrentLogDialog();

}  // namespace orvel
