// The dialogs of the workflows driven on the test's own thread: the format
// of a new archive, the adding mode, the target directory and the path
// questions. A picture of each is kept, drawn from the dialog itself.
#include <windows.h>

#include <gtest/gtest.h>

#include "frontend/drivers/driver_fixture.h"
#include "frontend/ops/add_dialogs.h"
#include "frontend/ops/member_check.h"
#include "frontend/ops/settings_dialog_ids.h"
#include "frontend/ops/settings_dialogs.h"
#include "frontend/shell/interface_texts.h"
#include "support/engine_dll.h"
#include "support/gui.h"

namespace orvel {
namespace {

using ovtest::MessageBoxCatcher;

// The dialogs offer what the probed drivers can do, so the base is set up first and the probe
// comes last. The probe check is fatal because a mask of 0 leaves no current driver, and the
// adding mode test reads through that pointer.
class AddDialogs : public ovtest::DriverLayerTest {
 protected:
  void SetUp() override {
    DriverLayerTest::SetUp();
    RegisterFormatDialogs();
    ASSERT_NE(ProbeDrivers(kAllSlots), 0);
  }
};

// A control that does not exist reads as disabled: GetDlgItem gives null, and IsWindowEnabled
// returns FALSE for it.
bool Enabled(HWND d, int id) { return IsWindowEnabled(GetDlgItem(d, id)) != FALSE; }
bool Checked(HWND d, int id) { return IsDlgButtonChecked(d, id) == BST_CHECKED; }

TEST_F(AddDialogs, NewArchiveFormatOffersWhatCanBeCreated) {
  MessageBoxCatcher catcher;
  struct Seen {
    bool lzh, lzhChecked, ish, option;
  } seen{};
  catcher.context = &seen;
  // Called while the dialog is open, and its return value is the button that answers it. The
  // lambda captures nothing and hands its findings out through context. The control states are
  // read here because the dialog is gone once ChooseNewArchiveFormat returns.
  catcher.pick = [](HWND d, const MessageBoxCatcher::Box&, void* c) {
    auto* s = static_cast<Seen*>(c);
    s->lzh = Enabled(d, 121);
    s->lzhChecked = Checked(d, 121);
    s->ish = Enabled(d, 127);
    s->option = Enabled(d, 110);
    ovtest::KeepDialogPicture(d, L"create_new_archive_E");
    return static_cast<int>(IDOK);
  };
  OperationSnapshot snap{};
  AddChoices choices;
  EXPECT_EQ(ChooseNewArchiveFormat(nullptr, kSlotLzh, false, &snap, &choices), kSlotLzh);
  ASSERT_EQ(catcher.boxes.size(), 1u);
  EXPECT_EQ(catcher.boxes[0].caption, L"Create new archive");
  EXPECT_TRUE(seen.lzh && seen.lzhChecked);
  EXPECT_FALSE(seen.ish);     // no ISH library here
  EXPECT_FALSE(seen.option);  // only for dropped files

  catcher.pick = [](HWND, const MessageBoxCatcher::Box&, void*) { return static_cast<int>(IDCANCEL); };
  // Cancelling is reported as -1, which is not a slot number.
  EXPECT_EQ(ChooseNewArchiveFormat(nullptr, kSlotLzh, true, &snap, &choices), -1);
}

// WM_GETFONT gives null for a window without a font of its own. GetObjectW then writes nothing,
// and the result stays all zeros.
LOGFONTW FontOf(HWND w) {
  LOGFONTW lf{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0)), sizeof lf, &lf);
  return lf;
}

