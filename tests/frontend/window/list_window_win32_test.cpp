// The list window painting a page of member lines: columns, colours by
// attribute, selection and the filter's blue path, checked in a picture
// drawn from the window itself.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/window/list_window.h"
#include "frontend/window/toolbar.h"
#include "support/gui.h"

namespace orvel {
namespace {

// Produces the fixed columns that the list window splits again, so the field widths must not
// change. Size takes 18 characters, date and time 19, ratio 6, method 18, sequence 7 and
// attributes 6, with a blank after each, which puts the name at column 80.
std::wstring MemberLine(const wchar_t* size, const wchar_t* attributes, const wchar_t* name, int sequence) {
  wchar_t line[600];
  swprintf(line, 600, L"%18.18ls %04u/%02u/%02u %02u:%02u:%02u %3u.%1u%% %-18.18ls %7u %-6.6ls %ls", size, 2024u, 5u,
           6u, 7u, 8u, 9u, 45u, 3u, L"-lh5-", static_cast<unsigned>(sequence), attributes, name);
  return line;
}

// The hooks report through globals like these, so a test has to reset the ones it reads; SetUp
// clears the clicks.
std::vector<int> g_clicks;
int g_selectionChanges = 0;
int g_programRequests = 0;
void RecordClick(int column) { g_clicks.push_back(column); }



// Runs a real list window inside a plain parent. The parameter selects the header: true for the
// common control, false for the program's own. A failed ASSERT in SetUp skips the test body but
// not TearDown, which is why the handles start as null and are tested before release.
class ListWindow : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    instance_ = GetModuleHandleW(nullptr);
    InitCommonControls();
    // Both classes must exist before CreateListWindow makes windows of them.
    ASSERT_TRUE(RegisterOwnControlClasses(instance_));
    ASSERT_TRUE(RegisterListWindowClass(instance_));
    parent_ = CreateWindowExW(0, L"STATIC", L"list window test", WS_OVERLAPPEDWINDOW, 0, 0, 760, 260, nullptr,
                              nullptr, instance_, nullptr);
    ASSERT_NE(parent_, nullptr);
    ShowWindow(parent_, SW_SHOWNOACTIVATE);
    // Loaded as data, so no code of the program runs; the module just supplies the arrow bitmaps.
    resources_ = LoadLibraryExW(L"orvel.exe", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(resources_, nullptr);
    arrows_ = LoadSortArrows(resources_);
    ASSERT_NE(arrows_, nullptr);
    ListWindowOptions options;
    options.commonHeader = GetParam();
    options.sortArrows = arrows_;
    list_ = CreateListWindow(parent_, instance_, {14, 0, 740, 220}, options);
    ASSERT_NE(list_, nullptr);
    g_clicks.clear();
    SetListWindowHooks({RecordClick, nullptr});
  }
  void TearDown() override {
    // The hooks go first, so that messages sent during destruction cannot reach functions of a
    // finished test.
    SetListWindowHooks({});
    // Destroying the parent also destroys the list, which was given the arrows. The image list and
    // the module it was loaded from are therefore freed afterwards.
    if (parent_) DestroyWindow(parent_);
    if (arrows_) ImageList_Destroy(arrows_);
    if (resources_) FreeLibrary(resources_);
  }
  HMODULE resources_ = nullptr;
  HIMAGELIST arrows_ = nullptr;
  HINSTANCE instance_ = nullptr;
  HWND parent_ = nullptr;
  HWND list_ = nullptr;
};

TEST_P(ListWindow, PaintsColumnsColoursAndTheFilteredPath) {
  HWND header = HeaderOf(list_);
  EXPECT_EQ(ovtest::WindowClass(header), GetParam() ? L"SysHeader32" : L"OvSysHeaderWind");
  EXPECT_EQ(GetDlgCtrlID(header), 511);
  EXPECT_EQ(GetDlgCtrlID(ListBoxOf(list_)), 512);
  EXPECT_EQ(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), 6);

