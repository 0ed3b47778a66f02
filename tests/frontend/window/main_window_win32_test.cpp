// The assembled main window in this process, with the program's own menus,
// accelerators and toolbar pictures: menu states with and without an archive
// listed through OVLZH32, commands, accelerators, header clicks, dropped
// files, and pictures of the window.
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <cstring>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frontend/drivers/driver_fixture.h"
#include "frontend/ops/run_operation.h"
#include "frontend/shell/interface_texts.h"
#include "frontend/shell/platform_info.h"
#include "frontend/shell/recent_lists.h"
#include "frontend/shell/settings.h"
#include "frontend/window/archive_commands.h"
#include "frontend/window/list_window.h"
#include "frontend/window/main_window.h"
#include "frontend/window/main_window_fixture.h"
#include "frontend/window/member_list.h"
#include "frontend/window/main_window_helpers.h"
#include "frontend/window/member_lzh_fixture.h"
#include "support/dialog_helpers.h"
#include "support/engine_dll.h"
#include "support/gui.h"

namespace {

using orvel::CommandAction;
using ovtest::DropBlock;
using ovtest::ListNames;

// Command ids as the program's menus carry them. The tests send them as the WM_COMMAND parameter
// and look menu items up by them, so they must match the menus in the program's resources.
constexpr int kExtract = 203, kSelectAll = 201, kClose = 102, kExit = 103, kViewStatusbar = 385;

// MF_BYCOMMAND also searches the submenus, so the bar's handle is enough. For an id that is in no
// menu GetMenuState returns -1, which has all bits set, so such an id reads as grayed and as
// checked too.
bool Grayed(HMENU menu, UINT id) { return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) != 0; }
bool Checked(HMENU menu, UINT id) { return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_CHECKED) != 0; }


LRESULT SelectedCount() { return SendMessageW(orvel::ListBox(), LB_GETSELCOUNT, 0, 0); }

