// The settings dialog of OvLzhConfigDialog, answered by the test.
#include <gtest/gtest.h>

#include <string>

#include "engine/api/config_dialog_ids.h"
#include "engine/api/query_archive.h"
#include "engine/api/query_client.h"
#include "support/engine_dll.h"
#include "support/gui.h"

namespace ovtest {
namespace {

typedef BOOL(WINAPI* ConfigDialogW)(HWND, LPWSTR, int);

// Returns false for a missing value or one of another type, which the tests use as proof that
// nothing was stored.
bool ReadDword(const wchar_t* section, const wchar_t* name, DWORD* value) {
  std::wstring path = std::wstring(L"Software\\DodavudaDur\\") + section;
  DWORD size = sizeof *value;
  return RegGetValueW(HKEY_CURRENT_USER, path.c_str(), name, RRF_RT_REG_DWORD, nullptr, value, &size) ==
         ERROR_SUCCESS;
}

// A missing value yields a marker text, so a failed comparison shows it plainly.
std::wstring ReadString(const wchar_t* section, const wchar_t* name) {
  std::wstring path = std::wstring(L"Software\\DodavudaDur\\") + section;
  wchar_t buf[600] = L"";
  DWORD size = sizeof buf;
  if (RegGetValueW(HKEY_CURRENT_USER, path.c_str(), name, RRF_RT_REG_SZ, nullptr, buf, &size) != ERROR_SUCCESS)
    return L"<none>";
  return buf;
}

// Removes the settings tree of the current user. Both tests call it first, so that values left by
// an earlier run can't decide the result, and again at the end.
void DeleteEngineKeys() {
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\DodavudaDur");
}

// Changes every control, as a user would, while the dialog is up.
int EditEverything(HWND dlg, const MessageBoxCatcher::Box&, void*) {
  SendDlgItemMessageW(dlg, IDC_CFG_OVERWRITE, CB_SETCURSEL, 2, 0);  // skip existing files
  // The stored level isn't the list index here: index 2 is expected back as 3, whereas the other
  // two lists store 2 for index 2.
  SendDlgItemMessageW(dlg, IDC_CFG_BADPATH, CB_SETCURSEL, 2, 0);    // level 3
  SendDlgItemMessageW(dlg, IDC_CFG_UNICODE, CB_SETCURSEL, 2, 0);    // always
  CheckDlgButton(dlg, IDC_CFG_ATTRIBUTES, BST_CHECKED);
  CheckDlgButton(dlg, IDC_CFG_MAKEDIR, BST_CHECKED);
  CheckDlgButton(dlg, IDC_CFG_DISKSPACE, BST_UNCHECKED);
  CheckRadioButton(dlg, IDC_CFG_DIR_CURRENT, IDC_CFG_DIR_DEFAULT, IDC_CFG_DIR_DEFAULT);
  SetDlgItemTextW(dlg, IDC_CFG_DEFAULTDIR, L"C:\\Out\\Here");
  return IDOK;
}

// Changes a control before cancelling; without a change, finding nothing stored would prove
// little.
int CancelIt(HWND dlg, const MessageBoxCatcher::Box&, void*) {
  CheckDlgButton(dlg, IDC_CFG_ATTRIBUTES, BST_CHECKED);
  return IDCANCEL;
}

// Runs the dialog twice on an emptied registry: once accepted untouched, once with every control
// edited, then compares the stored values.
TEST(QueryConfigDialog, OkStoresTheChangedSettings) {
  DeleteEngineKeys();
  EngineDll dll;
  auto dialog = dll.fn<ConfigDialogW>("OvLzhConfigDialogW");
  ASSERT_NE(dialog, nullptr);
  ASSERT_NE(dll.proc("OvLzhConfigDialog"), nullptr);
  {
    // Nothing changed: OK writes nothing.
    MessageBoxCatcher catcher;
    EXPECT_TRUE(dialog(nullptr, nullptr, 1));
    // Stops the test here when no box was caught, since the next line reads the first one.
    ASSERT_EQ(catcher.boxes.size(), 1u);
    EXPECT_EQ(catcher.boxes[0].caption, L"OVLZH32 Settings");
  }
  DWORD v = 0;
  // The keys were deleted above, so a value found here could only have been written by the
  // untouched OK.
  EXPECT_FALSE(ReadDword(L"Common", L"OverWriteMode", &v));
  {
    MessageBoxCatcher catcher;
    catcher.pick = EditEverything;
    EXPECT_TRUE(dialog(nullptr, nullptr, 2));
  }
  const struct {
    const wchar_t* section;
    const wchar_t* name;
    DWORD value;
  } expected[] = {
      {L"Common", L"OverWriteMode", 2},  {L"Common", L"BadPathLevel", 3},    {L"Common", L"ExtractAttribute", 1},
      {L"Common", L"DirectoryMode", 0},  {L"OVLZH32", L"MakeDirectoryMode", 1}, {L"OVLZH32", L"DiskSpaceCheck", 0},
      {L"OVLZH32", L"UseUnicode", 2},
  };
  // A missing value ends the test at once, while a wrong one is reported and the loop goes on.
  for (const auto& e : expected) {
    ASSERT_TRUE(ReadDword(e.section, e.name, &v)) << Utf8(e.name);
    EXPECT_EQ(v, e.value) << Utf8(e.name);
  }
  EXPECT_EQ(ReadString(L"Common", L"DefaultDir"), L"C:\\Out\\Here");
  DeleteEngineKeys();
}

// Covers two ways for the dialog to return false: the user cancels, or an archive handle is still
// open.
TEST(QueryConfigDialog, CancelAndBusyStoreNothing) {
  DeleteEngineKeys();
  EngineDll dll;
  auto dialog = dll.fn<ConfigDialogW>("OvLzhConfigDialogW");
  ASSERT_NE(dialog, nullptr);
  {
    MessageBoxCatcher catcher;
    catcher.pick = CancelIt;
    EXPECT_FALSE(dialog(nullptr, nullptr, 1));
  }
  DWORD v = 0;
  EXPECT_FALSE(ReadDword(L"Common", L"ExtractAttribute", &v));

  TempDir dir;
  TestMember m;
  m.path = u"a.txt", m.data = "a";
  dir.write(L"a.lzh", ArchiveBytes({m}));
  QueryApi api(dll);
  // The open handle is what makes the engine busy, so it has to stay open across the next dialog
  // call.
  HARC h = api.OpenArchiveW(nullptr, dir.file(L"a.lzh").c_str(), kNoMessageBoxes);
  ASSERT_NE(h, nullptr);
  MessageBoxCatcher catcher;
  EXPECT_FALSE(dialog(nullptr, nullptr, 1));
  // No caught box means the call was refused before a dialog appeared, not cancelled by an answer.
  EXPECT_TRUE(catcher.boxes.empty());
  EXPECT_EQ(api.CloseArchive(h), 0);
  DeleteEngineKeys();
}

}  // namespace
}  // namespace ovtest
