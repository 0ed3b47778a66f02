// Orvel's settings in the throwaway HKEY_CURRENT_USER of the test process.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>
#include <sstream>
#include <string>

#include "frontend/shell/associations.h"
#include "frontend/shell/recent_lists.h"
#include "frontend/shell/settings.h"
#include "frontend/shell/settings_table.h"
#include "frontend/shell/window_placement.h"
#include "support/engine_dll.h"

namespace {

using namespace orvel;

constexpr wchar_t kRootKey[] = L"Software\\vandry";
constexpr wchar_t kSettingsKey[] = L"Software\\vandry\\Orvel\\Settings";

// The result is ignored because the key is often absent, as after a test that stored nothing.
void DropOrvelKey() { RegDeleteTreeW(HKEY_CURRENT_USER, kRootKey); }

bool KeyExists(const wchar_t* path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// Number of values below a key, subkeys included.
int CountValues(HKEY parent, const wchar_t* path) {
  // An absent key counts as zero values, like an empty one. Otherwise the values of each subkey
  // are added recursively: one in Settings and two in Font give 3 for the root.
  HKEY key = nullptr;
  if (RegOpenKeyExW(parent, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  DWORD values = 0, subkeys = 0;
  RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                   nullptr);
  int total = static_cast<int>(values);
  for (DWORD i = 0; i < subkeys; ++i) {
    wchar_t name[256];
    // RegEnumKeyExW overwrites this size with the name length, so it is set anew each round. Key
    // names have at most 255 characters plus the terminator.
    DWORD len = 256;
    if (RegEnumKeyExW(key, i, name, &len, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
      total += CountValues(key, name);
  }
  RegCloseKey(key);
  return total;
}

// Creates missing keys along the path and stores the bytes exactly as given, so tests can plant
// odd types and sizes. A failed ASSERT leaves this function, not the calling test.
void PutRaw(const wchar_t* path, const wchar_t* name, DWORD type, const void* data, DWORD bytes) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), bytes);
  RegCloseKey(key);
}

void PutDword(const wchar_t* path, const wchar_t* name, DWORD value) {
  PutRaw(path, name, REG_DWORD, &value, sizeof value);
}

void PutString(const wchar_t* path, const wchar_t* name, const std::wstring& text) {
  // The byte count includes the terminator: "12" takes (2 + 1) * 2 = 6 bytes.
  PutRaw(path, name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

bool GetDword(const wchar_t* path, const wchar_t* name, DWORD* value) {
  DWORD bytes = sizeof *value, type = 0;
  // RRF_RT_ANY lets each type through and the type is checked afterwards. Use the output only
  // after true: four bytes of another type are copied before the check fails.
  return RegGetValueW(HKEY_CURRENT_USER, path, name, RRF_RT_ANY, &type, value, &bytes) == ERROR_SUCCESS &&
         type == REG_DWORD;
}

// The settings and recent lists are shared by the whole process and the keys outlive a test, so
// both are cleared around the tests to keep their order from mattering.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DropOrvelKey();
    ResetSettings(settings());
  }
  void TearDown() override {
    DropOrvelKey();
    ResetSettings(settings());
    recentLists() = RecentLists{};
  }
};

// Names and defaults of the settings table in load order.
constexpr const char* kReferenceTable =
    "Sort 2, MultiSelectMode 1, RightButtonClick 1, ExtractDir 1, MakeArcNameDir 0, AddDirInfo 1, "
    "UseAbsDirectory 0, ForceR1Mode 0, BaseDirMode 0, MakeNTSFX 3, ViewDirectory 0, AddingAttribute 1, "
    "MeltingAttribute 1, ViewMeltDirMode 0, MakeLZH 0, LZHHeaderMode 2, LZHMethodMode 5, LZHHufBufferMode 1, "
    "CABMethodMode 0, CABMethodLevel 15, CABVolumeSize 0, CABMakeMultiVolume 0, TARMethodMode 0, "
    "GZIPMethodLevel 6, BZIPMethodLevel 9, ZIPMethodLevel 6, DummyOpen 1, LargeButton 1, Japanese -1, "
    "PrevDirMode 1, OverWriteMode 1, ChangeAllFile 0, ChangeCapital 0, ShareErrorFileSkip 0, LZHParseDir 0, "
    "SmallCapitalExtend 0, NoArcHistory 0, SelArcMode 1, SelArcDropMode 1, EnglishSFX 0, UseOldDlg 0, "
    "Makelhd 1, Recovery 0, UseGnSwitch 1, LZHAutoMethodMode 0, CauseForeground 0, UseLZHTSwitch 0, "
    "IgnoreUNRAR32 0, IgnoreTAR32 0, PrevAddFilterIndex 1, ViewArcDirMode 0, UsePrevAddFilter 1, "
    "UseParameterHistory 0, ReverseSort 0, CauseEdit 1, OpenExplorer 0, UseMsgBeep 1, UseToolbar 1, "
    "UseOptDlg 1, ViewToolbar 1, ViewStatusbar 1, BGAMethodMode 0, BGAGZIPMethodLevel 6, "
    "BGABZIPMethodLevel 9, CreateToDesktop 0, InvalidPathCheck 1, 7ZIPzMethodMode 0, 7ZIPzDeflateLevel 1, "
    "7ZIPzDeflate64Level 1, 7ZIPzBzipLevel 1, CauseRelative 0, CauseERelative 0, ListCommand 0, "
    "BackGroundMode 0, UseDefaultDir 0, Quick 0, NoDialog 0, NoExtractDialog 1, AddLog 1, ExtractLog 1, "
    "DeleteLog 1, AddBarView 1, ExtractBarView 1, DeleteBarView 1, RunBarView 1, Priority 2, DllPriority 2, "
    "7ZipMethodMode 0, 7ZipLzmaLevel 2, 7ZipPpmddLevel 2, 7ZipBzip2Level 2, 7ZipDeflateLevel 2, "
    "7ZipBcjLevel 2, 7ZipBcj2Level 2, 7ZipUseSolid 1, 7ZipMakeCompressedHd 1, 7ZipMakeEncryptedHd 0, "
    "7ZipVolumeSize 1469, 7ZIPzVolumeSize 1469, UseHtmlHelp 1, IgnoreUNLZH32 0, IgnoreOVLZH32 0, "
    "IgnoreUNZIP32 0, Ignore7ZIP32 0, IgnoreIZIP32 0, IgnoreIFZIP32 0, IgnoreOVZIP32 0, Ignore7-ZIP32 0, "
    "IgnoreCAB32 0, IgnoreBGA32 0, IgnoreISH32 0, IgnoreUNARJ32 0, IgnoreUNGCA32 0, IgnoreB2E32 0, "
    "IgnorePathSort 0";

// Walks the reference text and the table in step; >> skips the blank left after each comma. The
// ASSERT stops a longer text from indexing past the table, and the final count catches a longer
// table.
TEST_F(SettingsTest, TableHoldsEveryEntryInOrderWithItsDefault) {
  std::istringstream in(kReferenceTable);
  std::string item;
  size_t i = 0;
  std::vector<int32_t TableSettings::*> fields;
  while (std::getline(in, item, ',')) {
    std::istringstream words(item);
    std::string name;
    int32_t value = 0;
    words >> name >> value;
    ASSERT_LT(i, kSettingsTableSize);
    EXPECT_EQ(ovtest::Utf8(kSettingsTable[i].name), name) << "entry " << i;
    EXPECT_EQ(kSettingsTable[i].defaultValue, value) << name;
    // Two entries with one field would overwrite each other on loading. Member pointers have
    // equality but no order, hence a plain search.
    for (auto f : fields) EXPECT_FALSE(f == kSettingsTable[i].field) << name << " shares its variable";
    fields.push_back(kSettingsTable[i].field);
    ++i;
  }
  EXPECT_EQ(i, kSettingsTableSize);
}

TEST_F(SettingsTest, MissingKeyGivesEveryDefault) {
  // Scribble over the record first so that every default must come from loading.
  OrvelSettings& s = settings();
  // 12345 and the 777 below match no default, so a field that loading skips is bound to fail.
  for (const SettingsEntry& e : kSettingsTable) s.*e.field = 12345;
  s.canUnZipFindFirstVer = s.instanceMode = s.fontHeight = 777;
  wcscpy(s.ishStoreParam, L"junk");
  LoadSettings(false);
  for (const SettingsEntry& e : kSettingsTable) EXPECT_EQ(s.*e.field, e.defaultValue) << ovtest::Utf8(e.name);
  EXPECT_EQ(s.use7ZipForZip, 0);
  EXPECT_EQ(s.languageMode, -1);
  EXPECT_EQ(s.addingTimeCheck, 1);
  EXPECT_EQ(s.meltingTimeCheck, 1);
  EXPECT_EQ(s.instanceMode, 1);
  EXPECT_EQ(s.canUnZipFindFirstVer, 80);
  EXPECT_EQ(s.useJpeg, 0);
  EXPECT_STREQ(s.ishStoreParam, L"/m /sn");
  EXPECT_STREQ(s.ishRestoreParam, L"/m");
  EXPECT_STREQ(s.openDir, L"");
  EXPECT_STREQ(s.fontFaceName, L"");
  EXPECT_EQ(s.fontHeight, -9);
  EXPECT_EQ(s.fontWeight, 400);
  EXPECT_EQ(s.fontItalic, 0);
  EXPECT_FALSE(KeyExists(kRootKey)) << "reading created keys";

  LoadSettings(true);
  EXPECT_EQ(s.useJpeg, 1) << "JPEG pictures are forced on from Windows XP";
}

// Each value still equals the default its writer compares with, so nothing may be stored. Empty
// keys would not change the count.
TEST_F(SettingsTest, SavingUnchangedSettingsCreatesNoValue) {
  LoadSettings(false);
  ASSERT_TRUE(LoadRecentLists());
  LoadProgramHistory();
  WriteWindowPlacement(RECT{0, 0, 1280, 1024}, kPlacementDefaults);
  SaveRecentLists();
  SaveProgramHistory();
  SaveSettings();
  SaveInstanceMode();
  EXPECT_EQ(CountValues(HKEY_CURRENT_USER, kRootKey), 0);
}

TEST_F(SettingsTest, ChangedValuesAreWrittenAndReadBack) {
  LoadSettings(false);
  OrvelSettings& s = settings();
  s.sort = 5;
  s.ignorePathSort = 1;  // the last entry of the table
  s.use7ZipForZip = 1;
  s.meltingTimeCheck = 0;
  wcscpy(s.openDir, L"C:\\Archives\\\x65e5\x672c");
  wcscpy(s.fontFaceName, L"Lucida Console");
  s.fontHeight = -12;
  s.instanceMode = 0;  // stored when toggled, not at the end
  SaveSettings();

  DWORD v = 0;
  ASSERT_TRUE(GetDword(kSettingsKey, L"Sort", &v));
  EXPECT_EQ(v, 5u);
  ASSERT_TRUE(GetDword(kSettingsKey, L"IgnorePathSort", &v));
  EXPECT_EQ(v, 1u);
  ASSERT_TRUE(GetDword(L"Software\\vandry\\Orvel\\Font", L"FontHeight", &v));
  // The registry holds the negative height as an unsigned 32-bit pattern, here 4294967284, and the
  // cast brings back -12.
  EXPECT_EQ(static_cast<int32_t>(v), -12);
  EXPECT_FALSE(GetDword(kSettingsKey, L"InstanceMode", &v));
  EXPECT_FALSE(GetDword(kSettingsKey, L"MultiSelectMode", &v)) << "an unchanged default was written";
  // Seven of the eight changed fields: sort, ignorePathSort, use7ZipForZip, meltingTimeCheck,
  // openDir, fontFaceName and fontHeight. instanceMode waits for SaveInstanceMode.
  EXPECT_EQ(CountValues(HKEY_CURRENT_USER, kRootKey), 7);

  SaveInstanceMode();
  ASSERT_TRUE(GetDword(kSettingsKey, L"InstanceMode", &v));
  EXPECT_EQ(v, 0u);

  // s refers to the record that LoadSettings fills; resetting it first proves that the values
  // below come from the registry.
  ResetSettings(s);
  LoadSettings(false);
  EXPECT_EQ(s.sort, 5);
  EXPECT_EQ(s.ignorePathSort, 1);
  EXPECT_EQ(s.use7ZipForZip, 1);
  EXPECT_EQ(s.meltingTimeCheck, 0);
  EXPECT_EQ(s.instanceMode, 0);
  EXPECT_STREQ(s.openDir, L"C:\\Archives\\\x65e5\x672c");
  EXPECT_STREQ(s.fontFaceName, L"Lucida Console");
  EXPECT_EQ(s.fontHeight, -12);

  // Back at its default, a stored value is written again.
  s.sort = 2;
  // Were the write skipped because 2 is the default, the stored 5 would come back at the next
  // load.
  SaveSettings();
  ASSERT_TRUE(GetDword(kSettingsKey, L"Sort", &v));
  EXPECT_EQ(v, 2u);
}

TEST_F(SettingsTest, ReadsFallBackToTheDefault) {
  // A stored string that does not fit is dropped for the default, not cut, so openDir ends up
  // empty. The default itself is cut: capacity 4 keeps three characters plus the terminator.
  const std::wstring tooLong(600, L'x');
  PutString(kSettingsKey, L"OpenDir", tooLong);
  PutString(kSettingsKey, L"IshStoreParam", std::wstring(41, L'y'));  // one more than fits
  PutString(kSettingsKey, L"IshRestoreParam", std::wstring(40, L'z'));  // exactly fits
  PutString(kSettingsKey, L"Sort", L"12");  // six bytes: no integer
  // Little-endian bytes of 7. Integer reads go by size, not type, so this loads as 7 while two
  // bytes for AddDirInfo leave its default 1.
  const BYTE four[4] = {7, 0, 0, 0};
  PutRaw(kSettingsKey, L"ExtractDir", REG_BINARY, four, 4);  // any four bytes count
  const BYTE two[2] = {9, 0};
  PutRaw(kSettingsKey, L"AddDirInfo", REG_BINARY, two, 2);
  PutDword(kSettingsKey, L"PrevMeltDir", 3);  // not a string

  LoadSettings(false);
  const OrvelSettings& s = settings();
  EXPECT_STREQ(s.openDir, L"");
  EXPECT_STREQ(s.ishStoreParam, L"/m /sn");
  EXPECT_EQ(std::wstring(s.ishRestoreParam), std::wstring(40, L'z'));
  EXPECT_EQ(s.sort, 2);
  EXPECT_EQ(s.extractDir, 7);
  EXPECT_EQ(s.addDirInfo, 1);
  EXPECT_STREQ(s.prevMeltDir, L"");

  // A default longer than the capacity is cut.
  EXPECT_EQ(ReadSettingString(kSectionSettings, L"Missing", L"abcdef", 4), L"abc");
}

TEST_F(SettingsTest, KeyPathsPastTheLimitAreNeitherReadNorWritten) {
  // Root (21) + section: 79 characters in all are allowed.
  const std::wstring fits(79 - wcslen(kSettingsRoot), L's');
  const std::wstring tooLong = fits + L"t";
  WriteSettingInt(fits.c_str(), L"V", 4, 0);
  WriteSettingInt(tooLong.c_str(), L"V", 4, 0);
  EXPECT_EQ(ReadSettingInt(fits.c_str(), L"V", 0), 4);
  // fits reaches 79 characters and tooLong 80. A path cut to 79 would land on the key of fits and
  // read 4, so the default 0 shows that the long path is refused.
  EXPECT_EQ(ReadSettingInt(tooLong.c_str(), L"V", 0), 0);
  EXPECT_EQ(CountValues(HKEY_CURRENT_USER, kRootKey), 1);
}

// A key gets its class when it is created, so each section is first touched by one kind of write:
// strings leave "(standard)", integers no class text.
TEST_F(SettingsTest, StringWritesCreateKeysWithTheClassText) {
  WriteSettingString(kSectionExecutable, L"txt", L"notepad.exe,0", L"");
  WriteSettingInt(kSectionFont, L"FontItalic", 1, 0);
  auto classOf = [](const wchar_t* path) {
    HKEY key = nullptr;
    wchar_t text[64] = L"";
    DWORD len = 64;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) == ERROR_SUCCESS) {
      RegQueryInfoKeyW(key, text, &len, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr);
      RegCloseKey(key);
    }
    return std::wstring(text);
  };
  EXPECT_EQ(classOf(L"Software\\vandry\\Orvel\\Executable"), L"(standard)");
  EXPECT_EQ(classOf(L"Software\\vandry\\Orvel\\Font"), L"");
  EXPECT_EQ(ReadSettingString(kSectionExecutable, L"txt", L"", 512), L"notepad.exe,0");
}