// Runs each test against the real main window in the test process. SetUp prepares the state shared
// by the whole program (platform, listing routines, resources, drivers), and a test then calls
// Open to create the window, and OpenArchiveList or a drop to fill it. Commands are sent straight
// to the window, and the results are read back from its menu, child windows and settings. Because
// that state is global, TearDown must put it back, or the next test would start with this one's
// handlers and texts.
class MainWindowTest : public ovtest::DriverLayerTest {
 protected:
  void SetUp() override {
    DriverLayerTest::SetUp();
    orvel::platformInfo() = orvel::ClassifyPlatform({2, 6, 1}, true);
    orvel::RegisterListingRoutines();
    // Mapped as a data file: none of the program's code runs, but its menus, accelerators and
    // pictures can be loaded from the handle.
    resources_ = LoadLibraryExW(L"orvel.exe", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(resources_, nullptr);
    orvel::SetWindowResources(resources_);
    orvel::SetMainAccelerators(LoadAcceleratorsW(resources_, L"ACCKEY1"));
    ASSERT_NE(orvel::ProbeDrivers(orvel::kAllSlots), 0);
    // A window class can be registered only once per process under the same name and instance. The
    // static runs the registration in the first test and keeps the result for the later ones.
    static bool registered = orvel::RegisterMainWindowClass(GetModuleHandleW(nullptr), L"none");
    ASSERT_TRUE(registered);
  }
  // Creates and shows the window. The texts must be installed first, because the name of the menu
  // to load comes from them. A failed ASSERT leaves only this helper, and the calling test goes
  // on.
  void Open(bool japanese = false) {
    if (japanese) orvel::InstallJapaneseTexts();
    else orvel::InstallEnglishTexts();
    main_ = orvel::CreateMainWindow(GetModuleHandleW(nullptr), 20, 20, 640, 360);
    ASSERT_NE(main_, nullptr);
    menu_ = LoadMenuW(resources_, orvel::texts().mainMenu);
    ASSERT_NE(menu_, nullptr);
    // Once attached, the menu belongs to the window and is destroyed with it, which is why
    // TearDown does not destroy it. Attaching comes before the two calls that set the item states
    // and the recent archives.
    SetMenu(main_, menu_);
    orvel::RefreshMenuStates();
    orvel::RebuildRecentMenu();
    ShowWindow(main_, SW_SHOW);
    // Sends the pending WM_PAINT at once, without waiting for a message loop.
    UpdateWindow(main_);
  }
  // Undoes SetUp and Open in reverse: the window goes first, while its resources are still loaded,
  // and the module is freed only when nothing points at it any more. A test that failed before
  // Open has a null main_, which the window teardown accepts. The English texts come back for the
  // tests that installed the Japanese ones.
  void TearDown() override {
    ovtest::TearDownMainWindow(main_);
    orvel::InstallEnglishTexts();
    orvel::SetWindowResources(nullptr);
    orvel::SetMainAccelerators(nullptr);
    if (resources_) FreeLibrary(resources_);
    DriverLayerTest::TearDown();
  }
  // A hand-made archive of stored members with these names and sizes.
  std::wstring Archive(const std::vector<std::pair<std::string, uint32_t>>& members) {
    // Each member is its header followed by as many 'x' bytes as its size says, so an extracted
    // file can be checked by length and content.
    std::string bytes;
    for (const auto& [name, size] : members) bytes += ovtest::StoredLevel0Member(name, size, std::string(size, 'x'));
    // The closing zero byte stands where the next header size would be and ends the archive. The
    // name is fixed, so a second call in one test replaces the first archive.
    dir_.write(L"a.lzh", bytes + '\0');
    return dir_.file(L"a.lzh");
  }
  // The three orders differ on purpose of the sorting checks: stored b, c, a; by name a, b, c; by
  // size c (10), a (20), b (30).
  std::wstring ThreeMembers() { return Archive({{"b.txt", 30}, {"c.doc", 10}, {"a.bin", 20}}); }
  // Sent, not posted: the command has finished when this returns. A modal box opened by it
  // therefore runs inside this call, and whatever answers the box has to be set up before.
  void Command(int id) { SendMessageW(main_, WM_COMMAND, id, 0); }
  // Selects the lines of these member names only.
  void Select(const std::vector<std::wstring>& names) {
    HWND box = orvel::ListBox();
    // Index -1 addresses all lines, so the old selection is dropped first, and an empty list of
    // names just clears it.
    SendMessageW(box, LB_SETSEL, FALSE, -1);
    std::vector<std::wstring> lines = ListNames();
    // Names are compared in full and with case. A name that is not listed selects nothing and
    // raises no error.
    for (size_t i = 0; i < lines.size(); ++i)
      for (const std::wstring& n : names)
        if (lines[i] == n) SendMessageW(box, LB_SETSEL, TRUE, static_cast<LPARAM>(i));
  }
  // The operations plugged in, with settings that ask nothing but what a test answers.
  void PlugInOperations() {
    orvel::OrvelSettings& st = orvel::settings();
    // New archives are made below this folder, which lets a test recognise one by the start of its
    // path.
    wcscpy(st.workDir, work_.path().c_str());
    st.overWriteMode = 0;
    st.makeArcNameDir = 0;
    st.useOptDlg = 0;
    st.selArcDropMode = 0;
    orvel::InstallArchiveCommands();
  }
  // The tests use 500 for the toolbar, 510 for the list window and 520 for the status bar.
  HWND Child(int id) { return GetDlgItem(main_, id); }

  HMODULE resources_ = nullptr;
  HWND main_ = nullptr;
  HMENU menu_ = nullptr;
  // Holds the hand-made archives, the files to drop and the extraction targets. It is kept apart
  // from work_, the program's own work folder. Both are members, so they outlive TearDown and the
  // window.
  ovtest::TempDir dir_;
  ovtest::TempDir work_;
};

// Does nothing when run; that a handler is plugged in at all is what enables the menu item.
void StubRun(HWND, const orvel::CommandEntry&) {}

// Walks one table twice, before and after an archive is listed, and then shows that Extract needs
// both conditions: a listed archive and a handler for its action.
TEST_F(MainWindowTest, MenuStatesFollowTheArchiveAndTheWorkflowsThereAre) {
  Open();
  struct Case {
    int id;
    bool enabledWithout, enabledWith;
  };
  // Extract waits for its workflow: grayed until a handler is plugged in.
  const Case cases[] = {{kExtract, false, false}, {kSelectAll, false, true}, {kClose, false, true},
                        {kExit, true, true},      {kViewStatusbar, true, true}};
  for (const Case& c : cases) EXPECT_EQ(!Grayed(menu_, c.id), c.enabledWithout) << c.id;
  EXPECT_FALSE(IsWindowEnabled(Child(600)));
  EXPECT_TRUE(Checked(menu_, kViewStatusbar));

  ASSERT_TRUE(orvel::OpenArchiveList(ThreeMembers().c_str(), orvel::kOpenInteractive));
  for (const Case& c : cases) EXPECT_EQ(!Grayed(menu_, c.id), c.enabledWith) << c.id;
  EXPECT_TRUE(IsWindowEnabled(Child(600)));

  // Nothing else runs between this call and the check, so plugging in a handler has to refresh the
  // menu by itself.
  orvel::SetCommandHandler(CommandAction::kRun, StubRun);
  EXPECT_FALSE(Grayed(menu_, kExtract));
  // The handler is still plugged in here, so Extract turns gray only because the archive is gone.
  Command(kClose);
  EXPECT_TRUE(Grayed(menu_, kExtract));
  EXPECT_TRUE(Grayed(menu_, kSelectAll));
  EXPECT_EQ(ovtest::WindowText(main_), L"Orvel - No File");
  EXPECT_EQ(SendMessageW(orvel::ListBox(), LB_GETCOUNT, 0, 0), 0);
}

TEST_F(MainWindowTest, CtrlASelectsAllLinesThenClearsThem) {
  Open();
  ASSERT_TRUE(orvel::OpenArchiveList(ThreeMembers().c_str(), orvel::kOpenInteractive));
  BYTE keys[256], saved[256];
  ASSERT_TRUE(GetKeyboardState(saved));
  memcpy(keys, saved, sizeof keys);
  // The high bit marks a key as held down. The accelerator lookup reads this thread's key table,
  // so a posted 'A' alone would not count as Ctrl+A.
  keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  for (LRESULT expected : {3, 0}) {
    // Posted, because accelerators are translated when a message loop takes the key from the
    // queue; a sent message would skip that step. The first press selects all 3 lines, the second
    // finds them selected and leaves 0.
    PostMessageW(orvel::ListBox(), WM_KEYDOWN, 'A', 0x001E0001);
    orvel::PumpMessages();
    EXPECT_EQ(SelectedCount(), expected);
  }
  // Without this, Ctrl would stay down for later tests on the same thread.
  SetKeyboardState(saved);
}

TEST_F(MainWindowTest, StatusbarToggleHidesTheBarAndTheListReachesTheBottom) {
  Open();
  HWND list = Child(510);
  ASSERT_TRUE(IsWindowVisible(Child(520)));
  Command(kViewStatusbar);
  EXPECT_FALSE(IsWindowVisible(Child(520)));
  EXPECT_EQ(orvel::settings().viewStatusbar, 0);
  EXPECT_FALSE(Checked(menu_, kViewStatusbar));
  RECT client, placed;
  GetClientRect(main_, &client);
  GetWindowRect(list, &placed);
  // GetWindowRect gives screen coordinates. Mapping the rectangle as two points brings it into the
  // client area, where its bottom can be compared with the client height.
  MapWindowPoints(nullptr, main_, reinterpret_cast<POINT*>(&placed), 2);
  EXPECT_EQ(placed.bottom, client.bottom);
  Command(kViewStatusbar);
  EXPECT_TRUE(IsWindowVisible(Child(520)));
  EXPECT_EQ(orvel::settings().viewStatusbar, 1);
}

TEST_F(MainWindowTest, HeaderClicksAndSortCommandsResortTheList) {
  Open();
  ASSERT_TRUE(orvel::OpenArchiveList(ThreeMembers().c_str(), orvel::kOpenInteractive));
  HWND list = Child(510);
  // Builds the notification a header control sends to its parent when a column is clicked. The
  // header sits in the list window, so the message goes there and not to the main window.
  auto clickColumn = [&](int item) {
    NMHEADERW nm{};
    nm.hdr = {orvel::HeaderOf(list), 511, static_cast<UINT>(HDN_ITEMCLICKW)};
    nm.iItem = item;
    SendMessageW(list, WM_NOTIFY, 511, reinterpret_cast<LPARAM>(&nm));
  };
  clickColumn(1);  // size, ascending
  EXPECT_EQ(ListNames(), (std::vector<std::wstring>{L"c.doc", L"a.bin", L"b.txt"}));
  EXPECT_TRUE(Checked(menu_, 224));
  // A second click on the column that is already the sort key turns the direction round: 30, 20,
  // 10.
  clickColumn(1);  // descending
  EXPECT_EQ(ListNames(), (std::vector<std::wstring>{L"b.txt", L"a.bin", L"c.doc"}));
  EXPECT_TRUE(Checked(menu_, 226));
  // The direction is kept apart from the key, so it must be switched off here, or sorting by name
  // would run c, b, a.
  Command(226);  // reverse off again
  Command(221);  // by name
  EXPECT_EQ(ListNames(), (std::vector<std::wstring>{L"a.bin", L"b.txt", L"c.doc"}));
  EXPECT_TRUE(Checked(menu_, 221));
  EXPECT_FALSE(Checked(menu_, 224));
  Command(221);  // already the key: nothing changes
  EXPECT_TRUE(Checked(menu_, 221));
  // Unlike the menu command 221, which leaves a current key alone, the button works as a toggle:
  // the check moves from 221 to 225.
  Command(610);  // the pressed name button lets the key go
  EXPECT_TRUE(Checked(menu_, 225));
  EXPECT_FALSE(Checked(menu_, 221));
}

// Settings that count from the next run change only the setting and say so.
TEST_F(MainWindowTest, LanguageAndCommonControlsWaitForTheNextRun) {
  Open();
  orvel::settings().japanese = 0;
  int toolbar = orvel::settings().useToolbar;
  // Must exist before the commands, since each of them shows a message box that would otherwise
  // wait for a user.
  ovtest::MessageBoxCatcher boxes;
  Command(373);
  Command(380);
  EXPECT_EQ(orvel::settings().japanese, 1);
  EXPECT_TRUE(Checked(menu_, 373));
  EXPECT_FALSE(Checked(menu_, 372));
  EXPECT_EQ(orvel::settings().useToolbar, !toolbar);
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[0].caption, L"Set Language");
  EXPECT_EQ(boxes.boxes[0].text, L"This setting will be put to use\r\nafter you restart Orvel.");
  EXPECT_EQ(boxes.boxes[1].caption, L"Use Toolbar");
  // The window keeps its language and controls.
  wchar_t text[64] = L"";
  // The setting already says Japanese, yet the first menu still has its English title, and the
  // status bar below keeps its window class.
  GetMenuStringW(menu_, 0, text, 64, MF_BYPOSITION);
  EXPECT_EQ(std::wstring(text), L"&File");
  EXPECT_EQ(ovtest::WindowClass(Child(520)), L"OvStatusbarWind");
}

