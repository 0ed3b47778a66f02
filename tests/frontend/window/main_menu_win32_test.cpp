// The program's menus, accelerators and pictures as built into orvel.exe,
// checked against the command table, and the menu states carried to a menu.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "frontend/window/command_table.h"
#include "frontend/window/menu_update.h"
#include "frontend/window/recent_menu_win32.h"

namespace orvel {
namespace {

// Gives each test the resources of orvel.exe and cleans up after it. Menus loaded through Menu()
// are remembered here and destroyed in TearDown, so a test must not destroy them itself or hand
// them to a window that would.
class ProgramResources : public ::testing::Test {
 protected:
  void SetUp() override {
    // Mapped as a data file, the program's resources can be read without running any of its code.
    // The path is relative, so the loader has to find orvel.exe through its search order.
    module_ = LoadLibraryExW(L"orvel.exe", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override {
    // A menu that belongs to no window has to be destroyed by whoever loaded it. DestroyMenu takes
    // the submenus along, so the top handles are enough.
    for (HMENU m : menus_) DestroyMenu(m);
    if (module_) FreeLibrary(module_);
  }
  // Returns null when the name is not found and remembers nothing then; callers check the handle
  // where they depend on it.
  HMENU Menu(const wchar_t* name) {
    HMENU m = LoadMenuW(module_, name);
    if (m) menus_.push_back(m);
    return m;
  }
  HMODULE module_ = nullptr;
  std::vector<HMENU> menus_;
};

// Every command item of a menu (any depth): id to text.
void CollectItems(HMENU menu, std::multimap<UINT, std::wstring>* items) {
  // GetMenuItemCount gives -1 for a null menu, so the loop does not run and the map stays empty.
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    wchar_t text[256] = L"";
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_ID | MIIM_SUBMENU | MIIM_FTYPE | MIIM_STRING;
    info.dwTypeData = text;
    // GetMenuItemInfoW overwrites cch with the length of the text it found. The struct is built
    // anew for each item, so the full buffer size is offered every time.
    info.cch = 256;
    // ASSERT_TRUE returns from this call alone, not from the test or an outer recursion. It also
    // needs a void function, which is why the items come back through a pointer.
    ASSERT_TRUE(GetMenuItemInfoW(menu, i, TRUE, &info));
    // An item that opens a submenu is not collected itself; the recursion collects what lies below
    // it. Separators are dropped, and the multimap keeps an id that occurs twice, which lets the
    // caller count it.
    if (info.hSubMenu) CollectItems(info.hSubMenu, items);
    else if (!(info.fType & MFT_SEPARATOR)) items->emplace(info.wID, text);
  }
}

// Commands the table knows but the loaded menus do not hold. 207, 378, 610 and 611 are still
// reachable by key, as the accelerator test shows; the recent range is filled in at run time.
bool HasNoMenuItem(unsigned id) {
  return (id >= kRecentFirst && id <= kRecentLast) || id == 207 || id == 378 || id >= 600;
}

TEST_F(ProgramResources, BothMenusHoldEveryCommandOnce) {
  for (const wchar_t* name : {L"MainMenu_E", L"MainMenu_J"}) {
    // Narrows the name one character at a time, which is enough because both menu names are plain
    // ASCII.
    SCOPED_TRACE(std::string(name, name + wcslen(name)));
    HMENU menu = Menu(name);
    ASSERT_NE(menu, nullptr);
    std::multimap<UINT, std::wstring> items;
    CollectItems(menu, &items);
    for (size_t i = 0; i < kCommandTableSize; ++i) {
      unsigned id = kCommandTable[i].id;
      // Counting catches both a missing item (0) and a doubled one (2), where a plain lookup would
      // catch only the first.
      EXPECT_EQ(items.count(id), HasNoMenuItem(id) ? 0u : 1u) << id;
    }
    // The other direction: an item whose id the table lacks would pass the loop above unnoticed.
    for (const auto& [id, text] : items) EXPECT_NE(FindCommand(id), nullptr) << id;
    // The recent archives follow the File menu's first seven items.
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(menu, 0)), 7);
  }
}

TEST_F(ProgramResources, EnglishMenuTexts) {
  const std::map<UINT, std::wstring> expected = {
      {101, L"&Open archives...\tCtrl+O"}, {102, L"&Close archives"}, {103, L"e&Xit\tCtrl+X"},
      {104, L"&Save archives...\tCtrl+S"}, {105, L"Create &Archives"}, {121, L"&LzhFile"}, {127, L"&IshFile"},
      {201, L"Select &All\tCtrl+A"}, {202, L"&List\tCtrl+L"}, {203, L"e&Xtract...\tCtrl+E"},
      {204, L"&Compress...\tIns"}, {205, L"&Delete\tDel"}, {206, L"&View\tCtrl+V"},
      {208, L"Make &SFX\tCtrl+I"}, {209, L"re&Name\tCtrl+N"}, {210, L"&Edit\tCtrl+U"}, {211, L"conve&Rt"},
      {212, L"&Test archives\tCtrl+T"}, {221, L"Sort by &Name"}, {222, L"Sort by &Extend"},
      {223, L"Sort by &Time stamp"}, {224, L"Sort by &Size"}, {225, L"&Don't sort"}, {226, L"&Reverse sort"},
      {227, L"Ignore &Path"}, {231, L"&Wall paper\tCtrl+B"}, {301, L"Set &Option...\tCtrl+C"},
      {302, L"&Version information..."}, {303, L"Set &Reference...\tCtrl+Y"}, {304, L"Use &Multi select"},
      {305, L"Use &R-Click selecting"}, {307, L"Permit plural &Instance"}, {309, L"Select &Font...\tCtrl+F"},
      {310, L"Set &Lzh Archives..."}, {311, L"&Create new archives"}, {312, L"Ignore &Time stamp"},
      {313, L"Ignore &Timestamp"}, {314, L"Use &Large tool button"}, {315, L"&Overwrite message"},
      {328, L"Set &Cab Archives..."}, {329, L"&Prevent disappear"}, {330, L"&Index...\tF1"},
      {331, L"Use &Directory path"}, {332, L"Use &Directory"}, {333, L"Use &Absolute path"},
      {334, L"Use &Parent directory"}, {335, L"&Create"}, {336, L"&Plural directory"}, {337, L"If &New archives"},
      {338, L"&Default directory"}, {339, L"&Archives' directory"}, {341, L"Skip damaged heade&R"},
      {342, L"Allow any &Attributes"}, {343, L"Use &Attribute"}, {345, L"&Skip shared file"},
      {347, L"Multi &Volume"}, {348, L"Extract s&Pecial directory"}, {350, L"Set &Zip Archives..."},
      {351, L"Set &Tar Archives..."}, {352, L"Add empty &Directories"}, {353, L"Set &7z  Archives..."},
      {354, L"&Use 't' switch"}, {355, L"&Small capital extend"}, {356, L"No &History of archives"},
      {361, L"Use -g&N switch"}, {362, L"View &Directory members"}, {363, L"&Old(Win3.1) type"},
      {364, L"Dummy archive &Open"}, {365, L"&Drag & Drop"}, {367, L"Use previous &Filter"},
      {369, L"Use &Parameter history"}, {370, L"Cause &Edit file"}, {371, L"Accept &Locale"},
      {372, L"Accept &System"}, {373, L"Cause &Japanese"}, {374, L"Cause &English"}, {375, L"Open &Explorer"},
      {377, L"to &Add files' directory"}, {379, L"Use &Sound"}, {380, L"Use &Common controls"},
      {381, L"&Win9X type"}, {382, L"Wi&n2K type"}, {383, L"&Drag & Drop"}, {384, L"View &Toolbar"},
      {385, L"View &Statusbar"}, {386, L"Set &Bga Archives..."}, {387, L"to Desk&Top"},
      {388, L"Use &7-zip32.dll for ZIP"}, {389, L"&Strip root symbol"}, {390, L"Strip &Root symbol"},
      {391, L"Use UTF-&8 for 7-zip32.dll"}, {392, L"Use &Html help"}, {407, L"Use UTF-&8 for unlha32.dll"},
      {408, L"Use &Members name"}, {409, L"&Simple tree check"}, {376, L"Ignore &Tar32.dll"},
  };
  std::multimap<UINT, std::wstring> items;
  CollectItems(Menu(L"MainMenu_E"), &items);
  for (const auto& [id, text] : expected) {
    auto found = items.find(id);
    ASSERT_NE(found, items.end()) << id;
    EXPECT_EQ(found->second, text) << id;
  }
}

TEST_F(ProgramResources, AcceleratorTable) {
  HACCEL table = LoadAcceleratorsW(module_, L"ACCKEY1");
  ASSERT_NE(table, nullptr);
  // Given a buffer, the call returns the number of entries copied, at most 64, so n is a valid
  // bound for the loop.
  ACCEL entries[64];
  int n = CopyAcceleratorTableW(table, entries, 64);
  std::set<std::tuple<bool, WORD, WORD>> got;
  // Of the flags only FVIRTKEY is kept, so the entries' modifier bits are not compared. The sets
  // make the order in the resource irrelevant.
  for (int i = 0; i < n; ++i) got.insert({(entries[i].fVirt & FVIRTKEY) != 0, entries[i].key, entries[i].cmd});
  std::set<std::tuple<bool, WORD, WORD>> expected = {
      {true, VK_INSERT, 204}, {true, VK_DELETE, 205}, {true, VK_ESCAPE, 103}, {true, VK_F1, 330},
      {true, VK_F2, 209}};
  const std::pair<char, WORD> controls[] = {{'A', 201}, {'B', 231}, {'C', 301}, {'E', 203}, {'F', 309}, {'I', 208},
                                            {'J', 610}, {'K', 611}, {'L', 202}, {'N', 209}, {'O', 101}, {'R', 207},
                                            {'S', 104}, {'T', 212}, {'U', 210}, {'V', 206}, {'W', 378}, {'X', 103},
                                            {'Y', 303}, {'Z', 105}};
  // Ctrl with a letter is stored as a control character, not as a virtual key: 'A' gives 1, 'O'
  // gives 15, 'Z' gives 26.
  for (auto [letter, cmd] : controls) expected.insert({false, static_cast<WORD>(letter - 'A' + 1), cmd});
  EXPECT_EQ(got, expected);
  for (const auto& e : got) EXPECT_NE(FindCommand(std::get<2>(e)), nullptr) << std::get<2>(e);
}

TEST_F(ProgramResources, PicturesIconAndCursors) {
  struct Bitmap {
    const wchar_t* name;
    int width, height;
  } bitmaps[] = {{L"Tbutton", 204, 17}, {L"XTbutton", 204, 17}, {L"starrow", 40, 10}};
  for (const Bitmap& b : bitmaps) {
    HBITMAP bitmap = LoadBitmapW(module_, b.name);
    ASSERT_NE(bitmap, nullptr);
    BITMAP info{};
    GetObjectW(bitmap, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, b.width);
    EXPECT_EQ(info.bmHeight, b.height);
    DeleteObject(bitmap);
  }
  // Icons and cursors are looked up by their group resource, the one that carries the name; the
  // single images inside are numbered separately. FindResourceW only locates the entry, so nothing
  // has to be released.
  EXPECT_NE(FindResourceW(module_, MAKEINTRESOURCEW(1), reinterpret_cast<LPCWSTR>(RT_GROUP_ICON)), nullptr);
  for (const wchar_t* cursor : {L"ORCUR1", L"DRPFIL_SINGLE", L"DRPFIL_MULTIPLE", L"DRPFIL_NOTALLOWED"})
    EXPECT_NE(FindResourceW(module_, cursor, reinterpret_cast<LPCWSTR>(RT_GROUP_CURSOR)), nullptr);
}

TEST_F(ProgramResources, MenuStatesReachTheMenu) {
  HMENU menu = Menu(L"MainMenu_E");
  ASSERT_NE(menu, nullptr);
  OrvelSettings values{};
  ResetTableSettings(values);
  MenuStateInput none;
  // Both sides get the abilities that stand for no driver, so the first update shows the menu with
  // nothing open.
  none.driver = none.writer = AbilitiesOf(nullptr);
  UpdateMenuState(menu, nullptr, nullptr, ComputeMenuStates(none, MenuSettingsFrom(values)));
  EXPECT_TRUE(GetMenuState(menu, 203, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_TRUE(GetMenuState(menu, 385, MF_BYCOMMAND) & MF_CHECKED);

  // The copy keeps the abilities of no driver. What differs in the second update is the open
  // archive, its members and the one toggled setting, so the changed states come from these.
  MenuStateInput open = none;
  open.archiveOpen = true;
  open.noMembers = false;
  ASSERT_TRUE(ToggleCommandSetting(*FindCommand(385), values));
  EXPECT_EQ(values.viewStatusbar, 0);
  UpdateMenuState(menu, nullptr, nullptr, ComputeMenuStates(open, MenuSettingsFrom(values)));
  EXPECT_FALSE(GetMenuState(menu, 203, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_FALSE(GetMenuState(menu, 385, MF_BYCOMMAND) & MF_CHECKED);

  // Set to 1 first, so the toggle has a known start and must arrive at 0.
  values.addingTimeCheck = 1;
  ASSERT_TRUE(ToggleCommandSetting(*FindCommand(312), values));
  EXPECT_EQ(values.addingTimeCheck, 0);
  // 203 is an action, not a setting, so there is nothing to toggle and the call has to say so.
  EXPECT_FALSE(ToggleCommandSetting(*FindCommand(203), values));
}

TEST_F(ProgramResources, FileMenuShowsTheRecentArchives) {
  // The submenu belongs to the loaded menu and goes with it in TearDown. A failed load makes
  // GetSubMenu return null as well, which the assertion below catches.
  HMENU file = GetSubMenu(Menu(L"MainMenu_E"), 0);
  ASSERT_NE(file, nullptr);
  RecentList list{};
  AddRecentArchive(list, L"C:\\Work\\Old.LZH", SameArchiveName);
  AddRecentArchive(list, L"C:\\Work\\New.LZH", SameArchiveName);
  // Differs from the first entry in case only. SameArchiveName takes the two as one archive, so it
  // moves to the front instead of becoming a third entry: the order is now old, new.
  AddRecentArchive(list, L"c:\\work\\old.lzh", SameArchiveName);
  RebuildFileMenu(file, list, false);
  // Seven fixed items, one separator and two archives.
  EXPECT_EQ(GetMenuItemCount(file), 7 + 1 + 2);
  wchar_t text[128] = L"";
  GetMenuStringW(file, 111, text, 128, MF_BYCOMMAND);
  EXPECT_STREQ(text, L"&1 c:\\work\\old.lzh");
  GetMenuStringW(file, 112, text, 128, MF_BYCOMMAND);
  // Added as C:\Work\New.LZH: the menu shows paths in lower case, whatever case they were added
  // in.
  EXPECT_STREQ(text, L"&2 c:\\work\\new.lzh");
  // With the flag set, the separator and the archives go again although the list still holds two
  // entries. It also shows that a rebuild removes what the previous one appended.
  RebuildFileMenu(file, list, true);
  EXPECT_EQ(GetMenuItemCount(file), 7);
}

}  // namespace
}  // namespace orvel
