// View, edit, program choice and the settings commands sent to the assembled
// main window (the program's menus, in this process) on an archive that
// OVLZH32 made: the "File view" text, an edited member in a folder written
// back once the user is back in the window, the stored program choices, the
// stored settings and the menu states that follow them. With OV_EDIT_DIR
// set, the written-back archive and the tree it must hold are kept there for
// tests/frontend/ops/check_workflow.sh (lhasa).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/drivers/driver_fixture.h"
#include "frontend/ops/edit_watch.h"
#include "frontend/ops/extract_workflow.h"
#include "frontend/ops/program_table.h"
#include "frontend/ops/run_operation.h"
#include "frontend/ops/settings_dialog_ids.h"
#include "frontend/ops/settings_dialogs.h"
#include "frontend/shell/interface_texts.h"
#include "frontend/shell/log_dialog.h"
#include "frontend/shell/platform_info.h"
#include "frontend/shell/settings.h"
#include "frontend/window/archive_commands.h"
#include "frontend/window/list_window.h"
#include "frontend/window/main_window.h"
#include "frontend/window/main_window_fixture.h"
#include "frontend/window/member_list.h"
#include "support/dialog_helpers.h"
#include "support/engine_dll.h"
#include "support/gui.h"

namespace {

using orvel::CommandAction;
using Box = ovtest::MessageBoxCatcher::Box;

constexpr int kView = 206, kChooseProgram = 207, kEdit = 210, kSetOption = 301, kSetReference = 303,
              kSetLzh = 310, kUseDirectoryPath = 331;

bool Grayed(HMENU menu, UINT id) { return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) != 0; }
bool Checked(HMENU menu, UINT id) { return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_CHECKED) != 0; }

// Lets the window's timers and posted messages run for a while.
void PumpFor(DWORD ms, bool (*done)() = nullptr) {
  const DWORD end = GetTickCount() + ms;
  while (GetTickCount() < end && !(done && done())) {
    orvel::PumpMessages();
    Sleep(10);
  }
}

