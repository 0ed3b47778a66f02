// The program's own control classes, each created in a test window of this
// thread and driven by messages; pictures are drawn from the windows themselves.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "frontend/window/own_header.h"
#include "frontend/window/own_toolbar.h"
#include "frontend/window/progress_bar.h"
#include "frontend/window/select_all_strip.h"
#include "frontend/window/status_bar.h"
#include "frontend/window/toolbar.h"
#include "frontend/window/toolbar_buttons.h"
#include "frontend/window/toolbar_tips.h"
#include "support/gui.h"

namespace orvel {
namespace {

// Creates the status bar, progress bar, header, select-all strip and toolbars as children of a
// visible window, sends them messages, and checks their answers, their pixels and what they report
// to the parent. Reports pass through ParentProc, which files them as Seen records in g_seen for
// the test to read back. No message loop is needed, because SendMessageW to a window of the same
// thread returns once the message is handled. SetUp has to register the classes before a control
// is created, and the exact record counts depend on the list being emptied first. The tooltip test
// needs no window and calls its function directly.
struct Seen {
  UINT message;
  // For WM_NCLBUTTONDOWN this holds the hit-test code from wParam instead.
  UINT code;      // WM_NOTIFY code or WM_COMMAND id
  // Old and new item for a hot-item change, item index and width for a header report, notification
  // code and 0 for a command.
  int a, b;       // notification details
  // Filled for TBN_HOTITEMCHANGE and 0 in the other records.
  DWORD flags;
};
// Global because the window procedure has no pointer to the fixture. Controls and tests share one
// thread, so no lock is needed.
std::vector<Seen> g_seen;

// Records the messages the tests ask about and swallows them; the rest gets default handling.
LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lParam);
      // Notifications with other codes leave no record, so a test can assert an exact count even
      // if a control sends more kinds.
      if (hdr->code == TBN_HOTITEMCHANGE) {
        auto* hot = reinterpret_cast<NMTBHOTITEM*>(lParam);
        g_seen.push_back({message, hdr->code, hot->idOld, hot->idNew, hot->dwFlags});
      } else if (hdr->code == HDN_ITEMCLICKW || hdr->code == HDN_ENDTRACKW) {
        auto* nm = reinterpret_cast<NMHEADERW*>(lParam);
        // pitem may be null in a header notification; -1 then stands for "no width given", which
        // no real column width equals.
        g_seen.push_back({message, hdr->code, nm->iItem, nm->pitem ? nm->pitem->cxy : -1, 0});
      }
      // Zero also lets a hot-item change go ahead: the common toolbar takes a nonzero answer as a
      // refusal to highlight.
      return 0;
    }
    case WM_COMMAND:
      // The low word is the control or button id, the high word the notification code, such as
      // BN_CLICKED from a button.
      g_seen.push_back({message, LOWORD(wParam), HIWORD(wParam), 0, 0});
      return 0;
    case WM_NCLBUTTONDOWN:
      g_seen.push_back({message, static_cast<UINT>(wParam), 0, 0, 0});
      return 0;  // no sizing loop in a test
    case WM_DRAWITEM:
      // The strip is drawn by its parent, so without this call the strip test would have no
      // picture to check.
      if (wParam == kSelectAllStripId) DrawSelectAllStrip(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

class OwnControls : public ::testing::Test {
 protected:
  void SetUp() override {
    instance_ = GetModuleHandleW(nullptr);
    ASSERT_TRUE(RegisterOwnControlClasses(instance_));
    WNDCLASSW wc{};
    wc.lpfnWndProc = ParentProc;
    wc.hInstance = instance_;
    wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    wc.lpszClassName = L"OvOwnControlsTestParent";
    // The result is not checked: the class stays registered for the process, so from the second
    // test on this call fails and the first registration serves.
    RegisterClassW(&wc);
    parent_ = CreateWindowExW(0, wc.lpszClassName, L"own controls test", WS_OVERLAPPEDWINDOW, 0, 0, 640, 240,
                              nullptr, nullptr, instance_, nullptr);
    ASSERT_NE(parent_, nullptr);
    // The parent must be visible, since Windows keeps no update region for a hidden window and the
    // progress bar test reads one. It is shown without taking the activation from the user's
    // window.
    ShowWindow(parent_, SW_SHOWNOACTIVATE);
    // Drops records left by an earlier test or made while the parent was created.
    g_seen.clear();
  }
  // Runs even if an assertion in SetUp failed, hence the null checks. Destroying the parent
  // destroys its child controls, and this comes before the module that supplied their images is
  // released.
  void TearDown() override {
    if (parent_) DestroyWindow(parent_);
    if (resources_) FreeLibrary(resources_);
  }
  // For a child window the menu argument carries the control id; the cast through INT_PTR widens
  // it to pointer size first.
  HWND Child(const wchar_t* cls, int id, int x, int y, int w, int h, DWORD style = 0) {
    return CreateWindowExW(0, cls, L"", WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent_,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
  }
  // Loads the program as data on first use, so none of its code runs, and keeps the handle until
  // TearDown. The result is null if the file is not found.
  HINSTANCE ProgramResources() {
    if (!resources_) resources_ = LoadLibraryExW(L"orvel.exe", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    return resources_;
  }
  HINSTANCE instance_ = nullptr;
  HMODULE resources_ = nullptr;
  HWND parent_ = nullptr;
};


// Packs a point as mouse messages carry it, 16 bits for each coordinate. Client messages need
// client coordinates, WM_NCHITTEST needs screen coordinates.
LPARAM At(int x, int y) { return MAKELPARAM(x, y); }

TEST_F(OwnControls, StatusBarKeepsPartsTextsAndReportsItsGrip) {
  HWND bar = Child(kOwnStatusBarClass, kStatusBarId, 0, 200, 600, 22);
  ASSERT_NE(bar, nullptr);
  // Right edges of the parts, so part 1 spans 150 to 460. The -1 lets the last part run to the end
  // of the bar.
  int edges[4] = {150, 460, 580, -1};
  EXPECT_TRUE(SendMessageW(bar, SB_SETPARTS, 4, reinterpret_cast<LPARAM>(edges)));
  SendMessageW(bar, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(L"12 files"));
  SendMessageW(bar, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(L"file size  4,096 (1,024) bytes"));
  // The drawing type shares wParam with the part index: 3 in the low byte, SBT_NOBORDERS above it.
  // SB_GETTEXTW must hand it back in the high word, apart from the text length in the low word.
  SendMessageW(bar, SB_SETTEXTW, 3 | SBT_NOBORDERS, reinterpret_cast<LPARAM>(L""));
  wchar_t text[64] = L"";
  LRESULT got = SendMessageW(bar, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text));
  EXPECT_EQ(LOWORD(got), 8);
  EXPECT_STREQ(text, L"12 files");
  EXPECT_EQ(HIWORD(SendMessageW(bar, SB_GETTEXTW, 3, reinterpret_cast<LPARAM>(text))), SBT_NOBORDERS);
  RECT part{};
  ASSERT_TRUE(SendMessageW(bar, SB_GETRECT, 1, reinterpret_cast<LPARAM>(&part)));
  EXPECT_EQ(part.left, 150);
  EXPECT_EQ(part.right, 460);
  EXPECT_FALSE(SendMessageW(bar, SB_SETPARTS, 11, reinterpret_cast<LPARAM>(edges)));

  // A stock font is owned by the system, so it need not be deleted after the bar has used it.
  HFONT font = static_cast<HFONT>(GetStockObject(ANSI_VAR_FONT));
  SendMessageW(bar, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(bar, WM_GETFONT, 0, 0)), font);

  // The bottom-right corner sizes the main window.
  POINT corner{598, 20}, left{10, 10};
  ClientToScreen(bar, &corner);
  ClientToScreen(bar, &left);
  EXPECT_EQ(SendMessageW(bar, WM_NCHITTEST, 0, At(corner.x, corner.y)), HTBOTTOMRIGHT);
  EXPECT_EQ(SendMessageW(bar, WM_NCHITTEST, 0, At(left.x, left.y)), HTCLIENT);
  // The bar has to pass the press on to its parent, where ParentProc records it. DefWindowProcW
  // would start a modal sizing loop there and the test would hang.
  SendMessageW(bar, WM_NCLBUTTONDOWN, HTBOTTOMRIGHT, At(corner.x, corner.y));
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].message, static_cast<UINT>(WM_NCLBUTTONDOWN));
  EXPECT_EQ(g_seen[0].code, static_cast<UINT>(HTBOTTOMRIGHT));

  ovtest::WindowPixels normal = ovtest::KeepClientPixels(bar, L"own_statusbar");
  // A part frame is drawn in the shadow colour left of part 1's edge.
  EXPECT_EQ(normal.at(150 + 0, 1), GetSysColor(COLOR_BTNSHADOW));

  // Simple mode shows one text across the whole bar.
  SendMessageW(bar, SB_SETTEXTW, SB_SIMPLEID | SBT_NOBORDERS, reinterpret_cast<LPARAM>(L"Open archives."));
  SendMessageW(bar, SB_SIMPLE, TRUE, 0);
  ASSERT_TRUE(SendMessageW(bar, SB_GETRECT, 0, reinterpret_cast<LPARAM>(&part)));
  // Part 0 ended at 150 before; in simple mode its rectangle covers the full 600 pixels.
  EXPECT_EQ(part.right, 600);
  ovtest::WindowPixels simple = ovtest::KeepClientPixels(bar, L"own_statusbar_simple");
  // The same pixel had the shadow colour above, so the part frames must be gone.
  EXPECT_EQ(simple.at(150, 1), GetSysColor(COLOR_BTNFACE));
}

