// The open dialog with the program's own file-name box: recent names and one
// pattern per folder and extension, and the typed name is the one taken.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/shell/dialog_templates.h"
#include "frontend/shell/interface_texts.h"
#include "frontend/shell/platform_info.h"
#include "frontend/shell/settings.h"
#include "support/engine_dll.h"
#include "support/gui.h"

namespace {

struct DialogRun {
  std::vector<std::wstring> items;
  std::wstring typed;
  const wchar_t* picture = nullptr;  // kept, then the dialog is cancelled
  bool acted = false;
  RECT box{}, label{}, systemBox{};   // where the own box and label lie, and what is over the box
  bool boxShown = false, labelShown = false;
};
// A timer callback gets no pointer of the caller's, so Act reaches the run through this one.
DialogRun* g_run = nullptr;

// FALSE ends the search at the first match; with no match the caller's handle stays null.
BOOL CALLBACK FindOwnBox(HWND child, LPARAM out) {
  if (GetDlgCtrlID(child) == 1151 && ovtest::WindowClass(child) == L"ComboBox") {
    *reinterpret_cast<HWND*>(out) = child;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK FindDialog(HWND w, LPARAM out) {
  // #32770 is the system's window class for dialogs.
  if (IsWindowVisible(w) && ovtest::WindowClass(w) == L"#32770") {
    *reinterpret_cast<HWND*>(out) = w;
    return FALSE;
  }
  return TRUE;
}

void CALLBACK Act(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND dialog = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&dialog));
  HWND box = nullptr;
  if (dialog) EnumChildWindows(dialog, FindOwnBox, reinterpret_cast<LPARAM>(&box));
  if (!box || g_run->acted) return;
  g_run->acted = true;
  KillTimer(nullptr, timer);
  if (g_run->picture) {
    HWND child = GetParent(box);
    HWND label = GetDlgItem(child, 1152);
    GetWindowRect(box, &g_run->box);
    GetWindowRect(label, &g_run->label);
    POINT middle{(g_run->box.left + g_run->box.right) / 2, (g_run->box.top + g_run->box.bottom) / 2};
    ScreenToClient(child, &middle);
    // The control the child shows at the middle of the box: the box itself, not the filling static.
    HWND top = ChildWindowFromPointEx(child, middle, CWP_SKIPINVISIBLE);
    g_run->boxShown = top == box && IsWindowVisible(box);
    g_run->labelShown = IsWindowVisible(label) != FALSE;
    ovtest::KeepWindowPicture(dialog, g_run->picture);
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    return;
  }
  LRESULT n = SendMessageW(box, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    wchar_t text[512] = L"";
    SendMessageW(box, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    g_run->items.push_back(text);
  }
  SetWindowTextW(box, g_run->typed.c_str());
  PostMessageW(dialog, WM_COMMAND, IDOK, 0);
}

TEST(FileNameDialog, OwnBoxOffersRecentNamesAndTakesTheTypedName) {
  orvel::platformInfo() = orvel::ClassifyPlatform({2, 6, 1}, true);
  orvel::InstallEnglishTexts();
  orvel::ResetSettings(orvel::settings());
  orvel::PrepareDialogFont();
  ovtest::TempDir dir;
  dir.write(L"typed.lzh", "x");
  const std::wstring recent[] = {L"C:\\Work\\a.lzh", L"C:\\Work\\b.LZH", L"C:\\Work\\noext", L"D:\\x.zip", L"",
                                 L"E:\\after-the-empty.lzh"};
  DialogRun run;
  run.typed = dir.file(L"typed.lzh");
  g_run = &run;
  // Without a window the system picks the timer id itself, which is why Act stops the timer by the
  // id it is given.
  SetTimer(nullptr, 0, 50, Act);
  // Starts with another name, so the last check shows that the typed one replaced it.
  wchar_t file[1024] = L"other.lzh";
  BOOL ok = orvel::RunOpenArchiveDialog(nullptr, file, 1024, L"All files (*.*)\0*.*\0", L"Open archives",
                                       {recent, 6});
  g_run = nullptr;
  ASSERT_TRUE(run.acted);
  // Names are offered up to the empty entry, so the one on E: is left out. The patterns follow:
  // a.lzh and b.LZH share C:\Work\*.lzh because case does not count, noext gives none, and x.zip
  // gives D:\*.zip.
  EXPECT_EQ(run.items, (std::vector<std::wstring>{L"C:\\Work\\a.lzh", L"C:\\Work\\b.LZH", L"C:\\Work\\noext",
                                                  L"D:\\x.zip", L"C:\\Work\\*.lzh", L"D:\\*.zip"}));
  EXPECT_TRUE(ok);
  EXPECT_EQ(std::wstring(file), run.typed);
}

// The open dialog's own name box and label lie where the system's were and
// are not covered by the template's filling static.
void ExpectOwnBoxShown(bool japanese, const wchar_t* picture) {
  orvel::platformInfo() = orvel::ClassifyPlatform({2, 6, 1}, true);
  if (japanese) orvel::InstallJapaneseTexts();
  else orvel::InstallEnglishTexts();
  orvel::ResetSettings(orvel::settings());
  orvel::PrepareDialogFont();
  const std::wstring recent[] = {L"C:\\Work\\a.lzh", L""};
  DialogRun run;
  run.picture = picture;
  g_run = &run;
  SetTimer(nullptr, 0, 50, Act);
  wchar_t file[1024] = L"";
  orvel::RunOpenArchiveDialog(nullptr, file, 1024, L"All files (*.*)\0*.*\0", L"Open archives", {recent, 2});
  g_run = nullptr;
  orvel::InstallEnglishTexts();
  ASSERT_TRUE(run.acted);
  EXPECT_TRUE(run.boxShown);
  EXPECT_TRUE(run.labelShown);
  EXPECT_GT(run.box.right - run.box.left, 100);
  EXPECT_LT(run.label.right, run.box.left + 2);  // the label before the box, not over it
}

TEST(FileNameDialog, OpenDialogShowsTheOwnNameBox) { ExpectOwnBoxShown(false, L"open_archive_E"); }
TEST(FileNameDialog, OpenDialogShowsTheOwnNameBoxJapanese) { ExpectOwnBoxShown(true, L"open_archive_J"); }

}  // namespace
