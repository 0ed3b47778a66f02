// The writing operations sent to the assembled main window as menu commands,
// the dialogs answered by the test: "Make &SFX" and "conve&Rt" against the
// fake unlha32.dll (the exact command line it received), and their grayed
// state with OVLZH32.
#include <windows.h>

#include <commdlg.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/drivers/driver_fixture.h"
#include "frontend/ops/add_workflow.h"
#include "frontend/ops/extract_workflow.h"
#include "frontend/ops/run_operation.h"
#include "frontend/shell/interface_texts.h"
#include "frontend/shell/platform_info.h"
#include "frontend/shell/recent_lists.h"
#include "frontend/window/archive_commands.h"
#include "frontend/window/main_window.h"
#include "frontend/window/member_list.h"
#include "frontend/window/main_window_helpers.h"
#include "support/engine_dll.h"
#include "support/gui.h"
#include "support/lzh_fixtures.h"

namespace {

using orvel::CommandAction;
using ovtest::MessageBoxCatcher;

constexpr int kMakeSfx = 208, kConvert = 211;

bool Grayed(HMENU menu, UINT id) { return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) != 0; }

// What the fake library received last ("" before any call).
std::string FakeCommand() {
  HMODULE m = GetModuleHandleW(L"unlha32.dll");
  auto last = m ? reinterpret_cast<const char*(WINAPI*)()>(
                      reinterpret_cast<void (*)()>(GetProcAddress(m, "FakeLastCommand")))
                : nullptr;
  return last ? last() : "";
}