  std::vector<std::wstring> lines = {
      MemberLine(L"1,234", L"---w-", L"dir\\sub\\file.txt", 1),
      MemberLine(L"12", L"-shw-", L"boot.sys", 2),
      MemberLine(L"99,999", L"--hw-", L"dir\\hidden.dat", 3),
      MemberLine(L"5", L"---r-", L"readme.txt", 4),
  };
  ShowListLines(list_, lines);
  SetListFilterActive(list_, true);
  HWND box = ListBoxOf(list_);
  EXPECT_EQ(SendMessageW(box, LB_GETCOUNT, 0, 0), 4);
  SendMessageW(box, LB_SETSEL, TRUE, 2);
  SetFocus(box);
  ASSERT_EQ(GetFocus(), box);

  int row = ListRowHeight(list_);
  ColumnWidths w = ListColumnWidths(list_);
  int pathLeft = w[0] + w[1] + w[2] + w[3] + w[4];
  RECT clientRc;
  GetClientRect(box, &clientRc);
  ovtest::WindowPixels p = ovtest::KeepClientPixels(box, GetParam() ? L"list_window_common_header" : L"list_window_own_header");
  auto rowRect = [&](int i, int left, int right) { return RECT{left, i * row, right, (i + 1) * row}; };
  const COLORREF blue = 0xFF0000;
  // The filter paints the folder part blue; a line without a folder has no blue.
  EXPECT_GT(p.Count(rowRect(0, pathLeft, clientRc.right), blue), 5);
  EXPECT_EQ(p.Count(rowRect(1, pathLeft, clientRc.right), blue), 0);
  // The system file's name shows in the system colour, the read-only one in green.
  EXPECT_GT(p.Count(rowRect(1, 0, w[0]), 0x800080), 5);
  EXPECT_GT(p.Count(rowRect(3, 0, w[0]), 0x008000), 5);
  // The selected hidden line keeps its attribute colour as background.
  EXPECT_EQ(p.at(pathLeft - 3, 2 * row + row / 2), static_cast<COLORREF>(0x800000));
  EXPECT_EQ(p.at(pathLeft - 3, 0 * row + row / 2), GetSysColor(COLOR_WINDOW));

