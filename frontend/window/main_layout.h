// Placing the main window's children after WM_SIZE: toolbar (own, common or
// in its rebar), select-all strip, list window and status bar.
#pragma once
#include <windows.h>

#include "frontend/window/status_view.h"

namespace orvel {

struct MainChildren {
  HWND rebar = nullptr;         // holds the common toolbar from 4.71
  HWND toolbar = nullptr;
  bool ownToolbar = false;
  int buttonHeight = 22;
  HWND strip = nullptr;
  HWND list = nullptr;
  StatusBar* status = nullptr;
  bool toolbarShown = true;     // "ViewToolbar"
  bool statusShown = true;      // "ViewStatusbar"
  int stripWidth = 14;          // 17 with "LargeButton"
};

// Shows or hides toolbar and status bar as the flags say and places every
// child; nothing while the main window is minimised.
void LayoutChildren(HWND mainWindow, MainChildren& children);

}  // namespace orvel