class ArchiveWindow : public ovtest::DriverLayerTest {
 protected:
  void SetUp() override {
    DriverLayerTest::SetUp();
    orvel::platformInfo() = orvel::ClassifyPlatform({2, 6, 1}, true);
    orvel::RegisterListingRoutines();
    orvel::RegisterArchiveOperation();
    resources_ = LoadLibraryExW(L"orvel.exe", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(resources_, nullptr);
    orvel::SetWindowResources(resources_);
    static bool registered = orvel::RegisterMainWindowClass(GetModuleHandleW(nullptr), L"none");
    ASSERT_TRUE(registered);
    orvel::OrvelSettings& st = orvel::settings();
    wcscpy(st.workDir, work_.path().c_str());
    st.overWriteMode = 0;
    st.makeArcNameDir = 0;
  }
  // The fake unlha32.dll serves the LZH slot; its listing finds one member.
  void UseFakeUnlha() {
    UseScenario(L"lzh");
    SetEnvironmentVariableA("OV_FAKE_UNLHA32_MEMBER", "member.txt");
  }
  void Open() {
    orvel::InstallEnglishTexts();
    ASSERT_NE(orvel::ProbeDrivers(orvel::kAllSlots), 0);
    main_ = orvel::CreateMainWindow(GetModuleHandleW(nullptr), 20, 20, 640, 360);
    ASSERT_NE(main_, nullptr);
    menu_ = LoadMenuW(resources_, orvel::texts().mainMenu);
    SetMenu(main_, menu_);
    orvel::InstallArchiveCommands();
    ShowWindow(main_, SW_SHOW);
    UpdateWindow(main_);
  }
  void TearDown() override {
    ovtest::TearDownMainWindow(main_);
    orvel::SetWindowResources(nullptr);
    if (resources_) FreeLibrary(resources_);
    SetEnvironmentVariableA("OV_FAKE_UNLHA32_MEMBER", nullptr);
    DriverLayerTest::TearDown();
  }
  // A file the fake takes for an LZH archive.
  std::wstring FakeArchive(const std::wstring& name) {
    dir_.write(name, "xx-lh5-fake archive");
    return dir_.file(name);
  }
  void Command(int id) { SendMessageW(main_, WM_COMMAND, id, 0); }
  // own.lzh holding one file, written through OVLZH32 without dialogs.
  bool OwnArchive(const std::wstring& name, const std::string& bytes, orvel::ArchiveView* view) {
    src_.write(name, bytes);
    view->archivePath = dir_.file(L"own.lzh");
    view->isNew = view->isEmpty = true;
    orvel::OperationRun run;
    run.withDialogs = false;
    run.snapshot = orvel::TakeSnapshot(orvel::settings());
    return orvel::AddFiles(nullptr, *view, orvel::AddSourcesFromPaths({src_.file(name)}), run, {}, nullptr);
  }

  HMODULE resources_ = nullptr;
  HWND main_ = nullptr;
  HMENU menu_ = nullptr;
  ovtest::TempDir dir_;
  ovtest::TempDir work_;
  ovtest::TempDir src_;
};

// The answers of one run: the SFX kind and name, the target typed, and what
// the questions get; every dialog seen is named in `seen`.
struct Answers {
  int sfxKind = 5;
  std::wstring sfxName = L"setup";
  std::wstring target;
  int sfxDialog = IDOK, question = IDYES, deleteQuestion = IDYES;
  std::vector<std::wstring> seen;
};

int Answer(HWND box, const MessageBoxCatcher::Box& b, void* context) {
  auto* a = static_cast<Answers*>(context);
  a->seen.push_back(b.caption);
  if (b.caption == L"Select SFX Type") {
    CheckRadioButton(box, 401, 405, 400 + a->sfxKind);
    SetDlgItemTextW(box, 406, a->sfxName.c_str());
    return a->sfxDialog;
  }
  if (GetDlgItem(box, 501)) {
    SetDlgItemTextW(box, 501, a->target.c_str());
    return IDOK;
  }
  if (b.caption == L"Delete Archive file") return a->deleteQuestion;
  if (b.caption.find(L"report") != std::wstring::npos) return IDOK;
  return a->question;
}

TEST_F(ArchiveWindow, SfxAndConvertStayGrayedWithTheOwnLibrary) {
  Open();
  MessageBoxCatcher catcher;
  orvel::ArchiveView view;
  ASSERT_TRUE(OwnArchive(L"a.txt", "alpha", &view));
  ASSERT_TRUE(orvel::OpenArchiveList(view.archivePath.c_str(), orvel::kOpenInteractive));
  orvel::RefreshMenuStates();
  EXPECT_FALSE(Grayed(menu_, 203));
  EXPECT_TRUE(Grayed(menu_, kMakeSfx));
  EXPECT_TRUE(Grayed(menu_, kConvert));
  // Sent anyway (an accelerator, a stale menu): refused without a question.
  const std::string before = dir_.read(L"own.lzh");
  Command(kMakeSfx);
  Command(kConvert);
  EXPECT_TRUE(catcher.boxes.empty());
  EXPECT_TRUE(dir_.read(L"own.lzh") == before);
}

// From the window: a library error shows "Could not extract files." with its
// code and the report ends in the return-code line; a write-protected
// archive offers no writing command and stays as it was.
TEST_F(ArchiveWindow, LibraryErrorsAndWriteProtectionFromTheWindow) {
  Open();
  MessageBoxCatcher catcher;
  orvel::ArchiveView view;
  ASSERT_TRUE(OwnArchive(L"b.bin", ovtest::PartlyPackable(20000, 3), &view));
  std::string bytes = dir_.read(L"own.lzh");
  ASSERT_GT(bytes.size(), 200u);
  bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x5A);  // inside the packed data
  dir_.write(L"own.lzh", bytes);
  orvel::OrvelSettings& st = orvel::settings();
  st.useDefaultDir = 1;
  CreateDirectoryW(dir_.file(L"out").c_str(), nullptr);
  wcscpy(st.defaultDir, dir_.file(L"out").c_str());
  ASSERT_TRUE(orvel::OpenArchiveList(view.archivePath.c_str(), orvel::kOpenInteractive));
  orvel::RefreshMenuStates();
  Command(203);
  std::wstring error, report;
  for (const MessageBoxCatcher::Box& b : catcher.boxes) {
    if (b.caption == L"Orvel Error Report") error = b.text;
    if (b.caption == L"Extracting report") report = b.text;
  }
  EXPECT_EQ(error.rfind(L"Could not extract files. [8", 0), 0u) << ovtest::Utf8(error);
  EXPECT_NE(report.find(L"## DLL return code [8"), std::wstring::npos) << ovtest::Utf8(report);
  EXPECT_TRUE(dir_.read(L"own.lzh") == bytes);