// "&Setting of Arc." opens the chosen format's dialog in the same dialog font
// as the dialog it comes from, on this run's values alone.
TEST_F(AddDialogs, NewArchiveFormatSettingsInTheDialogFont) {
  MessageBoxCatcher catcher;
  struct Seen {
    LOGFONTW outer, inner;
  } seen{};
  catcher.context = &seen;
  catcher.pick = [](HWND d, const MessageBoxCatcher::Box& b, void* c) {
    auto* s = static_cast<Seen*>(c);
    if (b.caption == L"Create new archive") {
      s->outer = FontOf(d);
      // SendMessageW returns only after the settings dialog has closed. That dialog comes to this
      // same function in a nested call, where its caption leads past this branch.
      SendMessageW(d, WM_COMMAND, 111, 0);  // the settings dialog is answered inside
      return static_cast<int>(IDCANCEL);
    }
    s->inner = FontOf(d);
    CheckDlgButton(d, IDC_LZH_CAPITAL, BST_CHECKED);
    ovtest::KeepDialogPicture(d, L"create_new_archive_settings_E");
    return static_cast<int>(IDOK);
  };
  OperationSnapshot snap{};
  AddChoices choices;
  // The outer dialog is cancelled, hence -1. The capital letter choice confirmed in the inner
  // dialog is in the snapshot all the same, so it is written there when the settings dialog is
  // confirmed.
  EXPECT_EQ(ChooseNewArchiveFormat(nullptr, kSlotLzh, false, &snap, &choices), -1);
  ASSERT_EQ(catcher.boxes.size(), 2u);
  EXPECT_EQ(catcher.boxes[1].caption, L"Setting of LZH archives");
  EXPECT_STREQ(seen.inner.lfFaceName, seen.outer.lfFaceName);
  EXPECT_EQ(seen.inner.lfHeight, seen.outer.lfHeight);
  EXPECT_TRUE(snap.changeCapital);
  EXPECT_EQ(settings().changeCapital, 0);  // the stored value stays
}

TEST_F(AddDialogs, AddingWithoutAnOpenArchiveStartsANewOne) {
  MessageBoxCatcher catcher;
  ovtest::TempDir dir;
  wcscpy(settings().workDir, dir.path().c_str());
  settings().dummyOpen = 1;
  catcher.pick = [](HWND, const MessageBoxCatcher::Box& b, void*) {
    // One function answers both kinds of box: the format dialog takes IDOK, and the question about
    // the file takes IDYES.
    return static_cast<int>(b.caption == L"Create new archive" ? IDOK : IDYES);
  };
  // Taken after the settings were changed, so that the snapshot carries them.
  OperationSnapshot snap = TakeSnapshot(settings());
  AddChoices choices;
  ArchiveView view;
  ASSERT_TRUE(ChooseAddTarget(nullptr, ArchiveView{}, false, false, {}, &snap, &choices, &view));
  // The new archive gets a default name in the work directory, with the extension of the chosen
  // format.
  EXPECT_EQ(view.archivePath, dir.path() + L"\\NEWARC.LZH");
  EXPECT_TRUE(view.isNew && view.isEmpty);
  // A file no driver takes: the question names it.
  EXPECT_TRUE(AskAddNonArchive(nullptr, dir.path() + L"\\notes.txt"));
  ASSERT_EQ(catcher.boxes.size(), 2u);
  // The question shows the file name without its folder, although the full path was passed.
  EXPECT_EQ(catcher.boxes[1].text, L"\"notes.txt\" is not archives.\r\nadd the file?");
}

TEST_F(AddDialogs, AddingModeSetsTheRunsChoices) {
  MessageBoxCatcher catcher;
  catcher.pick = [](HWND d, const MessageBoxCatcher::Box&, void*) {
    ovtest::KeepDialogPicture(d, L"adding_mode_E");
    CheckDlgButton(d, kBoxParentDir, BST_CHECKED);
    CheckDlgButton(d, kBoxPaths, BST_UNCHECKED);
    // The move box may be disabled, depending on the writer. It is left alone then, and the test
    // later expects moving to agree with canMove.
    if (IsWindowEnabled(GetDlgItem(d, kBoxMove))) CheckDlgButton(d, kBoxMove, BST_CHECKED);
    return static_cast<int>(IDOK);
  };
  const ArchiverDriver& w = *driverState().currentDriver->writerTwin;
  OperationSnapshot snap{};
  // Starts as true so that clearing the paths box is seen to turn it off. baseDirMode starts as
  // false for the opposite reason.
  snap.addDirInfo = true;
  AddChoices choices;
  ASSERT_TRUE(ChooseAddingMode(nullptr, w, &snap, &choices));
  EXPECT_TRUE(snap.baseDirMode);
  EXPECT_FALSE(snap.addDirInfo);
  EXPECT_EQ(choices.moving, w.canMove != 0);
  EXPECT_FALSE(choices.sfxWhileAdding);
}