TEST_F(MainWindowTest, AChosenFontTakesOverTheListAndIsKept) {
  Open();
  ASSERT_TRUE(orvel::OpenArchiveList(ThreeMembers().c_str(), orvel::kOpenInteractive));
  HWND list = Child(510);
  int rowHeight = orvel::ListRowHeight(list);
  // Registered before the command, because the font dialog is modal and Command returns only when
  // it is closed.
  ovtest::AnswerNextDialog([](HWND dialog) {  // 20 points in the size box
    HWND size = GetDlgItem(dialog, 0x472);
    LRESULT item = SendMessageW(size, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"20"));
    SendMessageW(size, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
    // Setting the selection from code sends no CBN_SELCHANGE, so the dialog has to be told by hand
    // or it would keep the old size.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(0x472, CBN_SELCHANGE), reinterpret_cast<LPARAM>(size));
  });
  Command(309);
  EXPECT_GT(orvel::ListRowHeight(list), rowHeight);
  // A negative font height counts pixels of character height: 20 points at 96 dpi are 20 * 96 /
  // 72, about 27, hence a value below -20.
  EXPECT_LT(orvel::settings().fontHeight, -20);
  EXPECT_NE(orvel::settings().fontFaceName[0], L'\0');
  EXPECT_EQ(SendMessageW(orvel::ListBox(), LB_GETITEMHEIGHT, 0, 0), orvel::ListRowHeight(list));
}

