/*
 * Applies the visibility flags to the bars, measures the heights they take and passes these with
 * the client size to LayoutMainWindow, whose rectangles then place the strip and the list. The
 * bars go first because their heights are input to that calculation.
 */
#include "frontend/window/main_layout.h"

#include "frontend/window/window_layout.h"

namespace orvel {
namespace {

int HeightOf(HWND window) {
  RECT rc{};
  if (window) GetWindowRect(window, &rc);
  return rc.bottom - rc.top;
}

void Show(HWND window, bool shown) {
  if (window && (IsWindowVisible(window) != 0) != shown) ShowWindow(window, shown ? SW_SHOWNA : SW_HIDE);
}

}  // namespace

void LayoutChildren(HWND mainWindow, MainChildren& c) {
  if (IsIconic(mainWindow)) return;
  RECT client;
  GetClientRect(mainWindow, &client);
  HWND bar = c.rebar ? c.rebar : c.toolbar;
  Show(bar, c.toolbarShown);
  if (c.status) Show(c.status->bar, c.statusShown);

  int toolbarHeight = 0;
  if (c.toolbarShown && bar) {
    if (c.ownToolbar) {
      toolbarHeight = OwnToolbarHeight(c.buttonHeight);
      MoveWindow(bar, 0, 0, client.right, toolbarHeight, TRUE);
    } else {
      // The rebar or common toolbar settles its height while handling WM_SIZE, so it is read back
      // from the window afterwards.
      SendMessageW(bar, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));  // sizes itself
      toolbarHeight = HeightOf(bar);
    }
  }
  // Stays 0 for a hidden or absent status bar.
  int statusHeight = 0;
  if (c.statusShown && c.status && c.status->bar) {
    LayoutStatusBar(*c.status, mainWindow);
    statusHeight = StatusBarHeight(*c.status);
  }
  MainLayout layout =
      LayoutMainWindow({client.right, client.bottom, c.toolbarShown, toolbarHeight, c.statusShown, statusHeight,
                        c.stripWidth});
  if (c.strip) MoveWindow(c.strip, layout.strip.x, layout.strip.y, layout.strip.width, layout.strip.height, TRUE);
  if (c.list) MoveWindow(c.list, layout.list.x, layout.list.y, layout.list.width, layout.list.height, TRUE);
}

}  // namespace orvel