TEST_F(AddDialogs, TargetDirectoryDialogTakesTheEntryAndTheBoxes) {
  MessageBoxCatcher catcher;
  ovtest::TempDir dir;
  // Static because the lambda below captures nothing and still needs the path.
  static std::wstring entry;
  // Neither of the two folders exists yet, so confirming the dialog leads to a second box asking
  // whether to create the directory.
  entry = dir.path() + L"\\made\\deeper";
  catcher.pick = [](HWND d, const MessageBoxCatcher::Box& b, void*) {
    if (b.caption == L"Orvel Error Report") return static_cast<int>(IDYES);  // create it
    ovtest::KeepDialogPicture(d, L"target_directory_make_E");
    SetDlgItemTextW(d, 501, entry.c_str());
    CheckDlgButton(d, 505, BST_UNCHECKED);
    return static_cast<int>(IDOK);
  };
  OperationSnapshot snap{};
  snap.extractDir = true;
  std::wstring target;
  ASSERT_TRUE(ChooseTargetDirectory(nullptr, dir.path() + L"\\a.lzh", &snap, &target));
  // The result ends in a backslash that the entry did not have. The same form is stored in
  // prevMeltDir and at the head of the history.
  EXPECT_EQ(target, entry + L"\\");
  EXPECT_NE(GetFileAttributesW(entry.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(snap.extractDir);
  EXPECT_EQ(std::wstring(settings().prevMeltDir), target);
  ASSERT_FALSE(targetDirectoryHistory().empty());
  EXPECT_EQ(targetDirectoryHistory()[0], target);
  ASSERT_EQ(catcher.boxes.size(), 2u);
  EXPECT_NE(catcher.boxes[1].text.find(L"Wrong directory."), std::wstring::npos);
}

TEST_F(AddDialogs, SelfExtractorTypeAndName) {
  MessageBoxCatcher catcher;
  static bool startChecked = false;
  catcher.pick = [](HWND d, const MessageBoxCatcher::Box&, void*) {
    startChecked = IsDlgButtonChecked(d, 405) == BST_CHECKED;
    ovtest::KeepDialogPicture(d, L"select_sfx_kind5_E");
    // The radio buttons 401 to 405 stand for the kinds 1 to 5: kind 5 has 405 checked at the
    // start, and choosing 402 gives kind 2.
    CheckRadioButton(d, 401, 405, 402);
    SetDlgItemTextW(d, 406, L"setup");
    return static_cast<int>(IDOK);
  };
  OperationRequest::SfxOptions sfx;
  sfx.kind = 5;
  ASSERT_TRUE(ChooseSfxType(nullptr, &sfx));
  EXPECT_TRUE(startChecked);
  EXPECT_EQ(sfx.kind, 2);
  EXPECT_EQ(sfx.name, L"setup");
  ASSERT_EQ(catcher.boxes.size(), 1u);
  EXPECT_EQ(catcher.boxes[0].caption, L"Select SFX Type");
}

TEST_F(AddDialogs, OldStyleTargetDirectoryIsWhereTheDialogWasConfirmed) {
  MessageBoxCatcher catcher;
  ovtest::TempDir dir;
  // No pick function is set, so the dialog is confirmed as it opens. The result is then the
  // default directory with a backslash added, and the caption shows that the old dialog was used.
  settings().useOldDlg = 1;
  wcscpy(settings().defaultDir, dir.path().c_str());
  OperationSnapshot snap{};
  std::wstring target;
  ASSERT_TRUE(ChooseTargetDirectory(nullptr, dir.path() + L"\\a.lzh", &snap, &target));
  EXPECT_EQ(target, dir.path() + L"\\");
  ASSERT_EQ(catcher.boxes.size(), 1u);
  EXPECT_EQ(catcher.boxes[0].caption, L"Orvel Specify extracting directory");
}

// The member check of a run into C:\out\, called as a library calls it with
// the wide member record of one stored path.
void StartMemberCheck() {
  // The state of the check is shared between calls. A new one keeps the answers of an earlier run
  // from deciding this one.
  memberCheckRun() = MemberCheckRun{};
  memberCheckRun().target = L"C:\\out\\";
}
// Builds the record by hand: the event number at offset 4 and the path in UTF-16 with its
// terminator at offset 54. The remaining 2064 bytes hold 1032 characters, so a path may have at
// most 1031, which is not checked here. Returns whether the member is accepted.
bool CheckStoredPath(const std::wstring& stored) {
  unsigned char rec[2118] = {};
  const DWORD event = 5;
  memcpy(rec + 4, &event, 4);
  memcpy(rec + 54, stored.c_str(), (stored.size() + 1) * sizeof(wchar_t));
  return CheckMemberPath(rec) != FALSE;
}

TEST_F(AddDialogs, PathQuestionPictures) {
  MessageBoxCatcher catcher;
  catcher.pick = [](HWND d, const MessageBoxCatcher::Box& b, void*) {
    ovtest::KeepDialogPicture(d, b.caption == L"Absolute path" ? L"absolute_path_E" : L"invalid_path_E");
    return static_cast<int>(b.caption == L"Absolute path" ? kApRelativeId : kBpSkipId);
  };
  StartMemberCheck();
  // Treating the path as relative accepts the member, while skipping the next one rejects it. The
  // results differ although both questions were answered.
  EXPECT_TRUE(CheckStoredPath(L"/abs/x.txt"));
  EXPECT_FALSE(CheckStoredPath(L"../x.txt"));  // skipped
  ASSERT_EQ(catcher.boxes.size(), 2u);
  EXPECT_EQ(catcher.boxes[0].text,
            L"The Member(s) that has absolute path is contained the archive.\r\nAssume relative path?");
  EXPECT_EQ(catcher.boxes[1].text, L"[../x.txt]\r\nInvalid path.  Change it?");
}

// With the thread in the Japanese language (start-up sets it when the
// language is forced) the questions come from their Japanese copies, with
// the Japanese texts.
TEST_F(AddDialogs, PathQuestionPicturesJapanese) {
  const LCID locale = GetThreadLocale();
  // Both the locale and the user interface language of the thread are changed before a dialog
  // opens, because the language is chosen when its resource is loaded.
  SetThreadLocale(MAKELCID(MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT), SORT_DEFAULT));
  SetThreadUILanguage(MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT));
  InstallJapaneseTexts();
  MessageBoxCatcher catcher;
  static std::wstring button;
  catcher.pick = [](HWND d, const MessageBoxCatcher::Box&, void*) {
    button = ovtest::WindowText(GetDlgItem(d, kApRelativeId));
    ovtest::KeepDialogPicture(d, L"absolute_path_J");
    return static_cast<int>(kApRelativeId);
  };
  StartMemberCheck();
  EXPECT_TRUE(CheckStoredPath(L"/abs/x.txt"));
  // The texts and the thread language go back before the checks, since the fatal one would
  // otherwise return early and leave Japanese to the following tests.
  InstallEnglishTexts();
  SetThreadUILanguage(LANGIDFROMLCID(locale));
  SetThreadLocale(locale);
  ASSERT_EQ(catcher.boxes.size(), 1u);
  EXPECT_EQ(button, L"相対パスとして扱う(&R)");
  // rfind with position 0 can match at the very beginning only, so this tests how the text starts.
  EXPECT_EQ(catcher.boxes[0].text.rfind(L"絶対パス", 0), 0u);
}

}  // namespace
}  // namespace orvel