TEST_F(MainWindowTest, DirectoryMembersShowWhileTheirToggleIsOn) {
  // A folder member: the file member's header with the directory attribute.
  std::string folder = ovtest::StoredLevel0Member("dir\\", 0, "");
  // Byte 19 of a level 0 header is the attribute byte, and 0x10 is the directory attribute.
  folder[19] = 0x10;
  unsigned sum = 0;
  // Byte 0 holds the header size and byte 1 the sum of the header bytes after it, modulo 256. The
  // changed attribute alters that sum, so it is computed again. The casts keep bytes above 127
  // from counting as negative.
  for (size_t i = 2; i < 2u + static_cast<unsigned char>(folder[0]); ++i) sum += static_cast<unsigned char>(folder[i]);
  folder[1] = static_cast<char>(sum);
  dir_.write(L"d.lzh", folder + ovtest::StoredLevel0Member("dir\\b.txt", 3, "bee") + '\0');
  Open();
  ASSERT_TRUE(orvel::OpenArchiveList(dir_.file(L"d.lzh").c_str(), orvel::kOpenInteractive));
  // Two members are stored, but the toggle starts off, so only the file is listed.
  EXPECT_EQ(ListNames().size(), 1u);
  Command(362);
  EXPECT_TRUE(Checked(menu_, 362));
  EXPECT_EQ(ListNames().size(), 2u);
}