  // Without the focus the selection is a hollow frame.
  SetFocus(parent_);
  ovtest::WindowPixels hollow = ovtest::KeepClientPixels(box, GetParam() ? L"list_window_common_unfocused" : L"list_window_own_unfocused");
  EXPECT_EQ(hollow.at(pathLeft - 3, 2 * row + row / 2), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(hollow.at(pathLeft - 3, 2 * row), GetSysColor(COLOR_HIGHLIGHT));
}

TEST_P(ListWindow, HeaderClicksAndDividerDragsReachTheList) {
  HWND header = HeaderOf(list_);
  // The own header is driven by its mouse messages; the common one by the notification it sends.
  NMHEADERW nm{};
  // Sent straight to the list as if from the header, so the same steps serve both header kinds.
  nm.hdr = {header, 511, HDN_ITEMCLICKW};
  nm.iItem = 2;
  SendMessageW(list_, WM_NOTIFY, 511, reinterpret_cast<LPARAM>(&nm));
  HDITEMW item{};
  item.mask = HDI_WIDTH;
  item.cxy = 77;
  nm.hdr.code = HDN_ENDTRACKW;
  nm.iItem = 4;
  nm.pitem = &item;
  SendMessageW(list_, WM_NOTIFY, 511, reinterpret_cast<LPARAM>(&nm));
  // Item 2 arrives at the click hook as 3, not as the zero-based index.
  EXPECT_EQ(g_clicks, std::vector<int>{3});
  EXPECT_EQ(ListColumnWidths(list_)[4], 77);
  // A resize recomputes the name column but keeps the dragged width.
  int before = ListColumnWidths(list_)[0];
  // The list shrinks from 740 to 200 pixels, and the name column has to give up width.
  MoveWindow(list_, 14, 0, 200, 220, TRUE);
  EXPECT_LT(ListColumnWidths(list_)[0], before);
  EXPECT_EQ(ListColumnWidths(list_)[4], 77);
}

TEST_P(ListWindow, CommonHeaderShowsTheSortState) {
  ShowSortMarks(list_, 1, true);  // name, reverse
  HWND header = HeaderOf(list_);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    HDITEMW item{};
    item.mask = HDI_LPARAM | HDI_FORMAT | HDI_IMAGE;
    ASSERT_TRUE(SendMessageW(header, HDM_GETITEMW, i, reinterpret_cast<LPARAM>(&item)));
    if (!GetParam()) {
      EXPECT_EQ(item.lParam, 0);  // the own header shows no sort marks
      continue;
    }
    EXPECT_EQ(item.lParam, i == 0 ? 5 : 4);
    EXPECT_EQ((item.fmt & HDF_IMAGE) != 0, i == 0);
    if (i == 0) {
      EXPECT_EQ(item.iImage, 3);
    }
  }
  ShowSortMarks(list_, 4, false);  // size
  HDITEMW size{};
  size.mask = HDI_LPARAM | HDI_FORMAT | HDI_IMAGE;
  SendMessageW(header, HDM_GETITEMW, 1, reinterpret_cast<LPARAM>(&size));
  if (GetParam()) {
    EXPECT_EQ(size.lParam, 1);
    EXPECT_EQ(size.iImage, 0);
    HDITEMW name{};
    name.mask = HDI_FORMAT;
    SendMessageW(header, HDM_GETITEMW, 0, reinterpret_cast<LPARAM>(&name));
    EXPECT_EQ(name.fmt & HDF_IMAGE, 0);
  }
  HDITEMW wide{};
  wide.mask = HDI_WIDTH;
  wide.cxy = 120;  // room for the title and its arrow in the picture
  SendMessageW(header, HDM_SETITEMW, 1, reinterpret_cast<LPARAM>(&wide));
  ovtest::KeepClientPixels(header, GetParam() ? L"list_header_common_sorted" : L"list_header_own");
}


TEST_P(ListWindow, MultiSelectKeysMoveTheCaretAndSpaceSelects) {
  std::vector<std::wstring> lines;
  for (int i = 0; i < 6; ++i) lines.push_back(MemberLine(L"1", L"---w-", (L"f" + std::to_wstring(i)).c_str(), i + 1));
  ShowListLines(list_, lines);
  HWND box = ListBoxOf(list_);
  SetFocus(box);
  g_selectionChanges = g_programRequests = 0;
  // The members are filled by position: the selection hook is second and the program request
  // sixth, with unused hooks left null.
  SetListWindowHooks({RecordClick, [] { ++g_selectionChanges; }, nullptr, nullptr, nullptr, [] { ++g_programRequests; }});
  SetListBehaviour(list_, {true, true, true, true});
  auto caret = [&] { return SendMessageW(box, LB_GETCARETINDEX, 0, 0); };
  auto selected = [&] { return SendMessageW(box, LB_GETSELCOUNT, 0, 0); };

  SendMessageW(box, WM_KEYDOWN, VK_DOWN, 0);
  SendMessageW(box, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(caret(), 2);
  EXPECT_EQ(selected(), 0);
  SendMessageW(box, WM_CHAR, L' ', 0);
  EXPECT_GT(SendMessageW(box, LB_GETSEL, 2, 0), 0);
  EXPECT_EQ(caret(), 3);  // "MoveSel" moves on
  EXPECT_EQ(g_selectionChanges, 1);
  SendMessageW(box, WM_KEYDOWN, VK_END, 0);
  EXPECT_EQ(caret(), 5);
  // The caret is already on the last of six lines, so it stays at 5.
  SendMessageW(box, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(caret(), 5);
  SendMessageW(box, WM_KEYDOWN, VK_HOME, 0);
  EXPECT_EQ(caret(), 0);
  EXPECT_EQ(selected(), 1);

  // The right button toggles the line under the pointer.
  int row = ListRowHeight(list_);
  SendMessageW(box, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, 4 * row + 2));
  SendMessageW(box, WM_RBUTTONUP, 0, MAKELPARAM(20, 4 * row + 2));
  EXPECT_GT(SendMessageW(box, LB_GETSEL, 4, 0), 0);
  EXPECT_EQ(caret(), 4);
  SendMessageW(box, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, 40 * row));  // below the last line
  EXPECT_EQ(selected(), 2);
  // With "RightButtonClick" off it asks for the program choice instead.
  SetListBehaviour(list_, {true, true, false, true});
  SendMessageW(box, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, 1 * row + 2));
  EXPECT_EQ(g_programRequests, 1);
  EXPECT_EQ(selected(), 2);

  // With "MultiSelectMode" off the list box moves the selection itself.
  SetListBehaviour(list_, {false, false, true, true});
  // The caret moves from 4 to 5, and the list box replaces both selected lines with the new one.
  SendMessageW(box, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(caret(), 5);
  EXPECT_EQ(selected(), 1);
}