TEST_F(OwnControls, ProgressBarFillsItsShareAndRepaintsOnlyTheChange) {
  HWND bar = Child(kOwnProgressClass, kProgressBarId, 10, 10, 200, 15);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(SendMessageW(bar, PBM_SETPOS, 50, 0), 0);
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 50);
  // PBM_SETPOS answers with the previous position, here 50, while the new one is held to the
  // range: 500 becomes 100.
  EXPECT_EQ(SendMessageW(bar, PBM_SETPOS, 500, 0), 50);
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 100);
  SendMessageW(bar, PBM_SETPOS, 40, 0);
  ovtest::WindowPixels p = ovtest::KeepClientPixels(bar, L"own_progress_40");
  // 40 percent of 200 pixels is 80, so columns 0 to 79 are filled and column 80 is the first empty
  // one. Row 7 is the middle of the 15 rows.
  EXPECT_EQ(p.at(10, 7), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(p.at(79, 7), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(p.at(80, 7), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(p.at(190, 7), GetSysColor(COLOR_BTNFACE));

  // Empties the update region, so what GetUpdateRect reports next comes from the position change
  // alone. Going from 40 to 60 percent must dirty columns 80 up to 120 and leave the rest.
  ValidateRect(bar, nullptr);
  SendMessageW(bar, PBM_SETPOS, 60, 0);
  RECT dirty{};
  ASSERT_TRUE(GetUpdateRect(bar, &dirty, FALSE));
  EXPECT_EQ(dirty.left, 80);
  EXPECT_EQ(dirty.right, 120);
  ValidateRect(bar, nullptr);
  // Setting the position it already has must not cause a repaint.
  SendMessageW(bar, PBM_SETPOS, 60, 0);
  EXPECT_FALSE(GetUpdateRect(bar, &dirty, FALSE));
}

TEST_F(OwnControls, HeaderReportsClicksAndDividerDrags) {
  HWND header = Child(kOwnHeaderClass, kHeaderId, 0, 0, 600, 20);
  ASSERT_NE(header, nullptr);
  const wchar_t* titles[] = {L"Filename", L"Size", L"DateTime"};
  for (int i = 0; i < 3; ++i) {
    HDITEMW item{};
    item.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT;
    // Three columns of 100 pixels put the dividers at x = 100, 200 and 300; the mouse positions
    // below count on that.
    item.cxy = 100;
    item.pszText = const_cast<wchar_t*>(titles[i]);
    item.fmt = HDF_STRING | (i == 1 ? HDF_RIGHT : HDF_LEFT);
    EXPECT_EQ(SendMessageW(header, HDM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item)), i);
  }
  EXPECT_EQ(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), 3);

  // HDM_LAYOUT asks the header to place itself at the top of this area. It writes its own size to
  // pos and moves area.top down by its height, leaving the remainder for the list.
  RECT area{0, 0, 600, 300};
  WINDOWPOS pos{};
  HDLAYOUT layout{&area, &pos};
  ASSERT_TRUE(SendMessageW(header, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout)));
  EXPECT_GT(pos.cy, 8);
  EXPECT_EQ(area.top, pos.cy);
  EXPECT_EQ(pos.cx, 600);

  // A click on the middle of item 1.
  SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, At(150, 8));
  SendMessageW(header, WM_LBUTTONUP, 0, At(150, 8));
  // Pressed on item 2, released on item 0: no click.
  SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, At(250, 8));
  SendMessageW(header, WM_LBUTTONUP, 0, At(50, 8));
  // Dragging the divider after item 0 by 25 pixels.
  SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, At(100, 8));
  SendMessageW(header, WM_MOUSEMOVE, MK_LBUTTON, At(125, 8));
  SendMessageW(header, WM_LBUTTONUP, 0, At(125, 8));
  // Exactly two records: the plain click and the end of the drag. This also proves that the drag
  // did not count as a click on an item.
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0].code, static_cast<UINT>(HDN_ITEMCLICKW));
  EXPECT_EQ(g_seen[0].a, 1);
  EXPECT_EQ(g_seen[1].code, static_cast<UINT>(HDN_ENDTRACKW));
  EXPECT_EQ(g_seen[1].a, 0);
  // The reported width is the old 100 plus the 25 pixels dragged.
  EXPECT_EQ(g_seen[1].b, 125);
  HDITEMW item{};
  wchar_t text[4];
  item.mask = HDI_WIDTH | HDI_TEXT;
  item.pszText = text;
  item.cchTextMax = 4;
  ASSERT_TRUE(SendMessageW(header, HDM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  EXPECT_EQ(item.cxy, 125);
  EXPECT_STREQ(text, L"Fil");  // cut to the caller's buffer
  ovtest::KeepClientPixels(header, L"own_header");
}

TEST_F(OwnControls, SelectAllStripClicksAndReportsItsHotItem) {
  HWND strip = CreateSelectAllStrip(parent_, instance_, 0, 30, 14, 150);
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(ovtest::WindowClass(strip), L"OvButton");
  EXPECT_EQ(GetDlgCtrlID(strip), 600);
  SendMessageW(strip, WM_MOUSEMOVE, 0, At(5, 5));
  SendMessageW(strip, WM_MOUSEMOVE, 0, At(6, 6));  // still inside: no second report
  // Sent by hand, because the real pointer is not over the strip and the moves above were
  // simulated too.
  SendMessageW(strip, WM_MOUSELEAVE, 0, 0);
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0].code, static_cast<UINT>(TBN_HOTITEMCHANGE));
  // -1 means no item. The strip reports itself as item 613, which is not its control id 600 but
  // the id that the tooltip test maps to "Select all".
  EXPECT_EQ(g_seen[0].a, -1);
  EXPECT_EQ(g_seen[0].b, 613);
  EXPECT_EQ(g_seen[0].flags, static_cast<DWORD>(HICF_MOUSE | HICF_ENTERING));
  EXPECT_EQ(g_seen[1].a, 613);
  EXPECT_EQ(g_seen[1].b, -1);
  EXPECT_EQ(g_seen[1].flags, static_cast<DWORD>(HICF_MOUSE | HICF_LEAVING));

  g_seen.clear();
  SendMessageW(strip, BM_CLICK, 0, 0);
  bool clicked = false;
  // The click may bring other records as well, so this looks for the one command rather than a
  // fixed count.
  for (const Seen& s : g_seen) clicked |= s.message == WM_COMMAND && s.code == 600 && s.a == BN_CLICKED;
  EXPECT_TRUE(clicked);
  ovtest::WindowPixels p = ovtest::KeepClientPixels(strip, L"select_all_strip");
  EXPECT_EQ(p.at(7, 75), GetSysColor(COLOR_BTNFACE));
}