TEST_F(MainWindowTest, TheTwoPlacesForNewArchivesExcludeEachOther) {
  Open();
  orvel::settings().viewArcDirMode = 0x02;  // "Use Members name" stays as it is
  orvel::settings().createToDesktop = 0;
  struct Step {
    int command;
    bool filesFolder, desktop;
  };
  // Choosing one place switches the other off, and choosing the active one again leaves neither:
  // the last step goes from 377 checked to both unchecked.
  for (const Step& step : {Step{377, true, false}, Step{387, false, true}, Step{377, true, false}, Step{377, false, false}}) {
    Command(step.command);
    EXPECT_EQ(Checked(menu_, 377), step.filesFolder) << step.command;
    EXPECT_EQ(Checked(menu_, 387), step.desktop) << step.command;
  }
  // Item 408 shows the 0x02 set at the start, so the steps above changed the mode without touching
  // that bit.
  EXPECT_TRUE(Checked(menu_, 408));
}

// The pointer over a toolbar button (or the strip) puts its help in the
// status bar; leaving brings the totals back.
TEST_F(MainWindowTest, HotButtonsShowTheirHelpInTheStatusBar) {
  Open();
  HWND status = Child(520);
  // Imitates the toolbar's notice to its parent. With HICF_ENTERING there is no old button and
  // with HICF_LEAVING no new one, so the id given as -1 has no meaning then.
  auto hot = [&](int oldId, int newId, DWORD flags) {
    NMTBHOTITEM nm{};
    nm.hdr = {Child(500), 500, static_cast<UINT>(TBN_HOTITEMCHANGE)};
    nm.idOld = oldId;
    nm.idNew = newId;
    nm.dwFlags = flags;
    SendMessageW(main_, WM_NOTIFY, 500, reinterpret_cast<LPARAM>(&nm));
  };
  auto simpleText = [&] {
    // In simple mode the status bar shows a single text instead of its parts, and SB_SIMPLEID asks
    // for that one. The message takes no buffer length, so the help text must fit in 128
    // characters.
    wchar_t text[128] = L"";
    SendMessageW(status, SB_GETTEXTW, SB_SIMPLEID, reinterpret_cast<LPARAM>(text));
    return std::wstring(text);
  };
  hot(-1, kExtract, HICF_MOUSE | HICF_ENTERING);
  EXPECT_TRUE(SendMessageW(status, SB_ISSIMPLE, 0, 0));
  EXPECT_EQ(simpleText(), L"Extract files.");
  hot(kExtract, 613, HICF_MOUSE);
  EXPECT_EQ(simpleText(), L"Select all");
  hot(613, -1, HICF_MOUSE | HICF_LEAVING);
  EXPECT_FALSE(SendMessageW(status, SB_ISSIMPLE, 0, 0));
}


TEST_F(MainWindowTest, ADroppedArchiveIsOpenedAndHeadsTheRecentList) {
  Open();
  std::wstring arc = ThreeMembers();
  SendMessageW(main_, WM_DROPFILES, reinterpret_cast<WPARAM>(DropBlock(arc)), 0);
  EXPECT_EQ(ListNames().size(), 3u);
  // Finding the prefix at position 0 means the title starts with it; the rest depends on the
  // temporary folder.
  EXPECT_EQ(ovtest::WindowText(main_).rfind(L"Orvel - a.lzh on ", 0), 0u) << ovtest::Utf8(ovtest::WindowText(main_));
  // The File menu now ends with a separator and the archive as item 111.
  wchar_t text[512] = L"";
  ASSERT_GT(GetMenuStringW(GetSubMenu(menu_, 0), 111, text, 512, MF_BYCOMMAND), 0);
  std::wstring lower = arc;
  // The menu shows the path in lower case, while the temporary folder may contain capitals, so the
  // expected text is folded the same way for A to Z.
  for (wchar_t& c : lower)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  EXPECT_EQ(std::wstring(text), L"&1 " + lower);
  Command(kClose);
  // Closing emptied the list, so the three lines can come only from the reopened archive.
  Command(111);  // the recent item opens it again
  EXPECT_EQ(ListNames().size(), 3u);
}