  // Write-protected: delete is grayed, and sent anyway it changes nothing.
  SetFileAttributesW(view.archivePath.c_str(), FILE_ATTRIBUTE_READONLY);
  orvel::CloseArchiveList(false);
  ASSERT_TRUE(orvel::OpenArchiveList(view.archivePath.c_str(), orvel::kOpenInteractive));
  SendMessageW(orvel::ListBox(), LB_SETSEL, TRUE, 0);
  orvel::RefreshMenuStates();
  EXPECT_TRUE(Grayed(menu_, 205));
  const size_t seen = catcher.boxes.size();
  Command(205);
  SetFileAttributesW(view.archivePath.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_TRUE(dir_.read(L"own.lzh") == bytes);
  for (size_t i = seen; i < catcher.boxes.size(); ++i) EXPECT_NE(catcher.boxes[i].caption, L"Deleting comfirmation");
}

TEST_F(ArchiveWindow, MakeSfxAsksTheTypeThenTheDirectoryAndSendsTheSLine) {
  UseFakeUnlha();
  Open();
  ASSERT_STREQ(orvel::driverState().currentDriver->libraryFile, L"unlha32.dll");
  MessageBoxCatcher catcher;
  Answers answers;
  catcher.context = &answers;
  catcher.pick = Answer;
  // Nothing open, then an archive without members: both grayed.
  EXPECT_TRUE(Grayed(menu_, kMakeSfx));
  ASSERT_TRUE(orvel::OpenArchiveList(FakeArchive(L"a.lzh").c_str(), orvel::kOpenInteractive));
  orvel::RefreshMenuStates();
  ASSERT_FALSE(orvel::memberList().noMembers);
  EXPECT_FALSE(Grayed(menu_, kMakeSfx));
  EXPECT_FALSE(Grayed(menu_, kConvert));

  CreateDirectoryW(dir_.file(L"sfx").c_str(), nullptr);
  answers.target = dir_.file(L"sfx");
  Command(kMakeSfx);
  ASSERT_GE(answers.seen.size(), 2u);
  EXPECT_EQ(answers.seen[0], L"Select SFX Type");
  EXPECT_EQ(answers.seen[1], L"SFX Specify directory");
  const std::string line = FakeCommand();
  EXPECT_EQ(line.rfind("s ", 0), 0u) << line;
  // Kind 5: the 32-bit window self-extractor, English messages, the name with "gr".
  EXPECT_NE(line.find(" -gwe3 "), std::string::npos) << line;
  EXPECT_NE(line.find(" \"-grsetup\" "), std::string::npos) << line;
  EXPECT_NE(line.find(ovtest::Utf8(dir_.file(L"sfx\\"))), std::string::npos) << line;
  // The archive shown stays (the self-extractor went into the directory).
  EXPECT_EQ(orvel::memberList().archivePath, dir_.file(L"a.lzh"));

  // Kind 2 for Windows 3.1 with both name conversions; no name, no "gr".
  orvel::settings().changeCapital = orvel::settings().changeAllFile = 1;
  answers = Answers{};
  answers.sfxKind = 2;
  answers.sfxName.clear();
  answers.target = dir_.file(L"sfx");
  Command(kMakeSfx);
  const std::string kind2 = FakeCommand();
  EXPECT_NE(kind2.find(" -jwe1 -i0 -gu "), std::string::npos) << kind2;
  EXPECT_EQ(kind2.find("-gr"), std::string::npos) << kind2;

  // Cancel in either dialog: the library is not called.
  answers = Answers{};
  answers.sfxDialog = IDCANCEL;
  Command(kMakeSfx);
  EXPECT_EQ(FakeCommand(), kind2);
  EXPECT_EQ(answers.seen, std::vector<std::wstring>{L"Select SFX Type"});
}

TEST_F(ArchiveWindow, ConvertRunsYOrJoinsASelfExtractorIntoAPlainArchive) {
  UseFakeUnlha();
  Open();
  MessageBoxCatcher catcher;
  Answers answers;
  catcher.context = &answers;
  catcher.pick = Answer;

  // A plain archive: the question, then y on the archive itself.
  ASSERT_TRUE(orvel::OpenArchiveList(FakeArchive(L"a.lzh").c_str(), orvel::kOpenInteractive));
  orvel::RefreshMenuStates();
  answers.question = IDNO;
  Command(kConvert);
  EXPECT_EQ(answers.seen, std::vector<std::wstring>{L"Converting Confirmation"});
  EXPECT_EQ(catcher.boxes[0].text, L"Convert archives?");
  EXPECT_EQ(FakeCommand(), "");
  answers = Answers{};
  Command(kConvert);
  const std::string y = FakeCommand();
  EXPECT_EQ(y.rfind("y ", 0), 0u) << y;
  EXPECT_NE(y.find(ovtest::Utf8(L"\"" + dir_.file(L"a.lzh") + L"\"")), std::string::npos) << y;

  // A self-extracting file: j into the name with the LZH extension; an
  // existing file of that name goes only after its own question.
  orvel::CloseArchiveList(false);
  const std::wstring exe = FakeArchive(L"setup.exe");
  dir_.write(L"setup.LZH", "older archive");
  ASSERT_TRUE(orvel::OpenArchiveList(exe.c_str(), orvel::kOpenInteractive));
  orvel::RefreshMenuStates();
  ASSERT_FALSE(Grayed(menu_, kConvert));
  answers = Answers{};
  answers.deleteQuestion = IDNO;
  Command(kConvert);
  EXPECT_EQ(answers.seen, (std::vector<std::wstring>{L"Converting Confirmation", L"Delete Archive file"}));
  EXPECT_EQ(catcher.boxes.back().text,
            L"[" + dir_.file(L"setup.LZH") + L"]\r\nThe archive file will be deleted.  Proceed?");
  EXPECT_EQ(dir_.read(L"setup.LZH"), "older archive");
  EXPECT_EQ(FakeCommand(), y);

  answers = Answers{};
  Command(kConvert);
  EXPECT_FALSE(dir_.exists(L"setup.LZH"));
  const std::string j = FakeCommand();
  EXPECT_EQ(j.rfind("j ", 0), 0u) << j;
  const size_t target = j.find(ovtest::Utf8(L"\"" + dir_.file(L"setup.LZH") + L"\""));
  const size_t source = j.find(ovtest::Utf8(L"\"" + exe + L"\""));
  ASSERT_NE(target, std::string::npos) << j;
  EXPECT_GT(source, target) << j;
  EXPECT_EQ(dir_.read(L"setup.exe"), "xx-lh5-fake archive");
}

// A user's run against OVLZH32, every step a menu command or a drop on the
// window and every dialog answered here: a new LZH archive, a folder tree
// dropped into it, the list, the extraction into the archive-named
// directory, two members deleted, one renamed, the test, the save under
// another name. With OV_WORKFLOW_DIR set, the saved archive and the tree it
// must hold are kept there for lhasa (tests/frontend/ops/check_workflow.sh).
struct UserRun {
  std::wstring rename, saveAs;
  std::vector<std::wstring> seen;
};

int AnswerUser(HWND box, const MessageBoxCatcher::Box& b, void* context) {
  auto* u = static_cast<UserRun*>(context);
  u->seen.push_back(b.caption);
  if (b.caption == L"Saving archives.") {
    if (HWND child = FindWindowExW(box, nullptr, L"#32770", nullptr)) SetDlgItemTextW(child, 1151, u->saveAs.c_str());
    return IDOK;
  }
  if (!u->rename.empty() && GetDlgItem(box, 101) && b.caption == L"Change file name") {
    // The library's own name dialog of the rename: its edit holds the member path.
    SetDlgItemTextW(box, 101, u->rename.c_str());
    return IDOK;
  }
  // The reports (the rename's is "File view"), and the format of the new archive (LZH chosen).
  if (b.caption.find(L"report") != std::wstring::npos || b.caption == L"File view" ||
      b.caption == L"Create new archive")
    return IDOK;
  return IDYES;
}


TEST_F(ArchiveWindow, EndToEndFromTheWindowWithTheOwnLibrary) {
  const std::vector<std::pair<std::wstring, std::string>> files = {{L"tree\\a.txt", "alpha\r\n"},
                                                                   {L"tree\\sub\\b.bin", ovtest::PartlyPackable(70000, 7)},
                                                                   {L"tree\\sub\\deep\\c.txt", std::string(3000, 'c')},
                                                                   {L"tree\\sub\\d.txt", "delta"}};
  for (const wchar_t* d : {L"tree", L"tree\\sub", L"tree\\sub\\deep", L"out", L"saved"})
    CreateDirectoryW(dir_.file(d).c_str(), nullptr);
  for (const auto& [name, bytes] : files) dir_.write(name, bytes);
  orvel::OrvelSettings& st = orvel::settings();
  st.useDefaultDir = 1;
  wcscpy(st.defaultDir, dir_.file(L"out").c_str());
  st.makeArcNameDir = 0x10;  // "&Create" the directory named after the archive
  Open();
  MessageBoxCatcher catcher;
  UserRun user;
  catcher.context = &user;
  catcher.pick = AnswerUser;

  // A new LZH archive ("Create with selecting &Type", "&LzhFile"), then the tree dropped on it.
  Command(121);
  const std::wstring created = orvel::memberList().archivePath;
  EXPECT_EQ(created, work_.path() + L"\\NEWARC.LZH");
  SendMessageW(main_, WM_DROPFILES, reinterpret_cast<WPARAM>(ovtest::DropBlock(dir_.file(L"tree"))), 0);
  std::vector<std::wstring> listed = ovtest::ListNames();
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::wstring>{L"tree/a.txt", L"tree/sub/b.bin", L"tree/sub/d.txt",
                                               L"tree/sub/deep/c.txt"}));
  ASSERT_NE(GetFileAttributesW(created.c_str()), INVALID_FILE_ATTRIBUTES);

  // Extract everything into the directory named after the archive; compared byte for byte.
  Command(203);
  for (const auto& [name, bytes] : files) EXPECT_TRUE(dir_.read(L"out\\NEWARC\\" + name) == bytes) << ovtest::Utf8(name);

  // Two members deleted, one renamed; the list follows.
  auto select = [](const std::vector<std::wstring>& names) {
    HWND box = orvel::ListBox();
    SendMessageW(box, LB_SETSEL, FALSE, -1);
    const std::vector<std::wstring> lines = ovtest::ListNames();
    for (size_t i = 0; i < lines.size(); ++i)
      if (std::find(names.begin(), names.end(), lines[i]) != names.end())
        SendMessageW(box, LB_SETSEL, TRUE, static_cast<LPARAM>(i));
    orvel::RefreshMenuStates();
  };
  select({L"tree/a.txt", L"tree/sub/deep/c.txt"});
  Command(205);
  listed = ovtest::ListNames();
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::wstring>{L"tree/sub/b.bin", L"tree/sub/d.txt"}));
  user.rename = L"tree/sub/renamed.txt";
  select({L"tree/sub/d.txt"});
  Command(209);
  user.rename.clear();
  listed = ovtest::ListNames();
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::wstring>{L"tree/sub/b.bin", L"tree/sub/renamed.txt"}));

  // The test, then "&Save archives...": the list shows the saved archive.
  const size_t before = catcher.boxes.size();
  Command(212);
  ASSERT_GT(catcher.boxes.size(), before);
  EXPECT_EQ(user.seen[user.seen.size() - 3], L"Change file name");
  EXPECT_EQ(catcher.boxes[before].caption, L"Processing report");
  EXPECT_EQ(catcher.boxes[before].text.find(L"## DLL return code"), std::wstring::npos);
  user.saveAs = dir_.file(L"saved\\backup.lzh");
  Command(104);
  EXPECT_EQ(orvel::memberList().archivePath, dir_.file(L"saved\\backup.LZH"));
  EXPECT_EQ(GetFileAttributesW(created.c_str()), INVALID_FILE_ATTRIBUTES);
  listed = ovtest::ListNames();
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::wstring>{L"tree/sub/b.bin", L"tree/sub/renamed.txt"}));
  UpdateWindow(main_);
  EXPECT_TRUE(ovtest::KeepWindowPicture(main_, L"orvel-main-after-workflow"));
  // Convert is not offered by this library.
  EXPECT_TRUE(Grayed(menu_, kConvert));

  if (const char* keep = std::getenv("OV_WORKFLOW_DIR")) {
    std::wstring out(keep, keep + strlen(keep));
    CreateDirectoryW(out.c_str(), nullptr);
    CopyFileW(orvel::memberList().archivePath.c_str(), (out + L"\\saved.lzh").c_str(), FALSE);
    // The folders were dropped, so their entries stay: deep/ without its file.
    orvel::CreateDirectoryLevels(out + L"\\expected\\tree\\sub\\deep");
    CopyFileW(dir_.file(L"tree\\sub\\b.bin").c_str(), (out + L"\\expected\\tree\\sub\\b.bin").c_str(), FALSE);
    CopyFileW(dir_.file(L"tree\\sub\\d.txt").c_str(), (out + L"\\expected\\tree\\sub\\renamed.txt").c_str(), FALSE);
  }
}