TEST_F(OwnControls, ToolbarDrawsTheProgramsImagesAndSendsCommands) {
  HINSTANCE resources = ProgramResources();
  ASSERT_NE(resources, nullptr);
  for (bool large : {false, true}) {
    SCOPED_TRACE(large);
    g_seen.clear();
    HWND bar = CreateOwnToolbar(parent_, instance_, {large, false, false, resources});
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(ovtest::WindowClass(bar), L"OvToolbarWind");
    EXPECT_EQ(GetDlgCtrlID(bar), 500);
    EXPECT_EQ(SendMessageW(bar, TB_BUTTONCOUNT, 0, 0), static_cast<LRESULT>(kToolbarButtonCount));
    RECT open{}, exit{};
    // TB_GETITEMRECT takes a position counted with the separators: 1 is Open, 6 is Extract and 11
    // is Exit. The enable and check messages below take command ids instead.
    ASSERT_TRUE(SendMessageW(bar, TB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&open)));
    ASSERT_TRUE(SendMessageW(bar, TB_GETITEMRECT, 11, reinterpret_cast<LPARAM>(&exit)));
    // Open follows a left margin of 5 and one button of 24 or 40 pixels, so it starts at 29 or 45.
    EXPECT_EQ(open.left, 5 + (large ? 40 : 24));
    EXPECT_EQ(open.bottom - open.top, large ? 36 : 22);

    // Extract is disabled, the name sort button checked.
    EXPECT_TRUE(SendMessageW(bar, TB_ENABLEBUTTON, 203, FALSE));
    EXPECT_TRUE(SendMessageW(bar, TB_CHECKBUTTON, 610, TRUE));
    // An id that no button has must be refused.
    EXPECT_FALSE(SendMessageW(bar, TB_ENABLEBUTTON, 9999, FALSE));
    EXPECT_FALSE(SendMessageW(bar, TB_ISBUTTONENABLED, 203, 0));
    EXPECT_TRUE(SendMessageW(bar, TB_ISBUTTONCHECKED, 610, 0));

    int midX = (open.left + open.right) / 2, midY = (open.top + open.bottom) / 2;
    // The move comes first so that Open becomes the hot item, which is counted below.
    SendMessageW(bar, WM_MOUSEMOVE, 0, At(midX, midY));
    SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, At(midX, midY));
    SendMessageW(bar, WM_LBUTTONUP, 0, At(midX, midY));
    // Pressed on Open, released on Exit: nothing.
    SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, At(midX, midY));
    SendMessageW(bar, WM_LBUTTONUP, 0, At((exit.left + exit.right) / 2, midY));
    // A disabled button sends nothing.
    RECT melt{};
    SendMessageW(bar, TB_GETITEMRECT, 6, reinterpret_cast<LPARAM>(&melt));
    SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, At(melt.left + 5, midY));
    SendMessageW(bar, WM_LBUTTONUP, 0, At(melt.left + 5, midY));

    std::vector<int> commands;
    int hotOpen = 0;
    for (const Seen& s : g_seen) {
      if (s.message == WM_COMMAND) commands.push_back(static_cast<int>(s.code));
      // Command ids fit in 16 bits and notification codes are huge unsigned values, so comparing
      // the code alone cannot mistake a command for a hot-item change.
      if (s.code == TBN_HOTITEMCHANGE && s.b == 101) ++hotOpen;
    }
    // Three presses were made, but just the first was released on the same enabled button, so one
    // command is expected.
    EXPECT_EQ(commands, std::vector<int>{101});
    EXPECT_GE(hotOpen, 1);

    SendMessageW(bar, WM_MOUSEMOVE, 0, At(midX, midY));
    ovtest::WindowPixels p = ovtest::KeepClientPixels(bar, large ? L"own_toolbar_large" : L"own_toolbar");
    // Images are drawn: the save button's blue disk shows in its cell.
    RECT save{};
    SendMessageW(bar, TB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&save));
    // Counts matching pixels in a whole cell and asks for a minimum, so the test does not depend
    // on exact image positions in either size.
    int blue = 0, gray = 0;
    for (int y = save.top; y < save.bottom; ++y)
      for (int x = save.left; x < save.right; ++x) blue += p.at(x, y) == RGB(32, 72, 192);
    for (int y = melt.top; y < melt.bottom; ++y)
      for (int x = melt.left; x < melt.right; ++x) gray += p.at(x, y) == GetSysColor(COLOR_BTNSHADOW);
    EXPECT_GT(blue, 40);
    EXPECT_GT(gray, 20);  // the disabled Extract image is grayed
    // The next pass creates its toolbar under the same parent with the same id.
    DestroyWindow(bar);
  }
}