// Takes one archive through extraction, deletion and a drop. The steps build on each other: the
// line and box counts of each one include what the earlier ones left.
TEST_F(MainWindowTest, ExtractDeleteAndDropRunTheirWorkflowsOnTheListedArchive) {
  Open();
  PlugInOperations();
  ovtest::MessageBoxCatcher catcher;
  ASSERT_TRUE(orvel::OpenArchiveList(ThreeMembers().c_str(), orvel::kOpenInteractive));
  ASSERT_FALSE(Grayed(menu_, kExtract));

  // Extract into the default folder: the selected members only, then the report.
  orvel::OrvelSettings& st = orvel::settings();
  CreateDirectoryW(dir_.file(L"out").c_str(), nullptr);
  st.useDefaultDir = 1;
  wcscpy(st.defaultDir, dir_.file(L"out").c_str());
  Select({L"b.txt", L"a.bin"});
  Command(kExtract);
  EXPECT_EQ(dir_.read(L"out\\b.txt"), std::string(30, 'x'));
  EXPECT_EQ(dir_.read(L"out\\a.bin"), std::string(20, 'x'));
  EXPECT_FALSE(dir_.exists(L"out\\c.doc"));
  ASSERT_EQ(catcher.boxes.size(), 1u);
  EXPECT_EQ(catcher.boxes[0].caption, L"Extracting report");

  // Without the default folder the target dialog asks; the folder typed there is used.
  st.useDefaultDir = 0;
  CreateDirectoryW(dir_.file(L"picked").c_str(), nullptr);
  std::wstring picked = dir_.file(L"picked");
  // The callback captures nothing and gets the folder through this pointer, so the string must
  // live as long as boxes may be answered with it.
  catcher.context = &picked;
  catcher.pick = [](HWND box, const ovtest::MessageBoxCatcher::Box&, void* context) {
    if (!GetDlgItem(box, 501)) return 0;
    // The folder has to be in the edit field before IDOK is returned, because that answer closes
    // the dialog. A box without control 501 gets 0 and no button.
    SetDlgItemTextW(box, 501, static_cast<std::wstring*>(context)->c_str());
    return static_cast<int>(IDOK);
  };
  Select({L"a.bin"});
  Command(kExtract);
  EXPECT_EQ(dir_.read(L"picked\\a.bin"), std::string(20, 'x'));
  EXPECT_FALSE(dir_.exists(L"picked\\b.txt"));
  // One report from the first extraction, then the target dialog and the second report.
  ASSERT_EQ(catcher.boxes.size(), 3u);
  EXPECT_EQ(catcher.boxes[2].caption, L"Extracting report");

  // Delete with a selection: the member goes, the list shows one line fewer.
  // Questions are answered Yes, the reports closed.
  catcher.pick = [](HWND, const ovtest::MessageBoxCatcher::Box& seen, void*) {
    return static_cast<int>(seen.caption.find(L"report") != std::wstring::npos ? IDOK : IDYES);
  };
  Select({L"c.doc"});
  Command(205);
  std::vector<std::wstring> names = ListNames();
  EXPECT_EQ(names.size(), 2u);
  EXPECT_EQ(std::count(names.begin(), names.end(), L"c.doc"), 0);
  // Without a selection nothing is deleted.
  Select({});
  Command(205);
  EXPECT_EQ(ListNames().size(), 2u);

  // A plain file dropped on the listed archive: Yes to the question adds it.
  dir_.write(L"dropped.txt", "dropped file");
  // Marks where the boxes of the drop begin, so the first new one can be checked whatever the
  // deletions showed before.
  size_t before = catcher.boxes.size();
  SendMessageW(main_, WM_DROPFILES, reinterpret_cast<WPARAM>(DropBlock(dir_.file(L"dropped.txt"))), 0);
  ASSERT_GT(catcher.boxes.size(), before);
  EXPECT_EQ(catcher.boxes[before].text, orvel::texts().addDroppedFiles);
  names = ListNames();
  // Two lines were left after the deletion, and the dropped file makes three.
  EXPECT_EQ(names.size(), 3u);
  EXPECT_EQ(std::count(names.begin(), names.end(), L"dropped.txt"), 1);
  EXPECT_EQ(ovtest::WindowText(main_).rfind(L"Orvel - a.lzh on ", 0), 0u);
}