TEST_F(SettingsTest, WindowPlacementIsKeptPerWorkAreaSize) {
  const RECT large{0, 0, 1920, 1040}, small{0, 0, 1280, 1024};
  EXPECT_EQ(WorkAreaSection(large), L"Window\\1920x1040");

  // The value named Right holds the width, not the right edge: left 10 and width 800 store 800,
  // not 810.
  WriteWindowPlacement(large, {10, 20, 800, 600, 2});
  DWORD v = 0;
  ASSERT_TRUE(GetDword(L"Software\\vandry\\Orvel\\Window\\1920x1040", L"Right", &v));
  EXPECT_EQ(v, 800u);

  WindowPlacementValues got = ReadWindowPlacement(large, kStartupPlacementDefaults);
  EXPECT_EQ(got.left, 10);
  EXPECT_EQ(got.top, 20);
  EXPECT_EQ(got.width, 800);
  EXPECT_EQ(got.height, 600);
  EXPECT_EQ(got.iconic, 2);

  // Another size does not see it ...
  got = ReadWindowPlacement(small, kStartupPlacementDefaults);
  EXPECT_EQ(got.left, 100);
  EXPECT_EQ(got.top, 100);
  EXPECT_EQ(got.width, 541);
  EXPECT_EQ(got.height, 380);
  EXPECT_EQ(got.iconic, 0);
  got = ReadWindowPlacement(small, kPlacementDefaults);
  EXPECT_EQ(got.width, 528);
  EXPECT_EQ(got.height, 328);

  // ... but falls back to the plain section value by value.
  PutDword(L"Software\\vandry\\Orvel\\Window", L"Left", 7);
  PutDword(L"Software\\vandry\\Orvel\\Window", L"Right", 3000);
  PutDword(L"Software\\vandry\\Orvel\\Window\\1280x1024", L"Right", 900);
  // Each value is looked up in the section of the size, then in the plain one, then in the
  // defaults. Right is in both, so 900 beats 3000; Left is 7 from the plain section; Top is in
  // neither and stays 100.
  got = ReadWindowPlacement(small, kStartupPlacementDefaults);
  EXPECT_EQ(got.left, 7);
  EXPECT_EQ(got.width, 900);
  EXPECT_EQ(got.top, 100);
  EXPECT_EQ(ReadWindowPlacement(large, kStartupPlacementDefaults).left, 10);

  // Writing compares with the other defaults: 528 x 328 is never stored.
  DropOrvelKey();
  // Width and height differ from 528 x 328 and give the two values; the rest equal the defaults.
  // Compared with kStartupPlacementDefaults, nothing would be stored.
  WriteWindowPlacement(small, {100, 100, 541, 380, 0});
  EXPECT_EQ(CountValues(HKEY_CURRENT_USER, kRootKey), 2);
}

