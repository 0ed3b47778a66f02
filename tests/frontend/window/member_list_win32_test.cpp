// The member list in this process: archives listed through OVLZH32 into the
// real list window, sorted, paged and totalled, with pictures of the window.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "frontend/drivers/driver_fixture.h"
#include "frontend/drivers/driver_choice.h"
#include "frontend/shell/interface_texts.h"
#include "frontend/shell/platform_info.h"
#include "frontend/window/list_window.h"
#include "frontend/window/main_window.h"
#include "frontend/window/member_list.h"
#include "frontend/window/member_lzh_fixture.h"
#include "support/engine_dll.h"
#include "support/gui.h"

namespace {

std::vector<std::wstring> ListLines() {
  std::vector<std::wstring> lines;
  HWND box = orvel::ListBox();
  LRESULT n = SendMessageW(box, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    LRESULT len = SendMessageW(box, LB_GETTEXTLEN, i, 0);
    std::wstring line(static_cast<size_t>(len) + 1, L'\0');
    SendMessageW(box, LB_GETTEXT, i, reinterpret_cast<LPARAM>(line.data()));
    line.resize(static_cast<size_t>(len));
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::wstring> ListNames() {
  std::vector<std::wstring> names;
  for (const std::wstring& line : ListLines()) names.push_back(line.size() > 80 ? line.substr(80) : L"");
  return names;
}

std::wstring StatusText(int part) {
  HWND status = GetDlgItem(orvel::MainWindow(), orvel::kStatusBarId);
  wchar_t text[256] = L"";
  SendMessageW(status, SB_GETTEXTW, part, reinterpret_cast<LPARAM>(text));
  return text;
}

class MemberListTest : public ovtest::DriverLayerTest {
 protected:
  void SetUp() override {
    DriverLayerTest::SetUp();
    orvel::platformInfo() = orvel::ClassifyPlatform({2, 6, 1}, true);
    orvel::InstallEnglishTexts();
    orvel::RegisterListingRoutines();
    Recreate();
    ASSERT_NE(orvel::ProbeDrivers(orvel::kAllSlots), 0);
    static bool registered = orvel::RegisterMainWindowClass(GetModuleHandleW(nullptr), L"none");
    ASSERT_TRUE(registered);
    main_ = orvel::CreateMainWindow(GetModuleHandleW(nullptr), 20, 20, 900, 360);
    ASSERT_NE(main_, nullptr);
    ShowWindow(main_, SW_SHOW);
    SetForegroundWindow(main_);
    UpdateWindow(main_);
  }
  void TearDown() override {
    orvel::CloseArchiveList(false);
    if (main_) DestroyWindow(main_);
    // The window's end posts WM_QUIT; left queued it would end the next test's boxes at once.
    MSG quit;
    while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    orvel::memberList().chain.Clear();
    orvel::memberList().archivePath.clear();
    orvel::memberList().openResult = orvel::kOpenOk;
    orvel::InstallEnglishTexts();
    DriverLayerTest::TearDown();
  }
  // Packs the files of a folder (names relative to it) with OVLZH32.
  std::wstring Pack(const std::vector<std::pair<std::wstring, std::string>>& files) {
    for (const auto& [name, bytes] : files) {
      size_t slash = name.find(L'\\');
      if (slash != std::wstring::npos) CreateDirectoryW(dir_.file(L"src\\" + name.substr(0, slash)).c_str(), nullptr);
      else CreateDirectoryW(dir_.file(L"src").c_str(), nullptr);
      dir_.write(L"src\\" + name, bytes);
    }
    std::wstring arc = dir_.file(L"a.lzh");
    ovtest::EngineDll dll;
    std::wstring log;
    EXPECT_EQ(dll.RunW(L"a -gm1 -r -x " + arc + L" " + dir_.file(L"src") + L"\\ *.*", &log), 0) << ovtest::Utf8(log);
    return arc;
  }
  // Binds the slot of a fake library whose text output (command or file
  // list) is `output`, and runs a text listing with it.
  bool ListThroughFake(const wchar_t* scenario, int slot, const wchar_t* outputVariable, const std::string& output,
                       bool (*list)(const wchar_t*), const wchar_t* archive) {
    UseScenario(scenario);
    Recreate();
    EXPECT_NE(orvel::ProbeDrivers(orvel::kAllSlots), 0);
    EXPECT_TRUE(orvel::SelectDriver(slot));
    dir_.write(L"output.txt", output);
    SetEnvironmentVariableW(outputVariable, output.empty() ? dir_.file(L"missing.txt").c_str()
                                                           : dir_.file(L"output.txt").c_str());
    bool listed = list(archive);
    SetEnvironmentVariableW(outputVariable, nullptr);
    return listed;
  }

  HWND main_ = nullptr;
  ovtest::TempDir dir_;
};

TEST_F(MemberListTest, ListsAnArchiveThroughTheLibrary) {
  std::wstring arc = Pack({{L"readme.txt", "hello"},
                           {L"dir\\b.txt", std::string(1000, 'b')},
                           {L"name with blanks.doc", "x"},
                           {L"\u65e5\u672c\u8a9e.txt", "ja"}});
  ASSERT_TRUE(orvel::OpenArchiveList(arc.c_str(), orvel::kOpenInteractive));
  // Default order: by extension, folders first; the directory member is not
  // listed; separators as the library delivers them.
  EXPECT_EQ(ListNames(), (std::vector<std::wstring>{L"dir/b.txt", L"name with blanks.doc", L"readme.txt",
                                                    L"\u65e5\u672c\u8a9e.txt"}));
  std::vector<std::wstring> lines = ListLines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].substr(0, 18), L"             1,000");
  EXPECT_EQ(lines[0].substr(46, 5), L"-lh5-");
  EXPECT_EQ(lines[0][23], L'/');
  EXPECT_EQ(orvel::memberList().memberCount, 4u);
  EXPECT_TRUE(orvel::memberList().multiTopLevel);
  // The widest name part, as the list font draws it.
  {
    HDC dc = GetDC(main_);
    HGDIOBJ old = SelectObject(dc, orvel::ListFont());
    LONG widest = orvel::kNameColumnMinimum;
    for (const wchar_t* n : {L"b.txt", L"name with blanks.doc", L"readme.txt", L"\u65e5\u672c\u8a9e.txt"}) {
      SIZE sz{};
      GetTextExtentPoint32W(dc, n, static_cast<int>(wcslen(n)), &sz);
      widest = std::max(widest, sz.cx);
    }
    SelectObject(dc, old);
    ReleaseDC(main_, dc);
    EXPECT_EQ(orvel::memberList().widestName, widest);
  }
  EXPECT_TRUE(orvel::memberList().listedByQuery);
  std::wstring folder = dir_.path() + L"\\";
  for (wchar_t& c : folder)
    if (c == L'\\') c = L'/';
  EXPECT_EQ(ovtest::WindowText(main_), L"Orvel - a.lzh on " + folder + L" [LZH]");
  EXPECT_EQ(StatusText(1), L"4 files");
  EXPECT_EQ(StatusText(0).substr(0, 17), L"file size  1,008 ");
  RedrawWindow(main_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  ovtest::KeepWindowPicture(main_, L"orvel-main-list-english");

  // Selection totals.
  HWND box = orvel::ListBox();
  SendMessageW(box, LB_SETSEL, TRUE, 0);
  SendMessageW(box, LB_SETSEL, TRUE, 2);
  orvel::UpdateSelectionTotals();
  EXPECT_EQ(StatusText(0), L"select size  1,005 bytes");
  EXPECT_EQ(StatusText(1), L"select 2 files");

  // The size header three times: size ascending, descending, archive order.
  orvel::HeaderSortClick(2);
  EXPECT_EQ(ListNames().front(), L"name with blanks.doc");
  orvel::HeaderSortClick(2);
  EXPECT_EQ(ListNames().front(), L"dir/b.txt");
  orvel::HeaderSortClick(2);
  EXPECT_EQ(orvel::settings().sort, orvel::kSortNone);
  EXPECT_EQ(orvel::settings().reverseSort, 0);

  // The Japanese interface over the same archive, in a window made with it.
  orvel::CloseArchiveList(false);
  DestroyWindow(main_);
  orvel::InstallJapaneseTexts();
  main_ = orvel::CreateMainWindow(GetModuleHandleW(nullptr), 20, 20, 900, 360);
  ASSERT_NE(main_, nullptr);
  ShowWindow(main_, SW_SHOW);
  ASSERT_TRUE(orvel::OpenArchiveList(arc.c_str(), orvel::kOpenInteractive));
  EXPECT_EQ(StatusText(1), L"4 \u30d5\u30a1\u30a4\u30eb");
  RedrawWindow(main_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  ovtest::KeepWindowPicture(main_, L"orvel-main-list-japanese");
}

TEST_F(MemberListTest, PathHeaderTogglesTheFolderFilter) {
  std::wstring arc = Pack({{L"top.txt", "t"}, {L"dir\\b.txt", "b"}, {L"dir\\c.txt", "c"}});
  ASSERT_TRUE(orvel::OpenArchiveList(arc.c_str(), orvel::kOpenInteractive));
  ASSERT_EQ(ListNames().size(), 3u);
  HWND box = orvel::ListBox();
  SendMessageW(box, LB_SETSEL, TRUE, 0);  // dir/b.txt, folders first
  orvel::HeaderSortClick(6);
  EXPECT_TRUE(orvel::memberList().filterActive);
  EXPECT_EQ(orvel::memberList().filter, L"dir/*.*");
  EXPECT_EQ(ListNames(), (std::vector<std::wstring>{L"dir/b.txt", L"dir/c.txt"}));
  // The same folder again turns the filter off.
  SendMessageW(box, LB_SETSEL, TRUE, 0);
  orvel::HeaderSortClick(6);
  EXPECT_FALSE(orvel::memberList().filterActive);
  EXPECT_EQ(ListNames().size(), 3u);
  // Any open that is no reload starts without a filter.
  orvel::SetListFilter(L"dir/");
  ASSERT_TRUE(orvel::OpenArchiveList(arc.c_str(), orvel::kOpenInteractive));
  EXPECT_FALSE(orvel::memberList().filterActive);
}

TEST_F(MemberListTest, ZipLibraryListedFromItsVerboseText) {
  orvel::settings().use7ZipForZip = 0;
  const std::string listing =
             "Archive:  x.zip\r\n"
             " Length   Method    Size  Ratio   Date   Time   CRC-32    Name\r\n"
             " --------  ------  ------- -----   ----   ----   ------    ----\r\n"
             "     1000  Defl:N      450  55%  05-12-31 12:34  1234abcd  dir/name with blanks.txt\r\n"
             "        0  Stored        0   0%  95-12-31 01:02  00000000  dir/\r\n"
             "       10  Stored       10   0%  95-12-31 01:02  00000000  a\r\n"
             " --------          -------  ---                            -------\r\n";
  ASSERT_TRUE(ListThroughFake(L"mixed", orvel::kSlotZip, L"OV_FAKE_UNZIP32_OUTPUT", listing, orvel::ListArchiveByText,
                              L"x.zip"));
  EXPECT_FALSE(orvel::memberList().listedByQuery);
  std::vector<std::wstring> lines = ListLines();
  ASSERT_EQ(lines.size(), 2u);  // the directory entry is not listed
  // Folders first; the directory entry takes no sequence number.
  EXPECT_EQ(lines[0], L"             1,000 2005/12/31 12:34     45.0% Defl:N                   1 ---w-  dir/name with blanks.txt");
  EXPECT_EQ(lines[1], L"                10 1995/12/31 01:02    100.0% Stored                   2 ---w-  a");
  EXPECT_NE(ovtest::FakeCalls(L"unzip32.dll").find("Command"), std::string::npos);
}

TEST_F(MemberListTest, IshFilesListedFromTheLibrarysFileList) {
  const std::string list =
             "ish file list\r\n"
             "----------\r\n"
             "dir/a.txt   extra\r\n"
             "            1234  105-12-31 12:34:56\r\n"
             "old.doc\r\n"
             "            77  95-01-02 01:02:03\r\n"
             "----------\r\n";
  ASSERT_TRUE(ListThroughFake(L"ish", orvel::kSlotIsh, L"OV_FAKE_ISH32_OUTPUT", list, orvel::ListIshFile, L"x.ish"));
  EXPECT_EQ(ListLines(), (std::vector<std::wstring>{
                             L"             1,234 2005/12/31 12:34:56        -Ish-                    1 ---w-  dir\\a.txt",
                             L"                77 1995/01/02 01:02:03        -Ish-                    2 ---w-  old.doc"}));
  // A failing file list (the fake's output file is missing): the specified message, no list.
  ovtest::MessageBoxCatcher catcher;
  EXPECT_FALSE(ListThroughFake(L"ish", orvel::kSlotIsh, L"OV_FAKE_ISH32_OUTPUT", "", orvel::ListIshFile, L"x.ish"));
  ASSERT_EQ(catcher.boxes.size(), 1u);
  EXPECT_EQ(catcher.boxes[0].text, L"Could not get data in archives.");
  EXPECT_EQ(orvel::memberList().memberCount, 0u);
}

TEST_F(MemberListTest, FilesThatAreNoArchives) {
  dir_.write(L"notes.txt", "just some text, no archive at all");
  std::wstring path = dir_.file(L"notes.txt");
  {
    ovtest::MessageBoxCatcher catcher;
    EXPECT_FALSE(orvel::OpenArchiveList(path.c_str(), orvel::kOpenInteractive));
    ASSERT_EQ(catcher.boxes.size(), 1u) << orvel::memberList().openResult;
    EXPECT_EQ(catcher.boxes[0].caption, L"Orvel Error Report");
    EXPECT_EQ(catcher.boxes[0].text, L"[" + path + L"]\r\nThis file is not archives.");
  }
  EXPECT_EQ(orvel::memberList().openResult, orvel::kOpenNotArchive);
  {
    ovtest::MessageBoxCatcher catcher;
    EXPECT_FALSE(orvel::OpenArchiveList(path.c_str(), orvel::kOpenQuiet));
    EXPECT_TRUE(catcher.boxes.empty());
  }
  EXPECT_EQ(ovtest::WindowText(main_), L"Orvel - No File");
  EXPECT_EQ(SendMessageW(orvel::ListBox(), LB_GETCOUNT, 0, 0), 0);
}

TEST_F(MemberListTest, DamagedTruncatedAndHugeArchivesEndCleanly) {
  // Members of 3,000,000,000 bytes each: totals above 4 GiB; a size field of
  // 0xFFFFFFFF counts as 0.
  std::string big = ovtest::StoredLevel0Member("a.bin", 3000000000u, "") +
                    ovtest::StoredLevel0Member("b.bin", 3000000000u, "") +
                    ovtest::StoredLevel0Member("c.bin", 0xFFFFFFFFu, "") + std::string(1, '\0');
  dir_.write(L"big.lzh", big);
  struct Case {
    const wchar_t* name;
    std::string bytes;
  } cases[] = {
      {L"big.lzh", big},
      {L"cut.lzh", big.substr(0, 30)},
      {L"flipped.lzh", [&] {
         std::string b = ovtest::StoredLevel0Member("x.txt", 5, "hello") + ovtest::StoredLevel0Member("y.txt", 5, "world");
         b[1] = static_cast<char>(b[1] ^ 0x5A);  // header checksum
         b[b.size() - 8] = static_cast<char>(0xFF);
         return b;
       }()},
  };
  const std::vector<std::wstring> specified = {L"Could not get data in archives.",
                                               L"This file is not archives.", L"Not found archives."};
  for (const Case& c : cases) {
    SCOPED_TRACE(ovtest::Utf8(c.name));
    dir_.write(c.name, c.bytes);
    ovtest::MessageBoxCatcher catcher;
    bool ok = orvel::OpenArchiveList(dir_.file(c.name).c_str(), orvel::kOpenInteractive);
    for (const auto& box : catcher.boxes) {
      bool known = false;
      for (const std::wstring& s : specified) known |= box.text.find(s) != std::wstring::npos;
      // The library's own reports name the damage; Orvel's are the specified texts.
      if (box.caption == L"Orvel Error Report") {
        EXPECT_TRUE(known) << ovtest::Utf8(box.text);
      }
    }
    if (std::wstring(c.name) == L"big.lzh") {
      ASSERT_TRUE(ok);
      EXPECT_EQ(orvel::memberList().memberCount, 3u);
      // The 64-bit size query gives the full 4 GiB - 1 of the last one.
      EXPECT_EQ(orvel::memberList().totalSize, 6000000000ull + 0xFFFFFFFFull);
      EXPECT_EQ(StatusText(1), L"3 files");
      EXPECT_EQ(ListLines().front().substr(0, 18), L"     3,000,000,000");
      EXPECT_EQ(ListLines().back().substr(0, 18), L"     4,294,967,295");
    } else if (ok) {
      EXPECT_LE(orvel::memberList().memberCount, 2u);
    }
  }
}

std::string ManyMembers(int count) {
  std::string arc;
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%05d.txt", i);
    arc += ovtest::StoredLevel0Member(name, 1, "x");
  }
  return arc + '\0';
}

TEST_F(MemberListTest, ThirtyThousandAndOneMembersArePaged) {
  dir_.write(L"many.lzh", ManyMembers(30001));
  ASSERT_TRUE(orvel::OpenArchiveList(dir_.file(L"many.lzh").c_str(), orvel::kOpenInteractive));
  HWND box = orvel::ListBox();
  EXPECT_EQ(SendMessageW(box, LB_GETCOUNT, 0, 0), 30000);
  EXPECT_EQ(StatusText(1), L"30001 files");
  // Down on the last line shows the page with the single last member.
  EXPECT_FALSE(orvel::ListPageKey(VK_DOWN, false, 10));
  EXPECT_TRUE(orvel::ListPageKey(VK_DOWN, false, 29999));
  EXPECT_EQ(ListNames(), std::vector<std::wstring>{L"f30000.txt"});
  EXPECT_EQ(StatusText(1), L"30001 files");
  EXPECT_TRUE(orvel::ListPageKey(VK_UP, true, 0));
  EXPECT_EQ(SendMessageW(box, LB_GETCOUNT, 0, 0), 30000);
  EXPECT_EQ(orvel::memberList().pageStart, 0u);
}

TEST_F(MemberListTest, AHundredThousandMembersFillFourPages) {
  dir_.write(L"huge.lzh", ManyMembers(100000));
  ASSERT_TRUE(orvel::OpenArchiveList(dir_.file(L"huge.lzh").c_str(), orvel::kOpenInteractive));
  EXPECT_EQ(orvel::memberList().memberCount, 100000u);
  EXPECT_EQ(StatusText(1), L"100000 files");
  for (uint32_t page = 1; page < 4; ++page) EXPECT_TRUE(orvel::ListPageKey(VK_NEXT, true, 0));
  EXPECT_EQ(orvel::memberList().pageStart, 90000u);
  EXPECT_EQ(SendMessageW(orvel::ListBox(), LB_GETCOUNT, 0, 0), 10000);
  EXPECT_FALSE(orvel::ListPageKey(VK_NEXT, true, 0));
}

}  // namespace