TEST_F(MainWindowTest, ANewArchiveTakesDroppedFilesAndIsOfferedForSavingWhenLeft) {
  Open();
  PlugInOperations();
  ovtest::MessageBoxCatcher catcher;
  // Lets the test change its reply to the saving question between two commands while the callback
  // stays the same.
  struct Answers {
    int save = IDCANCEL;
  } answers;
  catcher.context = &answers;
  catcher.pick = [](HWND, const ovtest::MessageBoxCatcher::Box& seen, void* context) {
    if (seen.caption == L"Saving confirmation") return static_cast<Answers*>(context)->save;
    return static_cast<int>(seen.caption.find(L"report") != std::wstring::npos ? IDOK : IDYES);
  };
  Command(121);  // "&LzhFile" under "Create with selecting &Type"
  ASSERT_TRUE(orvel::memberList().archiveOpen);
  // A copy, because the path is needed to look for the file after the archive has been closed.
  const std::wstring created = orvel::memberList().archivePath;
  EXPECT_EQ(created.rfind(work_.path(), 0), 0u) << ovtest::Utf8(created);
  EXPECT_TRUE(ListNames().empty());

  dir_.write(L"first.txt", "first");
  SendMessageW(main_, WM_DROPFILES, reinterpret_cast<WPARAM>(DropBlock(dir_.file(L"first.txt"))), 0);
  EXPECT_EQ(ListNames(), std::vector<std::wstring>{L"first.txt"});
  ASSERT_NE(GetFileAttributesW(created.c_str()), INVALID_FILE_ATTRIBUTES);

  // Leaving it asks first: Cancel keeps it shown, No discards it.
  Command(kClose);
  ASSERT_FALSE(catcher.boxes.empty());
  EXPECT_EQ(catcher.boxes.back().caption, L"Saving confirmation");
  EXPECT_EQ(ListNames().size(), 1u);
  answers.save = IDNO;
  // With No the list empties and the file in the work folder is deleted, whereas Cancel above left
  // the single line in place.
  Command(kClose);
  EXPECT_TRUE(ListNames().empty());
  EXPECT_EQ(GetFileAttributesW(created.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(ovtest::WindowText(main_), L"Orvel - No File");
}

TEST_F(MainWindowTest, WindowClassesAsRegistered) {
  const struct {
    const wchar_t* name;
    // Colour index 0 is a valid system colour, so "none" needs a negative value.
    int background;  // a system colour, -1 for none
    bool arrow;
  } classes[] = {
      {L"OrvelWind", -1, true},           {L"OvListMainWind", COLOR_WINDOW, false},
      {L"OvToolbarWind", COLOR_BTNFACE, true}, {L"OvSysHeaderWind", COLOR_BTNFACE, false},
      {L"OvStatusbarWind", COLOR_BTNFACE, true}, {L"OvProgressWind", COLOR_BTNFACE, true},
  };
  for (const auto& c : classes) {
    SCOPED_TRACE(ovtest::Utf8(c.name));
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    ASSERT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), c.name, &wc));
    EXPECT_EQ(wc.style & (CS_HREDRAW | CS_VREDRAW), static_cast<UINT>(CS_HREDRAW | CS_VREDRAW));
    // GetSysColorBrush returns the system's cached brush for a colour, so the handles themselves
    // can be compared.
    EXPECT_EQ(wc.hbrBackground, c.background < 0 ? nullptr : GetSysColorBrush(c.background));
    EXPECT_EQ(wc.hCursor != nullptr, c.arrow);
  }
  // The select-all strip is the system button under its own procedure.
  WNDCLASSEXW button{}, strip{};
  button.cbSize = strip.cbSize = sizeof button;
  // System classes are looked up with a null instance, the program's own with its module. The
  // strip differs from the system button in its procedure but keeps its cursor.
  ASSERT_TRUE(GetClassInfoExW(nullptr, L"BUTTON", &button));
  ASSERT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), L"OvButton", &strip));
  EXPECT_NE(strip.lpfnWndProc, button.lpfnWndProc);
  EXPECT_EQ(strip.hCursor, button.hCursor);
}

