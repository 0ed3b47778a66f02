// The program dialogs of opened members, driven in process: "Specify
// executing file" with its history and modes, and "Set relation" for a
// member's extension; pictures in English and Japanese.
#include <windows.h>

#include <gtest/gtest.h>

#include "frontend/drivers/driver_table.h"
#include "frontend/ops/open_member.h"
#include "frontend/ops/program_table.h"
#include "frontend/ops/settings_dialog_ids.h"
#include "frontend/ops/settings_dialogs.h"
#include "support/dialog_script.h"
#include "support/gui.h"

namespace orvel {
namespace {

// The history and the per-extension programs share one registry key, so each test starts without
// it and leaves none behind.
class ProgramDialogs : public ::testing::Test {
 protected:
  // The result is ignored because the key may not exist yet.
  void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\vandry\\Orvel\\Executable"); }
  void TearDown() override {
    // Runs the same delete again, so a program stored here cannot show up in another test. The
    // interface language is process-wide state and goes back to English for the same reason.
    SetUp();
    driverState().japaneseInterface = false;
  }
  // The script callback returns nothing, so the dialog function's result comes out through the
  // captured r.
  template <typename Open>
  bool Run(ovtest::DialogScript& s, Open open) {
    s.current = CurrentSettingsDialog;
    bool r = false;
    ovtest::RunDialogScript(s, [&] { r = open(); });
    return r;
  }
};

// BM_CLICK toggles the box and notifies the dialog, which setting the check state directly would
// not do.
void Click(HWND d, int id) { SendDlgItemMessageW(d, id, BM_CLICK, 0, 0); }
// Posted, not sent: the step returns to the dialog's message loop before OK is handled and the
// window closes.
void Ok(HWND d) { PostMessageW(d, WM_COMMAND, IDOK, 0); }
bool On(HWND d, int id) { return IsDlgButtonChecked(d, id) == BST_CHECKED; }

TEST_F(ProgramDialogs, SpecifyExecutingFileOffersTheHistoryAndStoresTheChoiceFirst) {
  // An entry is "program,mode". Mode 2 is the short path, so the first entry makes the DOS-name
  // box start checked and the no-quote box clear.
  SaveProgramHistory({L"C:\\ed.exe,2", L"C:\\old.exe,0"});
  ovtest::DialogScript s;
  std::wstring title, shown;
  int entries = 0;
  // Both start at the opposite of the expected value, so a step that did not run fails the test.
  bool dos = false, quote = true;
  s.steps = {[&](HWND d) {
               title = ovtest::WindowText(d);
               entries = static_cast<int>(SendDlgItemMessageW(d, IDC_EXE_PROGRAM, CB_GETCOUNT, 0, 0));
               shown = ovtest::WindowText(GetDlgItem(d, IDC_EXE_PROGRAM));
               dos = On(d, IDC_EXE_DOS_NAME);
               quote = On(d, IDC_EXE_NO_QUOTE);
               SetDlgItemTextW(d, IDC_EXE_PROGRAM, L"C:\\new.exe");
               // The two clicks reverse both boxes: the mode goes from 2 (short path) to 1
               // (unquoted).
               Click(d, IDC_EXE_DOS_NAME);
               Click(d, IDC_EXE_NO_QUOTE);
             },
             Ok};
  ProgramEntry chosen;
  EXPECT_TRUE(Run(s, [&] { return ChooseProgram(nullptr, &chosen); }));
  EXPECT_EQ(title, L"Specify executing file");
  EXPECT_EQ(entries, 2);
  EXPECT_EQ(shown, L"C:\\ed.exe");
  EXPECT_TRUE(dos);
  EXPECT_FALSE(quote);
  EXPECT_EQ(chosen.program, L"C:\\new.exe");
  EXPECT_EQ(chosen.mode, kLaunchUnquoted);
  // The new choice goes in front, and the two older entries keep their order and modes.
  EXPECT_EQ(ReadProgramHistory(), (std::vector<std::wstring>{L"C:\\new.exe,1", L"C:\\ed.exe,2", L"C:\\old.exe,0"}));

  ovtest::DialogScript c;  // cancelled after the last step
  c.steps = {[](HWND d) { SetDlgItemTextW(d, IDC_EXE_PROGRAM, L"C:\\other.exe"); }};
  EXPECT_FALSE(Run(c, [&] { return ChooseProgram(nullptr, &chosen); }));
  // Still three entries: the name typed before the cancel was not added.
  EXPECT_EQ(ReadProgramHistory().size(), 3u);
}

TEST_F(ProgramDialogs, SetRelationStoresTheProgramForTheExtension) {
  // The entry is stored under the extension without a dot, while the dialog shows it with one, as
  // ".TXT".
  StoreProgramFor(L"TXT", {L"C:\\ed.exe", kLaunchQuoted});
  ovtest::DialogScript s;
  std::wstring title, extension, program;
  s.steps = {[&](HWND d) {
               title = ovtest::WindowText(d);
               extension = ovtest::WindowText(GetDlgItem(d, IDC_REL_EXTENSION));
               program = ovtest::WindowText(GetDlgItem(d, IDC_REL_PROGRAM));
               SetDlgItemTextW(d, IDC_REL_PROGRAM, L"C:\\Tools\\view.exe");
               Click(d, IDC_REL_DOS_NAME);
             },
             Ok};
  EXPECT_TRUE(Run(s, [&] { return SetRelation(nullptr, L"docs/notes.TXT"); }));
  EXPECT_EQ(title, L"Set relation");
  EXPECT_EQ(extension, L".TXT");
  EXPECT_EQ(program, L"C:\\ed.exe");
  const ProgramEntry e = StoredProgramFor(L"TXT");
  EXPECT_EQ(e.program, L"C:\\Tools\\view.exe");
  // The entry began as quoted; the click on the DOS-name box turned it into the short path mode.
  EXPECT_EQ(e.mode, kLaunchShortPath);
  EXPECT_FALSE(SetRelation(nullptr, L"Makefile"));  // no extension, no dialog
}

// English pictures run in the default dialog font, Japanese ones where the
// prefix has a Japanese font: one test each.
class ProgramDialogsPictures : public ProgramDialogs {
 protected:
  void Take(bool ja);
};

TEST_F(ProgramDialogsPictures, InEnglish) { Take(false); }
TEST_F(ProgramDialogsPictures, InJapanese) { Take(true); }

void ProgramDialogsPictures::Take(bool ja) {
  // Stored before the dialogs open, so that both pictures show a program.
  SaveProgramHistory({L"C:\\Program Files\\Editor\\edit.exe,0"});
  StoreProgramFor(L"txt", {L"C:\\Program Files\\Editor\\edit.exe", kLaunchUnquoted});
  {
    driverState().japaneseInterface = ja;
    const std::wstring suffix = ja ? L"_J" : L"_E";
    int taken = 0;
    auto picture = [&](const wchar_t* name) {
      // The returned step outlives this call, so name is captured by value; suffix and taken
      // belong to Take and stay alive while the scripts run.
      return [&, name](HWND d) {
        ovtest::KeepDialogPicture(d, std::wstring(name) + suffix);
        ++taken;
        PostMessageW(d, WM_COMMAND, IDCANCEL, 0);
      };
    };
    ovtest::DialogScript a, b;
    a.steps = {picture(L"program_choice")};
    b.steps = {picture(L"set_relation")};
    ProgramEntry chosen;
    Run(a, [&] { return ChooseProgram(nullptr, &chosen); });
    Run(b, [&] { return SetRelation(nullptr, L"readme.txt"); });
    // Cancelled dialogs return false, so the count is what proves that both opened.
    EXPECT_EQ(taken, 2) << ja;
  }
}

}  // namespace
}  // namespace orvel