TEST_F(SettingsTest, MainWindowPlacementIsSavedFromTheWindow) {
  // Created without WS_VISIBLE and never minimized, so iconic is 0. Position and size differ from
  // the defaults, so they must really be stored to be read back.
  HWND w = CreateWindowExW(0, L"STATIC", L"placement", WS_OVERLAPPEDWINDOW, 30, 40, 500, 300, nullptr, nullptr,
                           nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  SaveMainWindowPlacement(w, true);
  // The section name comes from the work area, so it is determined with the same argument as in
  // the save.
  WindowPlacementValues got = ReadWindowPlacement(CurrentWorkArea(true), kPlacementDefaults);
  EXPECT_EQ(got.left, 30);
  EXPECT_EQ(got.top, 40);
  EXPECT_EQ(got.width, 500);
  EXPECT_EQ(got.height, 300);
  EXPECT_EQ(got.iconic, 0);
  DestroyWindow(w);
}

TEST_F(SettingsTest, RecentListsRoundTripUnderTheirNumbers) {
  RecentLists& r = recentLists();
  // Numbers run on through the lists: archives[i] is stored as i + 1, addHistory1[i] as i + 11 and
  // addHistory2[i] as i + 21, so slot 9 of the last becomes 30. Programs keep the bare index, as
  // in Prog0.
  r.archives[0] = L"C:\\a.lzh";
  r.archives[9] = L"C:\\j.lzh";
  r.addHistory1[1] = L"C:\\second";
  r.addHistory2[9] = L"C:\\last";
  r.programs[0] = L"C:\\viewer.exe,1";
  SaveRecentLists();
  SaveProgramHistory();
  const std::wstring section = L"Software\\vandry\\Orvel\\RecentFiles";
  EXPECT_EQ(CountValues(HKEY_CURRENT_USER, section.c_str()), 5);
  EXPECT_EQ(ReadSettingString(kSectionRecentFiles, L"10", L"", 513), L"C:\\j.lzh");
  EXPECT_EQ(ReadSettingString(kSectionRecentFiles, L"12", L"", 513), L"C:\\second");
  EXPECT_EQ(ReadSettingString(kSectionRecentFiles, L"30", L"", 513), L"C:\\last");
  EXPECT_EQ(ReadSettingString(kSectionRecentFiles, L"Prog0", L"", 513), L"C:\\viewer.exe,1");

  // An entry holds 512 characters, 513 with the terminator. The longer text is dropped and leaves
  // slot 1 empty without moving slot 2 up.
  PutString(section.c_str(), L"2", std::wstring(513, L'q'));  // longer than an entry
  PutString(section.c_str(), L"3", std::wstring(512, L'r'));
  r = RecentLists{};
  ASSERT_TRUE(LoadRecentLists());
  LoadProgramHistory();
  EXPECT_EQ(r.archives[0], L"C:\\a.lzh");
  EXPECT_EQ(r.archives[1], L"");
  EXPECT_EQ(r.archives[2], std::wstring(512, L'r'));
  EXPECT_EQ(r.addHistory1[1], L"C:\\second");
  EXPECT_EQ(r.addHistory2[9], L"C:\\last");
  EXPECT_EQ(r.programs[0], L"C:\\viewer.exe,1");
}

// File associations through a throwaway HKEY_CLASSES_ROOT.
class AssociationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\OrvelingTests\\Classes", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &classes_, nullptr),
              ERROR_SUCCESS);
    // From here on this process finds the test key wherever it opens HKEY_CLASSES_ROOT, so the
    // functions under test read what Put creates.
    ASSERT_EQ(RegOverridePredefKey(HKEY_CLASSES_ROOT, classes_), ERROR_SUCCESS);
  }
  void TearDown() override {
    // The redirection is undone first, while its target still exists; then the handle is closed
    // and the tree deleted.
    RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
    RegCloseKey(classes_);
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\OrvelingTests\\Classes");
  }
  // Sets the unnamed default value of a key below the redirected root. With null the key alone is
  // created, which is enough to declare a verb.
  void Put(const std::wstring& path, const wchar_t* value) {
    HKEY key = nullptr;
    RegCreateKeyExW(classes_, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (value)
      RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                     static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
  }
  HKEY classes_ = nullptr;
};

