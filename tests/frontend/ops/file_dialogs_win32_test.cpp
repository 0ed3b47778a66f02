// The file-name dialogs of the workflows in the dialog styles: the old-style
// target directory with its history, the adding chooser in the old style and
// with its child template (the adding boxes set the run), the save dialog
// with the recent names and the multi-volume box; and a picture of every
// operation dialog in English and, in a separate test, in Japanese.
#include <windows.h>

#include <commdlg.h>
#include <dlgs.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/drivers/driver_fixture.h"
#include "frontend/ops/add_dialogs.h"
#include "frontend/shell/dialog_templates.h"
#include "frontend/shell/interface_texts.h"
#include "frontend/shell/platform_info.h"
#include "frontend/shell/recent_lists.h"
#include "support/engine_dll.h"
#include "support/gui.h"

namespace orvel {
namespace {

using ovtest::MessageBoxCatcher;

// The child template of an Explorer-style dialog.
HWND ChildOf(HWND frame) { return FindWindowExW(frame, nullptr, L"#32770", nullptr); }

class FileDialogs : public ovtest::DriverLayerTest {
 protected:
  void SetUp() override {
    DriverLayerTest::SetUp();
    platformInfo() = ClassifyPlatform({2, 6, 1}, true);
    PrepareDialogFont();
    ASSERT_NE(ProbeDrivers(kAllSlots), 0);
    targetDirectoryHistory().clear();
  }
  void TearDown() override {
    InstallEnglishTexts();
    recentLists().archives = {};
    targetDirectoryHistory().clear();
    DriverLayerTest::TearDown();
  }
  const ArchiverDriver& Writer() { return *driverState().currentDriver->writerTwin; }
  ovtest::TempDir dir_;
};

struct Seen {
  std::wstring pick;  // what the test chooses in the dialog
  std::wstring picture;
  std::vector<std::wstring> items;  // the combo box's entries
  bool multiVolumeEnabled = true;
};

std::vector<std::wstring> ComboItems(HWND box) {
  std::vector<std::wstring> out;
  const LRESULT n = SendMessageW(box, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    std::wstring t(static_cast<size_t>(SendMessageW(box, CB_GETLBTEXTLEN, i, 0)) + 1, L'\0');
    t.resize(static_cast<size_t>(SendMessageW(box, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(t.data()))));
    out.push_back(t);
  }
  return out;
}

TEST_F(FileDialogs, OldStyleTargetDirectoryOffersTheHistory) {
  settings().useOldDlg = 1;
  wcscpy(settings().defaultDir, dir_.path().c_str());
  CreateDirectoryW(dir_.file(L"earlier").c_str(), nullptr);
  RememberTargetDirectory(dir_.file(L"earlier") + L"\\");
  MessageBoxCatcher catcher;
  Seen seen;
  catcher.context = &seen;
  catcher.pick = [](HWND d, const MessageBoxCatcher::Box&, void* c) {
    auto* s = static_cast<Seen*>(c);
    HWND history = GetDlgItem(d, 501);
    s->items = ComboItems(history);
    ovtest::KeepDialogPicture(d, L"target_directory_old_E");
    // The earlier directory picked from the history.
    SendMessageW(history, CB_SETCURSEL, 0, 0);
    SendMessageW(d, WM_COMMAND, MAKEWPARAM(501, CBN_SELCHANGE), reinterpret_cast<LPARAM>(history));
    return static_cast<int>(IDOK);
  };
  OperationSnapshot snap{};
  std::wstring target;
  ASSERT_TRUE(ChooseTargetDirectory(nullptr, dir_.file(L"a.lzh"), &snap, &target));
  ASSERT_EQ(catcher.boxes.size(), 1u);
  EXPECT_EQ(catcher.boxes[0].caption, L"Orvel Specify extracting directory");
  EXPECT_EQ(seen.items, (std::vector<std::wstring>{dir_.file(L"earlier") + L"\\", dir_.path() + L"\\"}));
  EXPECT_EQ(target, dir_.file(L"earlier") + L"\\");
  EXPECT_EQ(std::wstring(settings().prevMeltDir), target);
}

// Both styles of the chooser: the file typed is added, the boxes set the run.
TEST_F(FileDialogs, AddingChooserBoxesSetTheRun) {
  // A folder whose name holds a blank (the old style separates names by blanks).
  CreateDirectoryW(dir_.file(L"with blank").c_str(), nullptr);
  dir_.write(L"with blank\\one.txt", "1");
  WriteSettingString(kSectionSettings, L"PackedFileDir", dir_.file(L"with blank").c_str(), L"");
  for (int style : {1, 0}) {
    SCOPED_TRACE(style);
    settings().useOldDlg = style;
    settings().forceR1Mode = 0;
    MessageBoxCatcher catcher;
    static int s_style;
    s_style = style;
    catcher.pick = [](HWND d, const MessageBoxCatcher::Box&, void*) {
      HWND boxes = s_style == 1 ? d : ChildOf(d);
      ovtest::KeepDialogPicture(d, s_style == 1 ? L"adding_files_old_E" : L"adding_files_E");
      CheckDlgButton(boxes, kBoxPaths, BST_UNCHECKED);
      CheckDlgButton(boxes, kBoxR1, BST_CHECKED);
      CheckDlgButton(boxes, kBoxParentDir, BST_CHECKED);
      // The name field: edt1 in the old style, edt1 or cmb13 in the newer one.
      for (int field : {edt1, cmb13}) SendMessageW(d, CDM_SETCONTROLTEXT, field, reinterpret_cast<LPARAM>(L"one.txt"));
      if (s_style == 1) SetDlgItemTextW(d, edt1, L"one.txt");
      return static_cast<int>(IDOK);
    };
    OperationSnapshot snap = TakeSnapshot(settings());
    snap.addDirInfo = true;
    AddChoices choices;
    std::vector<std::wstring> paths;
    ASSERT_TRUE(ChooseFilesToAdd(nullptr, &Writer(), &snap, &choices, &paths));
    ASSERT_EQ(catcher.boxes.size(), 1u);
    EXPECT_EQ(catcher.boxes[0].caption, L"Specify adding files");
    EXPECT_EQ(paths, std::vector<std::wstring>{dir_.file(L"with blank\\one.txt")});
    EXPECT_FALSE(snap.addDirInfo);
    EXPECT_TRUE(snap.baseDirMode);
    EXPECT_EQ(choices.r1Switch, std::optional<bool>(true));
    ASSERT_FALSE(targetDirectoryHistory().empty());
    EXPECT_EQ(targetDirectoryHistory()[0], dir_.file(L"with blank") + L"\\");
  }
}

TEST_F(FileDialogs, SaveDialogOffersTheRecentNamesAndTheVolumeBox) {
  dir_.write(L"a.lzh", "archive");
  recentLists().archives[0] = dir_.file(L"older.lzh");
  MessageBoxCatcher catcher;
  Seen seen;
  seen.pick = dir_.file(L"copy.lzh");
  catcher.context = &seen;
  catcher.pick = [](HWND d, const MessageBoxCatcher::Box&, void* c) {
    auto* s = static_cast<Seen*>(c);
    HWND child = ChildOf(d);
    s->items = ComboItems(GetDlgItem(child, 1151));
    s->multiVolumeEnabled = IsWindowEnabled(GetDlgItem(child, 1153)) != FALSE;
    SetDlgItemTextW(child, 1151, s->pick.c_str());
    return static_cast<int>(IDOK);
  };
  ArchiveView view;
  view.archivePath = dir_.file(L"a.lzh");
  EXPECT_EQ(SaveArchive(nullptr, 2, &view, L"", false), 1);
  ASSERT_FALSE(catcher.boxes.empty());
  EXPECT_EQ(catcher.boxes[0].caption, L"Saving archives.");
  EXPECT_EQ(seen.items, (std::vector<std::wstring>{dir_.file(L"older.lzh"), dir_.path() + L"\\*.lzh"}));
  EXPECT_FALSE(seen.multiVolumeEnabled);  // LZH has no volumes
  EXPECT_EQ(dir_.read(L"copy.LZH"), "archive");
  EXPECT_EQ(dir_.read(L"a.lzh"), "archive");
}

// Every dialog of the workflows opened once, its picture kept, then cancelled.
void PictureEveryDialog(const ArchiverDriver& writer, const std::wstring& suffix, const std::wstring& folder) {
  MessageBoxCatcher catcher;
  static std::wstring s_name;
  catcher.context = &s_name;
  catcher.pick = [](HWND d, const MessageBoxCatcher::Box&, void* c) {
    ovtest::KeepDialogPicture(d, *static_cast<std::wstring*>(c));
    return static_cast<int>(IDCANCEL);
  };
  OperationSnapshot snap = TakeSnapshot(settings());
  AddChoices choices;
  std::wstring target;
  std::vector<std::wstring> paths;
  OperationRequest::SfxOptions sfx;
  sfx.kind = 4;
  wcscpy(settings().defaultDir, folder.c_str());
  for (int style : {1, 0}) {
    settings().useOldDlg = style;
    const std::wstring old = style == 1 ? L"_old" : L"";
    s_name = L"target_directory" + old + suffix;
    EXPECT_FALSE(ChooseTargetDirectory(nullptr, folder + L"\\a.lzh", &snap, &target));
    s_name = L"adding_files" + old + suffix;
    EXPECT_FALSE(ChooseFilesToAdd(nullptr, &writer, &snap, &choices, &paths));
  }
  s_name = L"create_new_archive" + suffix;
  EXPECT_EQ(ChooseNewArchiveFormat(nullptr, kSlotLzh, true, &snap, &choices), -1);
  s_name = L"adding_mode" + suffix;
  EXPECT_FALSE(ChooseAddingMode(nullptr, writer, &snap, &choices));
  s_name = L"select_sfx" + suffix;
  EXPECT_FALSE(ChooseSfxType(nullptr, &sfx));
  s_name = L"save_archive" + suffix;
  ArchiveView view;
  view.archivePath = folder + L"\\a.lzh";
  EXPECT_EQ(SaveArchive(nullptr, 2, &view, L"", false), 0);
  ASSERT_EQ(catcher.boxes.size(), 8u);
  // The titles of the language's text set.
  EXPECT_EQ(catcher.boxes[0].caption, texts().extractDirectoryTitle);
  EXPECT_EQ(catcher.boxes[1].caption, texts().specifyAddingFiles);
  EXPECT_EQ(catcher.boxes[7].caption, texts().savingArchivesTitle);
}

TEST_F(FileDialogs, PicturesOfTheOperationDialogs) {
  dir_.write(L"a.lzh", "archive");
  InstallEnglishTexts();
  PictureEveryDialog(Writer(), L"_E", dir_.path());
}

TEST_F(FileDialogs, PicturesOfTheOperationDialogsJapanese) {
  dir_.write(L"a.lzh", "archive");
  InstallJapaneseTexts();
  PictureEveryDialog(Writer(), L"_J", dir_.path());
}

}  // namespace
}  // namespace orvel
