// Edited members: a member of an LZH archive made by OVLZH32 is extracted,
// opened in a stand-in editor that changes it or leaves it, and the watch
// pass asks about it and writes it back through OVLZH32 with the -gb and -jr
// switches, or leaves the archive byte for byte as it was.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "frontend/drivers/driver_fixture.h"
#include "frontend/ops/edit_watch.h"
#include "frontend/ops/open_member.h"
#include "frontend/ops/program_table.h"
#include "frontend/shell/settings.h"
#include "support/engine_dll.h"
#include "support/gui.h"

namespace orvel {
namespace {

class EditWatchTest : public ::testing::Test {
 protected:
  // Packing with -x1 keeps the docs folder in the stored name, which is why the extraction lands
  // in scratch\docs and the member can later be addressed as docs/a.txt. The last check pins the
  // starting text, so a later difference can only come from the editor or the test itself.
  void SetUp() override {
    ASSERT_TRUE(engine_.loaded());
    for (const wchar_t* d : {L"src", L"src\\docs", L"work", L"scratch"}) CreateDirectoryW(dir_.file(d).c_str(), nullptr);
    dir_.write(L"src\\docs\\a.txt", "first\r\n");
    dir_.write(L"src\\b.txt", "bee\r\n");
    archive_ = dir_.file(L"arc.lzh");
    ASSERT_EQ(engine_.RunW(L"a -gm1 -x1 \"" + archive_ + L"\" \"" + dir_.file(L"src") + L"\\\" docs\\a.txt b.txt"), 0);
    ASSERT_EQ(engine_.RunW(L"x -gm1 \"" + archive_ + L"\" \"" + dir_.file(L"scratch") + L"\\\" docs\\a.txt"), 0);
    extracted_ = dir_.file(L"scratch\\docs\\a.txt");
    ASSERT_EQ(dir_.read(L"scratch\\docs\\a.txt"), "first\r\n");
  }
  // Stored options and program entries would otherwise reach the next test, as they live outside
  // the fixture.
  void TearDown() override {
    editWatch().clear();
    FreeDriverRecords();
    ResetSettings(settings());
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\vandry");
  }

  // Opens the extracted member in the stand-in editor, watched, and waits for it to end.
  void Edit(const wchar_t* how) {
    PROCESS_INFORMATION pi{};
    std::wstring line = L"\"" + ovtest::FakeScenarioDir(L"") + L"test_editor.exe\" \"" + extracted_ + L"\" " + how;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    CloseHandle(pi.hThread);
    AddEditWatch(pi.hProcess, extracted_, L"docs/a.txt");
    ASSERT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
  }
  // The write-back as the settings stand, with OVLZH32 serving LZH.
  WriteBackContext Context() {
    ResetSettings(settings());
    lstrcpynW(settings().workDir, (dir_.file(L"work") + L"\\").c_str(), static_cast<int>(kPathSettingChars));
    // The stored "LZHAddOption": no message boxes from the library.
    WriteSettingString(kSectionSettings, L"LZHAddOption", L"-gm1", L"");
    EXPECT_TRUE(CreateDriverRecords());
    InitializeSlot(kDriverL2);
    driverState().activeDrivers[kSlotLzh]->useWideApi = 1;  // as the probe leaves OVLZH32; the call is wide too
    WriteBackContext c = EditWriteBackContext(
        nullptr, archive_,
        [](void* self, const std::wstring& command) {
          EditWatchTest& t = *static_cast<EditWatchTest*>(self);
          t.commands_ += command + L"\n";
          return t.engine_.RunW(command, &t.log_);
        },
        this);
    EXPECT_EQ(c.command.workDir, dir_.file(L"work") + L"\\");
    EXPECT_EQ(c.command.compressionSwitches, L"-h2 ");
    EXPECT_EQ(c.command.pathsSwitch, L"-x1 ");
    EXPECT_TRUE(c.command.quoteWorkDir);
    EXPECT_TRUE(c.wideList);
    return c;
  }
  std::string Extracted(const wchar_t* member) {
    const std::wstring out = dir_.file(L"out");
    CreateDirectoryW(out.c_str(), nullptr);
    EXPECT_EQ(engine_.RunW(L"x -gm1 \"" + archive_ + L"\" \"" + out + L"\\\" " + member), 0);
    return dir_.read(std::wstring(L"out\\") + member);
  }

