// The status bar's modes on the common and the own status bar.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>

#include "frontend/window/status_view.h"
#include "frontend/window/toolbar.h"
#include "support/gui.h"

namespace orvel {
namespace {

// Runs one scenario twice, on the system's status bar and on the program's own, to show that both
// behave alike behind the same functions. The fixture creates the bar with its progress bar, and
// the test leads that one StatusBar through totals, message, progress and button help. The steps
// depend on each other: the totals set at the start must come back after the later modes have
// overwritten them.
class StatusView : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    INITCOMMONCONTROLSEX init{sizeof init, ICC_BAR_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&init);
    // Both sets of classes are registered whatever the parameter is, since it picks the kind of
    // bar only at creation.
    ASSERT_TRUE(RegisterOwnControlClasses(instance));
    // The predefined STATIC class saves writing a window procedure, as this test reads no
    // notifications.
    parent_ = CreateWindowExW(0, L"STATIC", L"status view test", WS_OVERLAPPEDWINDOW, 0, 0, 640, 200, nullptr,
                              nullptr, instance, nullptr);
    ASSERT_NE(parent_, nullptr);
    ShowWindow(parent_, SW_SHOWNOACTIVATE);
    status_ = CreateStatusBar(parent_, instance, GetParam(), true, static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
    ASSERT_NE(status_.bar, nullptr);
    ASSERT_NE(status_.progress, nullptr);
  }
  void TearDown() override {
    if (parent_) DestroyWindow(parent_);
  }
  // SB_GETTEXTW is given no buffer size, so the buffer must exceed the longest text; the longest
  // set here has 100 characters.
  std::wstring Text(int part) {
    wchar_t text[512] = L"";
    SendMessageW(status_.bar, SB_GETTEXTW, part, reinterpret_cast<LPARAM>(text));
    return text;
  }
  bool Simple() { return SendMessageW(status_.bar, SB_ISSIMPLE, 0, 0) != 0; }
  HWND parent_ = nullptr;
  StatusBar status_;
};

TEST_P(StatusView, ModesTotalsMessagesAndProgress) {
  EXPECT_EQ(ovtest::WindowClass(status_.bar), GetParam() ? L"msctls_statusbar32" : L"OvStatusbarWind");
  EXPECT_EQ(ovtest::WindowClass(status_.progress), GetParam() ? L"msctls_progress32" : L"OvProgressWind");
  EXPECT_EQ(GetDlgCtrlID(status_.bar), 520);
  EXPECT_EQ(GetDlgCtrlID(status_.progress), 521);
  EXPECT_FALSE(IsWindowVisible(status_.progress));
  // Places the bar within the parent; the sizes read below are valid only after this.
  LayoutStatusBar(status_, parent_);
  RECT client, bar;
  GetClientRect(parent_, &client);
  GetClientRect(status_.bar, &bar);
  EXPECT_GT(StatusBarHeight(status_), 10);

  ShowStatusTotals(status_, L"12 files", L"file size  4,096 (1,024) bytes");
  EXPECT_FALSE(Simple());
  EXPECT_EQ(Text(0), L"12 files");
  EXPECT_EQ(Text(1), L"file size  4,096 (1,024) bytes");
  int edges[4] = {};
  ASSERT_EQ(SendMessageW(status_.bar, SB_GETPARTS, 4, reinterpret_cast<LPARAM>(edges)), 4);
  EXPECT_EQ(edges[0], 150);
  // The last part is as wide as the bar is high, and the progress part before it takes 120 pixels.
  // A bar of 620 by 20 would have edges at 150, 480, 600 and the end.
  EXPECT_EQ(edges[2], bar.right - bar.bottom);
  EXPECT_EQ(edges[1], edges[2] - 120);

  SetStatusMode(status_, StatusMode::kMessage, std::wstring(100, L'x'));
  EXPECT_TRUE(Simple());
  if (!GetParam()) {
    // The 100 characters sent are cut to 80.
    EXPECT_EQ(Text(SB_SIMPLEID).size(), 80u);  // the common bar gives no simple text back
  }

  SetStatusMode(status_, StatusMode::kProgressShown, L"Adding to LISTBOX");
  EXPECT_FALSE(Simple());
  EXPECT_EQ(Text(0), L"Adding to LISTBOX");
  EXPECT_EQ(Text(1), L"");
  EXPECT_TRUE(IsWindowVisible(status_.progress));
  RECT part{}, progress{};
  SendMessageW(status_.bar, SB_GETRECT, 2, reinterpret_cast<LPARAM>(&part));
  GetWindowRect(status_.progress, &progress);
  // Converts from screen to bar coordinates, treating the rectangle as two points, to compare it
  // with the part, which it must fit with a 3-pixel inset.
  MapWindowPoints(nullptr, status_.bar, reinterpret_cast<POINT*>(&progress), 2);
  EXPECT_EQ(progress.left, part.left + 3);
  EXPECT_EQ(progress.top, part.top + 3);
  EXPECT_EQ(progress.bottom, part.bottom - 3);
  SetStatusMode(status_, StatusMode::kProgressPosition, L"", 40);
  EXPECT_EQ(SendMessageW(status_.progress, PBM_GETPOS, 0, 0), 40);
  ovtest::KeepClientPixels(status_.bar, GetParam() ? L"status_common_progress" : L"status_own_progress");
  SetStatusMode(status_, StatusMode::kProgressHidden);
  EXPECT_FALSE(IsWindowVisible(status_.progress));

  // Button help replaces the totals while the pointer rests on a button.
  ShowStatusHelp(status_, L"Open archives.");
  EXPECT_TRUE(Simple());
  ShowStatusHelp(status_, L"");
  EXPECT_FALSE(Simple());
  // Part 0 last held the progress text, so the totals must have been remembered and written again.
  EXPECT_EQ(Text(0), L"12 files");

  // A wider window moves the parts with it.
  MoveWindow(parent_, 0, 0, 800, 200, TRUE);
  // The parent does not pass its resizing on, so the layout is called by hand.
  LayoutStatusBar(status_, parent_);
  GetClientRect(status_.bar, &bar);
  SendMessageW(status_.bar, SB_GETPARTS, 4, reinterpret_cast<LPARAM>(edges));
  EXPECT_EQ(edges[2], bar.right - bar.bottom);
  GetClientRect(parent_, &client);
  EXPECT_EQ(bar.right, client.right);
}

// The generator turns the parameter into a readable test name: false gives "Own", true "Common".
INSTANTIATE_TEST_SUITE_P(Bars, StatusView, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Common" : "Own"; });

}  // namespace
}  // namespace orvel
