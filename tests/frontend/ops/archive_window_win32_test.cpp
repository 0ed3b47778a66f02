// The writing operations sent to the assembled main window as menu commands,
// the dialogs answered by the test: "Make &SFX" and "conve&Rt" against the
// fake unlha32.dll (the exact command line it received), and their grayed
// state with OVLZH32.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frontend/drivers/driver_fixture.h"
#include "frontend/ops/add_workflow.h"
#include "frontend/ops/run_operation.h"
#include "frontend/shell/interface_texts.h"
#include "frontend/shell/platform_info.h"
#include "frontend/shell/recent_lists.h"
#include "frontend/window/archive_commands.h"
#include "frontend/window/main_window.h"
#include "frontend/window/member_list.h"
#include "frontend/window/main_window_teardown.h"
#include "support/engine_dll.h"
#include "support/gui.h"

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

  HMODULE resources_ = nullptr;
  HWND main_ = nullptr;
  HMENU menu_ = nullptr;
  ovtest::TempDir dir_;
  ovtest::TempDir work_;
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
  ovtest::TempDir src;
  src.write(L"a.txt", "alpha");
  orvel::ArchiveView view;
  view.archivePath = dir_.file(L"own.lzh");
  view.isNew = view.isEmpty = true;
  orvel::OperationRun run;
  run.withDialogs = false;
  run.snapshot = orvel::TakeSnapshot(orvel::settings());
  ASSERT_TRUE(orvel::AddFiles(nullptr, view, orvel::AddSourcesFromPaths({src.file(L"a.txt")}), run, {}, nullptr));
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
  answers = Answers{2, L"", dir_.file(L"sfx")};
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