  ovtest::EngineDll engine_;
  ovtest::TempDir dir_;
  std::wstring archive_, extracted_;
  std::wstring commands_, log_;  // of the write-back
};

// Answers every box of this thread with `answer`.
struct Answering : ovtest::MessageBoxCatcher {
  explicit Answering(int a) : answer(a) {
    pick = [](HWND, const Box&, void* self) { return static_cast<Answering*>(self)->answer; };
    context = this;
  }
  int answer;
};

TEST_F(EditWatchTest, ChangedFileIsWrittenBackOnYes) {
  // Extracted with the member's folder, and without it (as a member opened from the list is).
  for (const wchar_t* place : {L"scratch\\docs\\a.txt", L"scratch\\a.txt"}) {
    SCOPED_TRACE(ovtest::Utf8(place));
    extracted_ = dir_.file(place);
    dir_.write(place, "first\r\n");
    Edit(L"change");
    Answering catcher(IDYES);
    EXPECT_TRUE(CheckEditedFiles(Context()));
    ASSERT_EQ(catcher.boxes.size(), 1u);
    EXPECT_EQ(catcher.boxes[0].caption, L"saving edited file");
    EXPECT_EQ(catcher.boxes[0].text, L"[" + extracted_ + L"]\nThis file is updated.Add the file?");
    EXPECT_EQ(Extracted(L"docs\\a.txt"), "first\r\nedited\r\n") << ovtest::Utf8(commands_ + log_);
    EXPECT_EQ(Extracted(L"b.txt"), "bee\r\n");
    // The member was replaced, not added beside the others without its folder.
    EXPECT_EQ(engine_.RunW(L"x -gm1 \"" + archive_ + L"\" \"" + dir_.file(L"top") + L"\\\" a.txt"), 0);
    EXPECT_FALSE(dir_.exists(L"top\\a.txt"));
    EXPECT_TRUE(editWatch().empty());
    EXPECT_FALSE(dir_.exists(place));
    EXPECT_TRUE(ovtest::DirectoryNames(dir_.file(L"work")).empty());  // the list file and copies are gone
    // Written back again in the next round: the archive starts as it was.
    ASSERT_EQ(engine_.RunW(L"a -gm1 -x1 \"" + archive_ + L"\" \"" + dir_.file(L"src") + L"\\\" docs\\a.txt"), 0);
    commands_.clear();
  }
}

TEST_F(EditWatchTest, AFailedWriteBackKeepsTheEditedFile) {
  Edit(L"change");
  Answering catcher(IDYES);
  WriteBackContext c = Context();
  c.command.archivePath = dir_.file(L"missing\\arc.lzh");
  EXPECT_FALSE(CheckEditedFiles(c));
  ASSERT_EQ(editWatch().size(), 1u);
  EXPECT_EQ(dir_.read(L"scratch\\docs\\a.txt"), "first\r\nedited\r\n");
}

TEST_F(EditWatchTest, NoAndAnUnchangedFileLeaveTheArchiveAsItWas) {
  for (const wchar_t* how : {L"change", L"keep"}) {
    SCOPED_TRACE(std::string(how, how + wcslen(how)));
    dir_.write(L"scratch\\docs\\a.txt", "first\r\n");
    const std::string before = dir_.read(L"arc.lzh");
    Edit(how);
    Answering catcher(IDNO);
    EXPECT_TRUE(CheckEditedFiles(Context()));
    EXPECT_EQ(catcher.boxes.size(), std::wcscmp(how, L"change") == 0 ? 1u : 0u);
    EXPECT_EQ(dir_.read(L"arc.lzh"), before);
    EXPECT_TRUE(editWatch().empty());
    EXPECT_FALSE(dir_.exists(L"scratch\\docs\\a.txt"));
  }
}

TEST_F(EditWatchTest, LeavingAsksAboutChangedFilesStillOpen) {
  dir_.write(L"scratch\\docs\\a.txt", "changed\r\n");
  // An entry whose program is not known to have ended: recorded as launched earlier.
  editWatch().push_back({nullptr, 0, extracted_, L"docs/a.txt", false});
  editWatch().back().process = GetCurrentProcess();
  Answering catcher(IDNO);
  EXPECT_FALSE(ConfirmLeavingEdits(nullptr));
  ASSERT_EQ(catcher.boxes.size(), 1u);
  EXPECT_EQ(catcher.boxes[0].caption, L"Deleting confirmation");
  EXPECT_EQ(editWatch().size(), 1u);
  catcher.answer = IDYES;
  editWatch().back().process = nullptr;  // not ours to close
  EXPECT_TRUE(ConfirmLeavingEdits(nullptr));
  EXPECT_TRUE(editWatch().empty());
  EXPECT_FALSE(dir_.exists(L"scratch\\docs\\a.txt"));
}

TEST_F(EditWatchTest, OpenedForEditingWithTheStoredProgramAndWrittenBack) {
  StoreProgramFor(L"txt", {ovtest::FakeScenarioDir(L"") + L"test_editor.exe", kLaunchQuoted});
  ASSERT_TRUE(MayOpenMember(nullptr, L"docs/a.txt", false));
  LaunchRequest r;
  r.memberPath = L"docs/a.txt";
  r.extractedPath = extracted_;
  r.edit = true;
  ASSERT_EQ(StartExtractedMember(r), LaunchResult::kStarted);
  ASSERT_EQ(editWatch().size(), 1u);
  ASSERT_EQ(WaitForSingleObject(editWatch().back().process, 20000), WAIT_OBJECT_0);
  Answering catcher(IDYES);
  EXPECT_TRUE(CheckEditedFiles(Context()));
  EXPECT_EQ(catcher.boxes.size(), 1u);
  EXPECT_EQ(Extracted(L"docs\\a.txt"), "first\r\nedited\r\n");
}

TEST_F(EditWatchTest, QuestionsBeforeOpeningAndAProgramThatCannotStart) {
  struct Case {
    const wchar_t* member;
    int answer;
    bool opens;
    std::vector<std::wstring> captions;
  } cases[] = {
      {L"a        b.txt", IDNO, false, {L"Danger file warning"}},
      {L"a        b.exe", IDYES, true, {L"Danger file warning", L"Executable file warning"}},
      {L"tool.bat", IDNO, false, {L"Executable file warning"}},
      {L"README", IDYES, false, {}},
      {L"notes.txt", IDNO, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ovtest::Utf8(c.member));
    Answering catcher(c.answer);
    EXPECT_EQ(MayOpenMember(nullptr, c.member, false), c.opens);
    std::vector<std::wstring> captions;
    for (const auto& b : catcher.boxes) captions.push_back(b.caption);
    EXPECT_EQ(captions, c.captions);
  }
  EXPECT_TRUE(MayOpenMember(nullptr, L"a        b.exe", true));  // the program was chosen: no questions

  ovtest::MessageBoxCatcher catcher;
  const ProgramEntry missing{dir_.file(L"no such editor.exe"), kLaunchQuoted};
  LaunchRequest r;
  r.memberPath = L"docs/a.txt";
  r.extractedPath = extracted_;
  r.chosen = &missing;
  EXPECT_EQ(StartExtractedMember(r), LaunchResult::kFailed);
  ASSERT_EQ(catcher.boxes.size(), 1u);
  EXPECT_EQ(catcher.boxes[0].text, L"Could not execute.");
  EXPECT_FALSE(dir_.exists(L"scratch\\docs\\a.txt"));
  EXPECT_TRUE(editWatch().empty());
}

}  // namespace
}  // namespace orvel
