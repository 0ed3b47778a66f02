// The main window's children placed for each combination of shown bars.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include "frontend/window/list_window.h"
#include "frontend/window/main_layout.h"
#include "frontend/window/select_all_strip.h"
#include "frontend/window/toolbar.h"
#include "support/gui.h"

namespace orvel {
namespace {

// The child's screen rectangle turned into the parent's client coordinates, so it compares
// directly with GetClientRect. Both corners go through one call as two points.
RECT PlaceIn(HWND child, HWND parent) {
  RECT rc;
  GetWindowRect(child, &rc);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rc), 2);
  return rc;
}

TEST(MainLayoutWindows, ListStartsBelowTheToolbarAndReachesTheStatusBar) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  InitCommonControls();
  ASSERT_TRUE(RegisterOwnControlClasses(instance));
  ASSERT_TRUE(RegisterListWindowClass(instance));
  HWND main = CreateWindowExW(0, L"STATIC", L"layout test", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 640, 400,
                              nullptr, nullptr, instance, nullptr);
  ASSERT_NE(main, nullptr);
  ShowWindow(main, SW_SHOWNOACTIVATE);
  HMODULE resources = LoadLibraryExW(L"orvel.exe", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  MainChildren c;
  c.toolbar = CreateOwnToolbar(main, instance, {false, false, false, resources});
  c.ownToolbar = true;
  c.strip = CreateSelectAllStrip(main, instance, 0, 0, 14, 10);
  c.list = CreateListWindow(main, instance, {14, 0, 100, 100}, {});
  StatusBar status = CreateStatusBar(main, instance, false, true, nullptr);
  c.status = &status;
  RECT client;
  GetClientRect(main, &client);
  for (bool toolbar : {true, false}) {
    for (bool statusShown : {true, false}) {
      SCOPED_TRACE(toolbar * 10 + statusShown);
      c.toolbarShown = toolbar;
      c.statusShown = statusShown;
      LayoutChildren(main, c);
      RECT list = PlaceIn(c.list, main), strip = PlaceIn(c.strip, main);
      EXPECT_EQ(list.top, toolbar ? 29 : 0);
      EXPECT_EQ(list.bottom, statusShown ? client.bottom - StatusBarHeight(status) : client.bottom);
      EXPECT_EQ(list.left, 14);
      EXPECT_EQ(list.right, client.right);
      EXPECT_EQ(strip.left, 0);
      EXPECT_EQ(strip.right, 14);
      EXPECT_EQ(strip.top, list.top);
      EXPECT_EQ(IsWindowVisible(c.toolbar) != 0, toolbar);
      EXPECT_EQ(IsWindowVisible(status.bar) != 0, statusShown);
    }
  }
  // Large buttons widen the strip.
  c.stripWidth = 17;
  LayoutChildren(main, c);
  EXPECT_EQ(PlaceIn(c.list, main).left, 17);

  // The assembled window with a few lines, for a person to look at.
  c.stripWidth = 14;
  c.toolbarShown = c.statusShown = true;
  LayoutChildren(main, c);
  std::vector<std::wstring> lines;
  const wchar_t* names[] = {L"docs\\readme.txt", L"src\\main.c", L"src\\util\\list.c", L"setup.exe"};
  for (int i = 0; i < 4; ++i) {
    wchar_t line[300];
    swprintf(line, 300, L"%18ls 2024/05/06 07:08:09  45.3%% %-18.18ls %7u %-6.6ls %ls", L"12,345", L"-lh5-", i + 1u,
             i == 3 ? L"---r-" : L"---w-", names[i]);
    lines.push_back(line);
  }
  ShowListLines(c.list, lines);
  ShowStatusTotals(status, L"4 files", L"file size  49,380 (20,152) bytes");
  UpdateWindow(main);
  ovtest::KeepClientPixels(main, L"main_window_layout");
  DestroyWindow(main);
  FreeLibrary(resources);
}

}  // namespace
}  // namespace orvel