// "Make &SFX" while adding: the type dialog, then the archive shown takes
// ".EXE" (".exe" with "&Small capital extend").
TEST_F(ArchiveWindow, SfxWhileAddingRenamesTheArchiveShown) {
  UseFakeUnlha();
  Open();
  ASSERT_TRUE(orvel::driverState().currentDriver->writerTwin->sfxWhileAdding);
  MessageBoxCatcher catcher;
  Answers answers;
  answers.sfxKind = 4;
  catcher.context = &answers;
  catcher.pick = Answer;
  ovtest::TempDir src;
  src.write(L"a.txt", "alpha");
  for (int lower : {0, 1}) {
    SCOPED_TRACE(lower);
    orvel::settings().smallCapitalExtend = lower;
    orvel::ArchiveView view;
    view.archivePath = FakeArchive(L"pack.lzh");
    orvel::OperationRun run;
    run.snapshot = orvel::TakeSnapshot(orvel::settings());
    orvel::AddChoices choices;
    choices.sfxWhileAdding = true;
    std::wstring shown;
    ASSERT_TRUE(orvel::AddFiles(main_, view, orvel::AddSourcesFromPaths({src.file(L"a.txt")}), run, choices, &shown));
    EXPECT_EQ(shown, dir_.file(lower ? L"pack.exe" : L"pack.EXE"));
    const std::string line = FakeCommand();
    EXPECT_EQ(line.rfind("u ", 0), 0u) << line;
    EXPECT_NE(line.find(" -gwe1 "), std::string::npos) << line;
  }
  ASSERT_FALSE(answers.seen.empty());
  EXPECT_EQ(answers.seen[0], L"Select SFX Type");
  EXPECT_EQ(std::count(answers.seen.begin(), answers.seen.end(), L"Select SFX Type"), 2);
}

}  // namespace
