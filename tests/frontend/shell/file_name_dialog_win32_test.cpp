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

// The test fills in typed; Act fills in items and sets acted.
struct DialogRun {
  std::vector<std::wstring> items;
  std::wstring typed;
  bool acted = false;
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

// Runs inside the dialog's own message loop. Early ticks may find no dialog or no box yet; they
// return and the next tick tries again.
void CALLBACK Act(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND dialog = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&dialog));
  HWND box = nullptr;
  if (dialog) EnumChildWindows(dialog, FindOwnBox, reinterpret_cast<LPARAM>(&box));
  if (!box || g_run->acted) return;
  // Marked as done and stopped before any message goes out, so that a further tick cannot repeat
  // the work.
  g_run->acted = true;
  KillTimer(nullptr, timer);
  LRESULT n = SendMessageW(box, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    wchar_t text[512] = L"";
    SendMessageW(box, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    g_run->items.push_back(text);
  }
  SetWindowTextW(box, g_run->typed.c_str());
  // Posted, not sent, so that this callback has returned before the dialog handles OK and closes.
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

}  // namespace