TEST_F(AssociationsTest, TypesVerbsAndTheUnknownType) {
  Put(L".txt", L"txtfile");
  // The default value of a shell key names the default verb. For docfile it names a type, so the
  // lookup goes on to txtfile and returns edit. loop1 and loop2 point at each other; the search
  // must still end, with an empty verb.
  Put(L"txtfile\\shell", L"edit");
  Put(L"txtfile\\shell\\edit", nullptr);
  Put(L"txtfile\\shell\\print", nullptr);
  Put(L".doc", L"docfile");
  Put(L"docfile\\shell", L"txtfile");  // names another type
  Put(L"loop1\\shell", L"loop2");
  Put(L"loop2\\shell", L"loop1");

  EXPECT_EQ(FileTypeOfExtension(L".txt"), L"txtfile");
  EXPECT_EQ(FileTypeOfExtension(L".none"), L"");
  EXPECT_EQ(DefaultVerbOfType(L"txtfile"), L"edit");
  EXPECT_EQ(DefaultVerbOfType(L"docfile"), L"edit");
  EXPECT_EQ(DefaultVerbOfType(L"nofile"), L"");
  EXPECT_EQ(DefaultVerbOfType(L"loop1"), L"");
  EXPECT_TRUE(TypeHasVerb(L"txtfile", L"print"));
  EXPECT_FALSE(TypeHasVerb(L"txtfile", L"open"));
  // The same call gives false and then true, so the answer must be read from the registry each
  // time and not kept.
  EXPECT_FALSE(UnknownTypeHasOpen());
  Put(L"Unknown\\shell\\open", nullptr);
  EXPECT_TRUE(UnknownTypeHasOpen());
  EXPECT_EQ(FileTypeOfExtension(L"." + std::wstring(200, L'x')), L"") << "key path past its limit";
}

}  // namespace