TEST_F(MainWindowTest, LibraryItemsProbeTheirSlotAgainAndKeepTheShownDriver) {
  Open();
  const orvel::DriverState& d = orvel::driverState();
  ASSERT_NE(d.currentDriver, nullptr);
  // Copied, since d refers to the live driver state, which the commands below probe anew.
  const int shown = d.currentSlot;
  for (UINT id : {330u, 388u, 391u, 394u, 407u}) EXPECT_FALSE(Grayed(menu_, id)) << id;
  const int utf8 = orvel::settings().useUnlhaUtf8;
  Command(407);
  EXPECT_EQ(orvel::settings().useUnlhaUtf8, !utf8);
  EXPECT_TRUE(Checked(menu_, 407) == !utf8);
  EXPECT_NE(d.currentDriver, nullptr);
  // Ignoring the library and taking it back again.
  Command(394);
  EXPECT_EQ(orvel::settings().ignoreOvlzh32, 1);
  EXPECT_TRUE(Checked(menu_, 394));
  // The second command must find the library again and bring back the same slot, not merely some
  // driver.
  Command(394);
  EXPECT_EQ(orvel::settings().ignoreOvlzh32, 0);
  EXPECT_FALSE(Checked(menu_, 394));
  EXPECT_NE(d.currentDriver, nullptr);
  EXPECT_EQ(d.currentSlot, shown);
}

// The confirmation before skipping shared files exists in the Japanese
// interface only; No leaves the setting off.
TEST_F(MainWindowTest, SkippingSharedFilesAsksFirstInJapaneseOnly) {
  Open();
  // Both passes use the one window opened in English; only the installed texts change. The setting
  // and the box catcher start afresh in each pass, so the counts begin at 0.
  for (bool japanese : {false, true}) {
    SCOPED_TRACE(japanese);
    if (japanese) orvel::InstallJapaneseTexts();
    orvel::settings().shareErrorFileSkip = 0;
    ovtest::MessageBoxCatcher boxes;
    boxes.pick = [](HWND, const ovtest::MessageBoxCatcher::Box&, void*) { return static_cast<int>(IDNO); };
    Command(345);
    // In English the command sets 1 straight away; in Japanese the answer No leaves 0.
    EXPECT_EQ(orvel::settings().shareErrorFileSkip, japanese ? 0 : 1);
    ASSERT_EQ(boxes.boxes.size(), japanese ? 1u : 0u);
    if (japanese) {
      EXPECT_EQ(boxes.boxes[0].text, orvel::texts().skipSharedWarning);
      EXPECT_EQ(boxes.boxes[0].caption, orvel::texts().warningCaption);
      boxes.pick = [](HWND, const ovtest::MessageBoxCatcher::Box&, void*) { return static_cast<int>(IDYES); };
      Command(345);
      EXPECT_EQ(orvel::settings().shareErrorFileSkip, 1);
    }
    Command(345);  // turning it off asks nothing
    EXPECT_EQ(orvel::settings().shareErrorFileSkip, 0);
    // The two Japanese boxes are the one answered No and the one answered Yes; switching off added
    // none.
    EXPECT_EQ(boxes.boxes.size(), japanese ? 2u : 0u);
  }
}

TEST_F(MainWindowTest, PicturesWithoutAndWithAnArchive) {
  Open();
  EXPECT_TRUE(ovtest::KeepWindowPicture(main_, L"orvel-main-no-archive"));
  ASSERT_TRUE(orvel::OpenArchiveList(
      Archive({{"readme.txt", 1200}, {"docs/guide.txt", 34000}, {"src/main.c", 5600}, {"setup.exe", 70000}}).c_str(),
      orvel::kOpenInteractive));
  // Paints the new lines before the picture is taken, as no message loop runs in between.
  UpdateWindow(main_);
  EXPECT_TRUE(ovtest::KeepWindowPicture(main_, L"orvel-main-archive"));
}

TEST_F(MainWindowTest, JapanesePicture) {
  // The Japanese texts go in before the window is created, so the menu is the Japanese one too,
  // unlike in a switch made while the window is open.
  Open(true);
  ASSERT_TRUE(orvel::OpenArchiveList(Archive({{"readme.txt", 1200}, {"docs/guide.txt", 300}}).c_str(),
                                     orvel::kOpenInteractive));
  UpdateWindow(main_);
  EXPECT_TRUE(ovtest::KeepWindowPicture(main_, L"orvel-main-japanese"));
}

}  // namespace