class ViewEditWindow : public ovtest::DriverLayerTest {
 protected:
  void SetUp() override {
    DriverLayerTest::SetUp();
    orvel::platformInfo() = orvel::ClassifyPlatform({2, 6, 1}, true);
    orvel::RegisterListingRoutines();
    orvel::RegisterFormatDialogs();
    resources_ = LoadLibraryExW(L"orvel.exe", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(resources_, nullptr);
    orvel::SetWindowResources(resources_);
    ASSERT_NE(orvel::ProbeDrivers(orvel::kAllSlots), 0);
    ASSERT_STREQ(orvel::driverState().currentDriver->libraryFile, L"ovlzh32.dll");
    static bool registered = orvel::RegisterMainWindowClass(GetModuleHandleW(nullptr), L"none");
    ASSERT_TRUE(registered);

    for (const wchar_t* d : {L"src", L"src\\docs", L"out"}) CreateDirectoryW(dir_.file(d).c_str(), nullptr);
    dir_.write(L"src\\docs\\a.txt", "first\r\n");
    dir_.write(L"src\\b.txt", "bee\r\n");
    dir_.write(L"src\\bin.dat", std::string("BIN\x01\0\x7F\0 rest", 12));
    archive_ = dir_.file(L"arc.lzh");
    {
      ovtest::EngineDll engine;
      ASSERT_EQ(engine.RunW(L"a -gm1 -x1 \"" + archive_ + L"\" \"" + dir_.file(L"src") + L"\\\" docs\\a.txt b.txt bin.dat"),
                0);
    }

    orvel::InstallEnglishTexts();
    main_ = orvel::CreateMainWindow(GetModuleHandleW(nullptr), 20, 20, 640, 360);
    ASSERT_NE(main_, nullptr);
    menu_ = LoadMenuW(resources_, orvel::texts().mainMenu);
    SetMenu(main_, menu_);
    ShowWindow(main_, SW_SHOW);
    orvel::OrvelSettings& st = orvel::settings();
    wcscpy(st.workDir, (work_.path() + L"\\").c_str());
    st.overWriteMode = 0;
    orvel::WriteSettingString(orvel::kSectionSettings, L"LZHAddOption", L"-gm1", L"");
    orvel::InstallArchiveCommands();
    ASSERT_TRUE(orvel::OpenArchiveList(archive_.c_str(), orvel::kOpenInteractive));
  }
  void TearDown() override {
    ovtest::UnplugArchiveCommands();
    for (orvel::EditWatchEntry& e : orvel::editWatch())
      if (e.process) CloseHandle(e.process);
    orvel::editWatch().clear();
    ovtest::CloseMainWindowAndList(main_);
    orvel::SetWindowResources(nullptr);
    if (resources_) FreeLibrary(resources_);
    DriverLayerTest::TearDown();
  }
  void Command(int id) { SendMessageW(main_, WM_COMMAND, id, 0); }
  // Selects the lines of these member paths only.
  void Select(const std::vector<std::wstring>& names) {
    HWND box = orvel::ListBox();
    SendMessageW(box, LB_SETSEL, FALSE, -1);
    const LRESULT n = SendMessageW(box, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      std::wstring line(static_cast<size_t>(SendMessageW(box, LB_GETTEXTLEN, i, 0)) + 1, L'\0');
      line.resize(static_cast<size_t>(SendMessageW(box, LB_GETTEXT, i, reinterpret_cast<LPARAM>(line.data()))));
      for (const std::wstring& name : names)
        if (line.size() > 80 && line.substr(80) == name) SendMessageW(box, LB_SETSEL, TRUE, i);
    }
    orvel::RefreshMenuStates();
  }
  // A member as the archive now holds it, extracted by OVLZH32.
  std::string Member(const std::wstring& member) {
    const std::wstring out = dir_.file(L"out");
    ovtest::EngineDll engine;
    EXPECT_EQ(engine.RunW(L"x -gm1 \"" + archive_ + L"\" \"" + out + L"\\\" " + member), 0);
    std::wstring file = member;
    for (wchar_t& c : file)
      if (c == L'/') c = L'\\';
    const std::string bytes = dir_.exists(L"out\\" + file) ? dir_.read(L"out\\" + file) : "(missing)";
    DeleteFileW((out + L"\\" + file).c_str());
    return bytes;
  }

  HMODULE resources_ = nullptr;
  HWND main_ = nullptr;
  HMENU menu_ = nullptr;
  ovtest::TempDir dir_;
  ovtest::TempDir work_;
  std::wstring archive_;
};

// The boxes and dialogs of the test, answered as a user would.
struct Answers {
  std::wstring program;  // typed into a program dialog
  std::vector<std::wstring> viewed;
  bool picture = false;
};
int Answer(HWND box, const Box& seen, void* context) {
  Answers& a = *static_cast<Answers*>(context);
  if (seen.caption == L"File view") {
    a.viewed.push_back(ovtest::ControlText(box, orvel::kLogTextId));
    if (a.picture) ovtest::KeepDialogPicture(box, L"orvel-file-view");
    return IDOK;
  }
  if (GetDlgItem(box, IDC_EXE_PROGRAM) || GetDlgItem(box, IDC_REL_PROGRAM)) {
    SetDlgItemTextW(box, GetDlgItem(box, IDC_EXE_PROGRAM) ? IDC_EXE_PROGRAM : IDC_REL_PROGRAM, a.program.c_str());
    return IDOK;
  }
  if (seen.caption == L"saving edited file") {
    ovtest::KeepDialogPicture(box, L"orvel-saving-edited-file");
    return IDYES;
  }
  return IDOK;
}

}  // namespace