// The buttons in order as a user sees them: command, image and the label
// under the image with large buttons; separators have no command.
TEST_F(OwnControls, ToolbarButtonsCommandsImagesAndLabels) {
  // Registers the system's toolbar and rebar classes, which must exist before CreateCommonToolbar
  // creates windows of them.
  INITCOMMONCONTROLSEX init{sizeof init, ICC_BAR_CLASSES | ICC_COOL_CLASSES};
  ASSERT_TRUE(InitCommonControlsEx(&init));
  const struct {
    int command;  // 0: a separator
    int image;  // a separator's width, 0 for the default
    const wchar_t* label;
  } expected[] = {{105, 0, L"new"},  {101, 1, L"open"}, {104, 2, L"save"},  {0, 0, nullptr},    {206, 3, L"view"},
                  {210, 4, L"edit"}, {203, 5, L"melt"}, {204, 6, L"add"},   {0, 0, nullptr},    {205, 7, L"del"},
                  {0, 0, nullptr},   {103, 8, L"exit"}, {0, 15, nullptr},   {610, 9, L"name"},  {611, 10, L"ext"},
                  {612, 11, L"time"}};
  // Large buttons are asked for because they carry the labels compared below.
  CommonToolbar bar = CreateCommonToolbar(parent_, instance_, {true, false, false, ProgramResources()}, 580);
  ASSERT_NE(bar.toolbar, nullptr);
  ASSERT_EQ(SendMessageW(bar.toolbar, TB_BUTTONCOUNT, 0, 0), static_cast<LRESULT>(std::size(expected)));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    TBBUTTON b{};
    ASSERT_TRUE(SendMessageW(bar.toolbar, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&b)));
    if (!expected[i].command) {
      EXPECT_TRUE(b.fsStyle & BTNS_SEP);
      // For a separator the toolbar keeps a width in iBitmap instead of an image index.
      EXPECT_EQ(b.iBitmap, expected[i].image);
      continue;
    }
    EXPECT_EQ(b.idCommand, expected[i].command);
    EXPECT_EQ(b.iBitmap, expected[i].image);
    wchar_t label[32] = L"";
    // This message takes the command id, not the position. The label starts empty, so a button
    // without text fails the comparison.
    SendMessageW(bar.toolbar, TB_GETBUTTONTEXTW, b.idCommand, reinterpret_cast<LPARAM>(label));
    EXPECT_STREQ(label, expected[i].label);
  }
  DestroyCommonToolbar(bar);
}