TEST_P(ListWindow, SelectAllTwiceSelectsThenClears) {
  std::vector<std::wstring> lines;
  for (int i = 0; i < 4; ++i) lines.push_back(MemberLine(L"1", L"---w-", (L"f" + std::to_wstring(i)).c_str(), i + 1));
  ShowListLines(list_, lines);
  HWND box = ListBoxOf(list_);
  g_selectionChanges = 0;
  SetListWindowHooks({nullptr, [] { ++g_selectionChanges; }});
  // Starting from a partial selection shows that the first toggle completes it instead of clearing
  // it.
  SendMessageW(box, LB_SETSEL, TRUE, 1);
  ToggleSelectAll(list_);
  EXPECT_EQ(SendMessageW(box, LB_GETSELCOUNT, 0, 0), 4);
  ToggleSelectAll(list_);
  EXPECT_EQ(SendMessageW(box, LB_GETSELCOUNT, 0, 0), 0);
  // One report for each toggle; the LB_SETSEL sent by the test itself adds none.
  EXPECT_EQ(g_selectionChanges, 2);
  EXPECT_EQ(GetFocus(), box);
}

int g_drags = 0;
size_t g_dragBytes = 0;

TEST_P(ListWindow, PressingASelectedLineDragsOnlyAfterNinePixels) {
  std::vector<std::wstring> lines = {MemberLine(L"1", L"---w-", L"dir\\a.txt", 1),
                                     MemberLine(L"0", L"---w-", L"dir\\sub\\", 2),
                                     MemberLine(L"2", L"---w-", L"b.txt", 3)};
  ShowListLines(list_, lines);
  HWND box = ListBoxOf(list_);
  g_drags = 0;
  ListWindowHooks hooks;
  hooks.workDirectory = [] { return std::wstring(L"C:\\Temp\\ORVL001_\\"); };
  hooks.dragOut = [](const std::vector<uint8_t>& block) {
    ++g_drags;
    g_dragBytes = block.size();
  };
  SetListWindowHooks(hooks);
  int row = ListRowHeight(list_);
  LPARAM onFirst = MAKELPARAM(30, row / 2);
  SendMessageW(box, LB_SETSEL, TRUE, 0);
  SendMessageW(box, LB_SETSEL, TRUE, 2);

  // Pressed and released without moving: a click, the selection stays.
  PostMessageW(box, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(34, row / 2 + 8));
  PostMessageW(box, WM_LBUTTONUP, 0, MAKELPARAM(34, row / 2 + 8));
  SendMessageW(box, WM_LBUTTONDOWN, MK_LBUTTON, onFirst);
  EXPECT_EQ(g_drags, 0);
  EXPECT_EQ(SendMessageW(box, LB_GETSELCOUNT, 0, 0), 2);

  // Moving 9 pixels starts the drag of the two files.
  PostMessageW(box, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(39, row / 2));
  SendMessageW(box, WM_LBUTTONDOWN, MK_LBUTTON, onFirst);
  EXPECT_EQ(g_drags, 1);
  // Both paths lose their folder and gain a terminator, and one more null closes the list. At two
  // bytes a character plus the 20-byte header, this is the layout of BuildDropFiles.
  size_t names = std::wstring(L"C:\\Temp\\ORVL001_\\a.txt").size() + 1 +
                 std::wstring(L"C:\\Temp\\ORVL001_\\b.txt").size() + 1 + 1;
  EXPECT_EQ(g_dragBytes, 20 + names * 2);

  // Only a directory selected: nothing to drag.
  SendMessageW(box, LB_SETSEL, FALSE, -1);
  SendMessageW(box, LB_SETSEL, TRUE, 1);
  // The pointer moves 30 pixels, far enough for a drag, but the directory line yields no path and
  // the count stays at 1.
  PostMessageW(box, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(60, row + row / 2));
  PostMessageW(box, WM_LBUTTONUP, 0, MAKELPARAM(60, row + row / 2));
  SendMessageW(box, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, row + row / 2));
  EXPECT_EQ(g_drags, 1);
  // Handles messages the press handler left in the queue before the window is destroyed.
  MSG msg;
  while (PeekMessageW(&msg, box, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

int g_extractions = 0;

TEST_P(ListWindow, OwnDragLoopCancelsOnEscapeAndIgnoresOwnWindows) {
  ShowListLines(list_, {MemberLine(L"1", L"---w-", L"a.txt", 1)});
  HWND box = ListBoxOf(list_);
  g_extractions = 0;
  ListWindowHooks hooks;
  hooks.workDirectory = [] { return std::wstring(L"C:\\Temp\\W\\"); };
  // Counts the call and reports success in one expression; both extraction hooks share the
  // counter, so either one would be noticed.
  hooks.extractToWorkDirectory = [] { return ++g_extractions > 0; };
  hooks.extractToFolder = [](const std::wstring&) { return ++g_extractions > 0; };
  SetListWindowHooks(hooks);
  ListBehaviour behaviour;
  // Selects the program's own drag loop in place of OLE; the other settings keep their defaults.
  behaviour.oleDrag = false;
  SetListBehaviour(list_, behaviour);
  SendMessageW(box, LB_SETSEL, TRUE, 0);
  int row = ListRowHeight(list_);

  // Escape during the drag: nothing extracted.
  PostMessageW(box, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(60, row / 2));
  PostMessageW(box, WM_KEYDOWN, VK_ESCAPE, 0);
  SendMessageW(box, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, row / 2));
  EXPECT_EQ(g_extractions, 0);
  // A cancelled loop must give the mouse capture back, or the box would go on receiving mouse
  // input meant for other windows.
  EXPECT_NE(GetCapture(), box);

  // Released over this program's own list: nothing either.
  POINT over{100, 3 * row};
  ClientToScreen(box, &over);
  DWORD pid = 0;
  GetWindowThreadProcessId(WindowFromPoint(over), &pid);
  // Another program's window may cover this point on the screen. The check makes sense just when
  // the window found there belongs to this process.
  if (pid == GetCurrentProcessId()) {
    PostMessageW(box, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, 3 * row));
    PostMessageW(box, WM_LBUTTONUP, 0, MAKELPARAM(100, 3 * row));
    SendMessageW(box, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, row / 2));
    EXPECT_EQ(g_extractions, 0);
  }
  MSG msg;
  while (PeekMessageW(&msg, box, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

// Runs each ListWindow test twice and names the runs after the header in use.
INSTANTIATE_TEST_SUITE_P(Headers, ListWindow, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "CommonHeader" : "OwnHeader"; });

}  // namespace
}  // namespace orvel