TEST_F(ViewEditWindow, ViewEditAndProgramChoiceOnTheListedArchive) {
  ovtest::MessageBoxCatcher catcher;
  Answers answers;
  catcher.pick = Answer;
  catcher.context = &answers;

  // View and Edit take exactly one line.
  Select({L"b.txt", L"bin.dat"});
  EXPECT_TRUE(Grayed(menu_, kView));
  EXPECT_TRUE(Grayed(menu_, kEdit));
  Select({L"b.txt"});
  EXPECT_FALSE(Grayed(menu_, kView));
  EXPECT_FALSE(Grayed(menu_, kEdit));

  // View: the text member as it is, the binary one to its end.
  Command(kView);
  answers.picture = true;
  Select({L"bin.dat"});
  Command(kView);
  answers.picture = false;
  ASSERT_EQ(answers.viewed.size(), 2u);
  EXPECT_FALSE(orvel::memberList().listingBusy);
  EXPECT_FALSE(orvel::IsBusy());
  EXPECT_EQ(answers.viewed[0], L"bee\r\n");
  EXPECT_EQ(answers.viewed[1], std::wstring(L"BIN\x01 \x7F  rest"));

  // Edit the member in a folder with the stored program: nothing is asked
  // while it runs; once it has ended and the user is back in the window,
  // Yes writes it back into its folder.
  const std::wstring editor = ovtest::FakeScenarioDir(L"") + L"test_editor.exe";
  orvel::StoreProgramFor(L"txt", {editor, orvel::kLaunchQuoted});
  Select({L"docs/a.txt"});
  const size_t before = catcher.boxes.size();
  SetEnvironmentVariableW(L"OV_TEST_EDITOR_DELAY_MS", L"1500");
  Command(kEdit);
  SetEnvironmentVariableW(L"OV_TEST_EDITOR_DELAY_MS", nullptr);
  ASSERT_EQ(orvel::editWatch().size(), 1u);
  const HANDLE editing = orvel::editWatch().front().process;
  ASSERT_NE(editing, nullptr);
  // Back in the window while the editor is still open: nothing is asked.
  SendMessageW(main_, WM_ACTIVATE, WA_ACTIVE, 0);
  PumpFor(300);
  ASSERT_EQ(WaitForSingleObject(editing, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(catcher.boxes.size(), before);
  EXPECT_EQ(orvel::editWatch().size(), 1u);
  ASSERT_EQ(WaitForSingleObject(editing, 20000), WAIT_OBJECT_0);
  SendMessageW(main_, WM_ACTIVATE, WA_ACTIVE, 0);
  PumpFor(5000, [] { return orvel::editWatch().empty(); });
  ASSERT_TRUE(orvel::editWatch().empty());
  ASSERT_EQ(catcher.boxes.size(), before + 1);
  EXPECT_EQ(catcher.boxes.back().caption, L"saving edited file");
  EXPECT_EQ(Member(L"docs/a.txt"), "first\r\nedited\r\n");
  EXPECT_EQ(Member(L"a.txt"), "(missing)");  // not added beside the others without its folder
  EXPECT_EQ(Member(L"b.txt"), "bee\r\n");

  // A program chosen in "Specify executing file" runs the member without a
  // watch and heads the stored history.
  answers.program = editor;
  Select({L"b.txt"});
  Command(kChooseProgram);
  EXPECT_TRUE(orvel::editWatch().empty());
  const std::vector<std::wstring> history = orvel::ReadProgramHistory();
  ASSERT_FALSE(history.empty());
  EXPECT_EQ(history.front(), editor + L",0");
  EXPECT_EQ(Member(L"b.txt"), "bee\r\n");

  if (const char* keep = std::getenv("OV_EDIT_DIR")) {
    const std::wstring out(keep, keep + strlen(keep));
    orvel::CreateDirectoryLevels(out + L"\\expected\\docs");
    CopyFileW(archive_.c_str(), (out + L"\\saved.lzh").c_str(), FALSE);
    dir_.write(L"expected-a.txt", "first\r\nedited\r\n");
    CopyFileW(dir_.file(L"expected-a.txt").c_str(), (out + L"\\expected\\docs\\a.txt").c_str(), FALSE);
    CopyFileW(dir_.file(L"src\\b.txt").c_str(), (out + L"\\expected\\b.txt").c_str(), FALSE);
    CopyFileW(dir_.file(L"src\\bin.dat").c_str(), (out + L"\\expected\\bin.dat").c_str(), FALSE);
  }
}

TEST_F(ViewEditWindow, SettingsCommandsStoreTheirValuesAndTheMenuFollows) {
  ovtest::MessageBoxCatcher catcher;
  orvel::OrvelSettings& st = orvel::settings();
  const bool extractDir = st.extractDir != 0;
  EXPECT_EQ(Checked(menu_, kUseDirectoryPath), extractDir);

  // Option setting: "E&Xtract directory" turned over; the menu's check mark follows.
  catcher.pick = [](HWND box, const Box&, void*) {
    SendDlgItemMessageW(box, IDC_OPT_EXTRACT_DIR, BM_CLICK, 0, 0);
    return static_cast<int>(IDOK);
  };
  Command(kSetOption);
  ASSERT_EQ(catcher.boxes.size(), 1u);
  EXPECT_EQ(catcher.boxes[0].caption, L"Set option (ovlzh32.dll)");
  EXPECT_EQ(st.extractDir != 0, !extractDir);
  EXPECT_EQ(Checked(menu_, kUseDirectoryPath), !extractDir);

  // Reference: the program for the selected member's extension.
  Answers answers;
  answers.program = L"C:\\tools\\viewer.exe";
  catcher.pick = Answer;
  catcher.context = &answers;
  Select({L"docs/a.txt"});
  Command(kSetReference);
  ASSERT_EQ(catcher.boxes.size(), 2u);
  EXPECT_EQ(orvel::StoredProgramFor(L"txt").program, L"C:\\tools\\viewer.exe");

  // The LZH settings: "lh7 (64KB)" chosen is stored and sent with the next adding.
  catcher.pick = [](HWND box, const Box&, void*) {
    SendDlgItemMessageW(box, IDC_LZH_METHOD, CB_SETCURSEL, 4, 0);
    SendMessageW(box, WM_COMMAND, MAKEWPARAM(IDC_LZH_METHOD, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(box, IDC_LZH_METHOD)));
    return static_cast<int>(IDOK);
  };
  Command(kSetLzh);
  ASSERT_EQ(catcher.boxes.size(), 3u);
  EXPECT_EQ(catcher.boxes[2].caption, L"Setting of LZH archives");
  EXPECT_EQ(st.lzhMethodMode, 7);
  // Cancel changes nothing.
  catcher.pick = [](HWND box, const Box&, void*) {
    SendDlgItemMessageW(box, IDC_LZH_METHOD, CB_SETCURSEL, 0, 0);
    return static_cast<int>(IDCANCEL);
  };
  Command(kSetLzh);
  EXPECT_EQ(st.lzhMethodMode, 7);
}

TEST_F(ViewEditWindow, DoubleClickAndEnterOpenTheCaretLine) {
  ovtest::MessageBoxCatcher catcher;
  orvel::StoreProgramFor(L"txt", {ovtest::FakeScenarioDir(L"") + L"test_editor.exe", orvel::kLaunchQuoted});
  HWND box = orvel::ListBox();
  const auto send = [&](WORD code) {
    SendMessageW(GetParent(box), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(box), code), reinterpret_cast<LPARAM>(box));
    PumpFor(300, [] { return !orvel::editWatch().empty(); });
  };
  std::wstring scratch;
  ASSERT_TRUE(orvel::ScratchDirectory(work_.path() + L"\\", archive_, &scratch));

  // Two lines selected, the caret on b.txt: b.txt alone is opened, for
  // editing while "Cause &Edit file" is on.
  orvel::settings().causeEdit = 1;
  Select({L"b.txt", L"docs/a.txt"});
  LRESULT caret = -1;
  for (LRESULT i = 0; i < SendMessageW(box, LB_GETCOUNT, 0, 0); ++i)
    if (SendMessageW(box, LB_GETTEXTLEN, i, 0) == 85) caret = i;  // the line of "b.txt"
  ASSERT_GE(caret, 0);
  SendMessageW(box, LB_SETCARETINDEX, caret, FALSE);
  send(LBN_DBLCLK);
  ASSERT_EQ(orvel::editWatch().size(), 1u);
  EXPECT_EQ(orvel::editWatch().front().memberPath, L"b.txt");
  ASSERT_EQ(WaitForSingleObject(orvel::editWatch().front().process, 20000), WAIT_OBJECT_0);
  CloseHandle(orvel::editWatch().front().process);
  orvel::editWatch().clear();

  // Off, and for Enter always: the member runs in its program, unwatched.
  orvel::settings().causeEdit = 0;
  for (WORD how : {WORD{LBN_DBLCLK}, WORD{0}}) {
    DeleteFileW((scratch + L"b.txt").c_str());
    Select({L"b.txt"});  // the list was read again after the last opening
    if (how) {
      send(how);
    } else {
      SendMessageW(box, WM_CHAR, VK_RETURN, 0);
      PumpFor(300);
    }
    EXPECT_TRUE(orvel::editWatch().empty());
    // The stand-in editor changes the file it was given.
    const DWORD end = GetTickCount() + 10000;
    std::string text;
    while (GetTickCount() < end && text.find("edited") == std::string::npos) {
      HANDLE f = CreateFileW((scratch + L"b.txt").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
      if (f != INVALID_HANDLE_VALUE) {
        char bytes[64];
        DWORD got = 0;
        ReadFile(f, bytes, sizeof bytes, &got, nullptr);
        CloseHandle(f);
        text.assign(bytes, got);
      }
      Sleep(20);
    }
    EXPECT_EQ(text, "bee\r\nedited\r\n") << how;
  }
  EXPECT_TRUE(catcher.boxes.empty());
}

TEST_F(ViewEditWindow, TwoMembersOfOneNameEditedSideBySide) {
  CreateDirectoryW(dir_.file(L"src\\other").c_str(), nullptr);
  dir_.write(L"src\\other\\a.txt", "other\r\n");
  {
    ovtest::EngineDll engine;
    ASSERT_EQ(engine.RunW(L"a -gm1 -x1 \"" + archive_ + L"\" \"" + dir_.file(L"src") + L"\\\" other\\a.txt"), 0);
  }
  orvel::ReloadArchiveList();
  ovtest::MessageBoxCatcher catcher;
  catcher.pick = [](HWND, const Box& seen, void*) {
    return static_cast<int>(seen.caption == L"saving edited file" ? IDYES : IDOK);
  };
  orvel::StoreProgramFor(L"txt", {ovtest::FakeScenarioDir(L"") + L"test_editor.exe", orvel::kLaunchQuoted});
  // Both editors stay open together: the second copy must not take the place of the first.
  SetEnvironmentVariableW(L"OV_TEST_EDITOR_DELAY_MS", L"1500");
  for (const wchar_t* member : {L"docs/a.txt", L"other/a.txt"}) {
    Select({member});
    Command(kEdit);
  }
  SetEnvironmentVariableW(L"OV_TEST_EDITOR_DELAY_MS", nullptr);
  ASSERT_EQ(orvel::editWatch().size(), 2u);
  EXPECT_NE(orvel::editWatch().front().extractedPath, orvel::editWatch().back().extractedPath);
  for (const orvel::EditWatchEntry& e : orvel::editWatch())
    ASSERT_EQ(WaitForSingleObject(e.process, 20000), WAIT_OBJECT_0);
  SendMessageW(main_, WM_ACTIVATE, WA_ACTIVE, 0);
  PumpFor(5000, [] { return orvel::editWatch().empty(); });
  EXPECT_TRUE(orvel::editWatch().empty());
  EXPECT_EQ(catcher.boxes.size(), 2u);
  EXPECT_EQ(Member(L"docs/a.txt"), "first\r\nedited\r\n");
  EXPECT_EQ(Member(L"other/a.txt"), "other\r\nedited\r\n");
}