TEST_F(OwnControls, CommonToolbarByControlsVersion) {
  INITCOMMONCONTROLSEX init{sizeof init, ICC_BAR_CLASSES | ICC_COOL_CLASSES};
  ASSERT_TRUE(InitCommonControlsEx(&init));
  HINSTANCE resources = ProgramResources();
  struct Case {
    int version;
    bool rebar;
    bool imageLists;
  } cases[] = {{580, true, true}, {470, false, true}, {400, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    g_seen.clear();
    CommonToolbar bar = CreateCommonToolbar(parent_, instance_, {false, false, false, resources}, c.version);
    ASSERT_NE(bar.toolbar, nullptr);
    EXPECT_EQ(ovtest::WindowClass(bar.toolbar), L"ToolbarWindow32");
    EXPECT_EQ(GetDlgCtrlID(bar.toolbar), 500);
    EXPECT_TRUE(GetWindowLongW(bar.toolbar, GWL_STYLE) & TBSTYLE_TOOLTIPS);
    EXPECT_EQ(bar.rebar != nullptr, c.rebar);
    if (c.rebar) {
      EXPECT_EQ(ovtest::WindowClass(bar.rebar), L"ReBarWindow32");
      EXPECT_EQ(GetDlgCtrlID(bar.rebar), 502);
      EXPECT_EQ(GetParent(bar.toolbar), bar.rebar);
      EXPECT_EQ(SendMessageW(bar.rebar, RB_GETBANDCOUNT, 0, 0), 1);
    }
    EXPECT_EQ(SendMessageW(bar.toolbar, TB_BUTTONCOUNT, 0, 0), static_cast<LRESULT>(kToolbarButtonCount));
    if (c.imageLists) {
      // One image for each of the twelve commands; separators use none.
      EXPECT_EQ(ImageList_GetImageCount(bar.images), 12);
      EXPECT_EQ(ImageList_GetImageCount(bar.grayed), 12);
    }
    // A click on Open reaches the main window, also from inside the rebar.
    RECT open{};
    SendMessageW(bar.toolbar, TB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&open));
    LPARAM mid = MAKELPARAM((open.left + open.right) / 2, (open.top + open.bottom) / 2);
    SendMessageW(bar.toolbar, WM_LBUTTONDOWN, MK_LBUTTON, mid);
    SendMessageW(bar.toolbar, WM_LBUTTONUP, 0, mid);
    bool opened = false;
    for (const Seen& s : g_seen) opened |= s.message == WM_COMMAND && s.code == 101;
    EXPECT_TRUE(opened);
    SendMessageW(bar.toolbar, TB_ENABLEBUTTON, 203, FALSE);
    ovtest::KeepClientPixels(bar.toolbar, (L"common_toolbar_" + std::to_wstring(c.version)).c_str());
    DestroyCommonToolbar(bar);
    // The bar is passed by reference, and its handle must be cleared so that a later use cannot
    // reach a destroyed window.
    EXPECT_EQ(bar.toolbar, nullptr);
  }
}

TEST(ToolbarTips, WideAndNarrowRequestsGetTheButtonsText) {
  // The texts follow the toolbar's button order with "Select all" last, not the order of the ids:
  // 203 is the sixth command and gets index 5, "Extract files.".
  const wchar_t* wide[13] = {L"Create new archives.", L"Open archives.", L"Save archives.", L"View file.",
                             L"Edit file.", L"Extract files.", L"Add files.", L"Delete files.", L"Exit",
                             L"Sort by name", L"Sort by extend", L"Sort by time stamp", L"Select all"};
  const char* narrow[13] = {"Create new archives.", "Open archives.", "Save archives.", "View file.",
                            "Edit file.", "Extract files.", "Add files.", "Delete files.", "Exit",
                            "Sort by name", "Sort by extend", "Sort by time stamp", "Select all"};
  TooltipTexts texts{wide, narrow};
  struct Case {
    unsigned id;
    const wchar_t* text;
  } cases[] = {{105, L"Create new archives."}, {203, L"Extract files."}, {103, L"Exit"},
               {612, L"Sort by time stamp"}, {613, L"Select all"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    NMTTDISPINFOW w{};
    w.hdr.code = TTN_NEEDTEXTW;
    w.hdr.idFrom = c.id;
    ASSERT_TRUE(AnswerToolbarTooltip(reinterpret_cast<LPARAM>(&w), texts));
    EXPECT_STREQ(w.lpszText, c.text);
  }
  // A narrow request arrives in a different structure, so the code in the header decides which
  // text table and which layout are used.
  NMTTDISPINFOA a{};
  a.hdr.code = TTN_NEEDTEXTA;
  a.hdr.idFrom = 204;
  ASSERT_TRUE(AnswerToolbarTooltip(reinterpret_cast<LPARAM>(&a), texts));
  EXPECT_STREQ(a.lpszText, "Add files.");
  NMTTDISPINFOW other{};
  other.hdr.code = TTN_NEEDTEXTW;
  other.hdr.idFrom = 301;  // no button
  // False tells the caller that the request was not answered.
  EXPECT_FALSE(AnswerToolbarTooltip(reinterpret_cast<LPARAM>(&other), texts));
}

}  // namespace
}  // namespace orvel
