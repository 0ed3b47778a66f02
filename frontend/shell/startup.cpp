// Start-up of Orvel (RunStartup): platform, settings, language, command line,
// archiver libraries, the hand-over to a running copy, the work directory,
// the main window and the message loop; EndProgram at the end saves the
// settings when this is the last copy and releases everything.
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "frontend/drivers/driver_choice.h"
#include "frontend/drivers/driver_table.h"
#include "frontend/drivers/library_binding.h"
#include "frontend/shell/command_args.h"
#include "frontend/shell/dialog_templates.h"
#include "frontend/shell/interface_texts.h"
#include "frontend/shell/picture_plugin.h"
#include "frontend/shell/platform_info.h"
#include "frontend/shell/recent_lists.h"
#include "frontend/shell/settings.h"
#include "frontend/shell/version_dialog.h"
#include "frontend/shell/window_placement.h"
#include "frontend/window/main_window.h"
#include "frontend/window/member_list.h"

namespace orvel {
namespace {

constexpr wchar_t kSharedBlockName[] = L"OrvelmemFile";
constexpr DWORD kSharedBlockBytes = 1024;

struct StartupState {
  HINSTANCE instance = nullptr;
  StartupArguments args;
  std::wstring workDirectory;  // ends with '\'
  HHOOK centerHook = nullptr;
  bool ended = false;
};

StartupState& S() {
  static StartupState s;
  return s;
}

void StartupError(const wchar_t* text) {
  MessageBoxW(nullptr, text, texts().errorCaption, MB_OK | MB_ICONSTOP | MB_TASKMODAL);
}

// --- Platform.

void ClassifyThePlatform() {
  OSVERSIONINFOEXW v{};
  v.dwOSVersionInfoSize = sizeof v;
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOEXW*);
  // The reported version, without the compatibility shims of GetVersionEx.
  auto rtl = reinterpret_cast<RtlGetVersionFn>(
      reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
  if (!rtl || rtl(&v) != 0) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&v));
#pragma GCC diagnostic pop
  }
  HKEY wine = nullptr;
  bool wineKey = RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Wine", 0, KEY_READ, &wine) == ERROR_SUCCESS;
  if (wine) RegCloseKey(wine);
  PlatformInfo& p = platformInfo();
  p = ClassifyPlatform({v.dwPlatformId, v.dwMajorVersion, v.dwMinorVersion}, wineKey);
  p.servicePackMajor = v.wServicePackMajor;
  p.suiteMask = v.wSuiteMask;
  p.productType = v.wProductType;
  wcsncpy(p.servicePack, v.szCSDVersion, 127);
  if (p.vistaOrLater) {
    using GetProductInfoFn = BOOL(WINAPI*)(DWORD, DWORD, DWORD, DWORD, DWORD*);
    if (auto gpi = reinterpret_cast<GetProductInfoFn>(
            reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetProductInfo")))) {
      DWORD type = 0;
      if (gpi(v.dwMajorVersion, v.dwMinorVersion, 0, 0, &type)) p.vistaProductType = type;
    }
  }
  ClassifySystemConditions();
}

// --- Language.

using ConvertDefaultLocaleFn = LCID(WINAPI*)(LCID);
using IsValidLocaleFn = BOOL(WINAPI*)(LCID, DWORD);

void ChooseLanguage() {
  OrvelSettings& s = settings();
  int mode = s.languageMode;
  if (mode == -1) {
    LANGID lang = s.japanese == 0 ? GetSystemDefaultLangID() : GetUserDefaultLangID();
    mode = s.japanese <= 0 ? (PRIMARYLANGID(lang) == LANG_JAPANESE ? 1 : 2) : s.japanese;
  }
  if (mode == 1) InstallJapaneseTexts();
  else InstallEnglishTexts();
  driverState().japaneseInterface = japaneseTexts();
  SetLibraryErrorCaption(texts().errorCaption);
  SetSettingsKeyClass(texts().registryKeyClass);
  if (s.japanese > 0 && platformInfo().ntLine) {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    auto convert = reinterpret_cast<ConvertDefaultLocaleFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(kernel, "ConvertDefaultLocale")));
    auto valid = reinterpret_cast<IsValidLocaleFn>(reinterpret_cast<void (*)()>(GetProcAddress(kernel, "IsValidLocale")));
    if (convert && valid) {
      LCID lcid = convert(MAKELCID(MAKELANGID(s.japanese == 1 ? LANG_JAPANESE : LANG_ENGLISH, SUBLANG_DEFAULT), SORT_DEFAULT));
      if (valid(lcid, LCID_INSTALLED)) SetThreadLocale(lcid);
    }
  }
}

// --- Running copies.

struct EnumSearch {
  HWND own;
  HWND found;
};

}  // namespace

extern "C" __attribute__((force_align_arg_pointer)) BOOL CALLBACK OrEnumProc(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<EnumSearch*>(context);
  if (window == search->own) return TRUE;
  wchar_t name[513];
  int n = GetClassNameW(window, name, 513);
  if (n > 0 && CompareStringW(LOCALE_USER_DEFAULT, 0, name, n, kMainWindowClass, -1) == CSTR_EQUAL) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

namespace {

HWND FindRunningCopy() {
  EnumSearch search{MainWindow(), nullptr};
  EnumWindows(OrEnumProc, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Hands the archive argument to the running copy; the block's existence also
// keeps two hand-overs apart.
void HandOver(HWND target, const std::wstring& archive, bool directMode) {
  HANDLE block = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kSharedBlockBytes, kSharedBlockName);
  if (!block) return;
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(block);
    return;
  }
  if (auto* view = static_cast<wchar_t*>(MapViewOfFile(block, FILE_MAP_WRITE, 0, 0, kSharedBlockBytes))) {
    std::wstring path = CleanArchivePath(archive.substr(0, 511));
    std::copy(path.begin(), path.end(), view);
    view[path.size()] = 0;
    // The receiver copies the path before it lists; a hung copy does not hold this one forever.
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(target, FileOpenMessage(), 0, directMode ? 1 : 0, SMTO_ABORTIFHUNG, 60000, &ignored);
    UnmapViewOfFile(view);
  }
  CloseHandle(block);
}

// --- Dialog centring.

RECT WorkArea() { return CurrentWorkArea(platformInfo().newShell); }

}  // namespace

namespace {

bool IsTopLevelDialog(HWND window, LONG style) {
  wchar_t name[16];
  return !(style & WS_CHILD) && GetClassNameW(window, name, 16) && std::wcscmp(name, L"#32770") == 0;
}

constexpr wchar_t kPlacedProp[] = L"OrvelPlaced";

// Dialogs are placed when they are made; message boxes place themselves while
// they start, so they are placed again when first activated.
extern "C" __attribute__((force_align_arg_pointer)) LRESULT CALLBACK CenterDialogHook(int code, WPARAM wParam,
                                                                                     LPARAM lParam) {
  HWND window = reinterpret_cast<HWND>(wParam);
  if (code == HCBT_CREATEWND) {
    CREATESTRUCTW* cs = reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs;
    if (IsTopLevelDialog(window, cs->style) && cs->cx > 0 && cs->cy > 0) {
      RECT r{cs->x, cs->y, cs->x + cs->cx, cs->y + cs->cy};
      PlaceDialogRect(&r);
      cs->x = r.left;
      cs->y = r.top;
    }
  } else if (code == HCBT_ACTIVATE && IsTopLevelDialog(window, GetWindowLongW(window, GWL_STYLE)) &&
             !GetPropW(window, kPlacedProp)) {
    SetPropW(window, kPlacedProp, reinterpret_cast<HANDLE>(1));
    RECT r;
    GetWindowRect(window, &r);
    PlaceDialogRect(&r);
    SetWindowPos(window, nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  } else if (code == HCBT_DESTROYWND) {
    RemovePropW(window, kPlacedProp);
  }
  return CallNextHookEx(S().centerHook, code, wParam, lParam);
}

// --- Work directory.

std::wstring SystemTempDirectory() {
  wchar_t buf[MAX_PATH + 1];
  DWORD n = GetTempPathW(MAX_PATH + 1, buf);
  if (n > 0 && n <= MAX_PATH) return buf;
  for (const wchar_t* var : {L"TEMP", L"TMP"}) {
    n = GetEnvironmentVariableW(var, buf, MAX_PATH + 1);
    if (n > 0 && n <= MAX_PATH) return buf;
  }
  n = GetModuleFileNameW(nullptr, buf, MAX_PATH + 1);
  if (n > 0 && n <= MAX_PATH) {
    std::wstring p = buf;
    return p.substr(0, p.find_last_of(L"\\/") + 1);
  }
  n = GetCurrentDirectoryW(MAX_PATH + 1, buf);
  if (n > 0 && n <= MAX_PATH) return buf;
  n = GetWindowsDirectoryW(buf, MAX_PATH + 1);
  if (n >= 3) return std::wstring(buf, 3);
  return std::wstring();
}

bool CreateAllLevels(const std::wstring& dir) {
  if (CreateDirectoryW(dir.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) return true;
  size_t slash = dir.find_last_of(L"\\/");
  if (slash == std::wstring::npos || slash < 3) return false;
  return CreateAllLevels(dir.substr(0, slash)) && CreateDirectoryW(dir.c_str(), nullptr);
}

bool SetUpWorkDirectory() {
  std::wstring base = settings().workDir;
  if (base.empty()) base = SystemTempDirectory();
  if (base.empty()) {
    StartupError(texts().noSystemWorkDirectory);
    return false;
  }
  wchar_t full[1024];
  DWORD n = GetFullPathNameW(base.c_str(), 1024, full, nullptr);
  if (n > 0 && n < 1024) base = full;
  while (base.size() > 3 && (base.back() == L'\\' || base.back() == L'/')) base.pop_back();
  if (!base.empty() && (base.back() == L'\\' || base.back() == L'/')) base.pop_back();
  std::wstring dir;
  for (unsigned i = 0; i < 0x1000 && dir.empty(); ++i) {
    wchar_t name[16];
    swprintf(name, 16, L"\\ORVL%3.3x_", i);
    if (GetFileAttributesW((base + name).c_str()) == INVALID_FILE_ATTRIBUTES) dir = base + name;
  }
  if (dir.empty()) dir = base + L"\\ORVLWRK_";
  if (!CreateAllLevels(dir)) {
    StartupError(texts().cannotCreateWorkDirectory);
    return false;
  }
  S().workDirectory = dir + L"\\";
  return true;
}

bool RemoveTree(const std::wstring& dir) {
  WIN32_FIND_DATAW f;
  HANDLE h = FindFirstFileW((dir + L"*").c_str(), &f);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      if (!std::wcscmp(f.cFileName, L".") || !std::wcscmp(f.cFileName, L"..")) continue;
      std::wstring p = dir + f.cFileName;
      SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(p + L"\\");
      else DeleteFileW(p.c_str());
    } while (FindNextFileW(h, &f));
    FindClose(h);
  }
  return RemoveDirectoryW(dir.c_str()) || GetFileAttributesW(dir.c_str()) == INVALID_FILE_ATTRIBUTES;
}

// --- Opening what the command line named.

void OpenCommandLineArchive() {
  StartupArguments& a = S().args;
  if (a.archive.empty()) return;  // a new unnamed archive comes with the adding operations
  std::wstring path = CleanArchivePath(a.archive);
  int mode = a.addingMode ? kOpenReload : (a.directMode ? kOpenInteractive : kOpenQuiet);
  if (OpenArchiveList(path.c_str(), mode)) {
    AddArchiveToRecentList(memberList().archivePath);
    if (settings().useParameterHistory) {
      std::wstring dir = memberList().archivePath.substr(0, memberList().archivePath.find_last_of(L"\\/") + 1);
      wcsncpy(settings().openDir, dir.c_str(), kPathSettingChars - 1);
    }
  } else if (memberList().openResult == kOpenNotArchive && !a.addingMode) {
    std::wstring name = path.substr(path.find_last_of(L"\\/") + 1);
    std::wstring question = FormatText(texts().notArchiveAddQuestion, name.c_str());
    if (MessageBoxW(MainWindow(), question.c_str(), texts().addingConfirmationCaption,
                    MB_YESNO | MB_ICONEXCLAMATION | MB_TASKMODAL) == IDYES)
      a.addingMode = true;
    // Starting the new archive and adding the file come with the adding operations.
  }
  if (memberList().archiveOpen) SetArchiveTitle(memberList().archivePath.c_str());
  // Adding and direct operations arrive with the operations; until then the
  // run ends cleanly after listing.
}

// --- End of the run.

void EndProgram() {
  StartupState& s = S();
  if (s.ended) return;
  s.ended = true;
  bool cleaned = CloseArchiveList(false);
  if (!s.workDirectory.empty()) cleaned = RemoveTree(s.workDirectory) && cleaned;
  if (cleaned && !FindRunningCopy() && !s.args.directMode) {
    SaveMainWindowPlacement(MainWindow(), platformInfo().newShell);
    SaveRecentLists();
    SaveSettings();
  }
  if (cleaned) {
    memberList().chain.Clear();
    UnloadAllLibraries();
    FreeDriverRecords();
  }
  ReleasePicturePlugin();
  WinHelpW(MainWindow(), nullptr, HELP_QUIT, 0);
  if (s.centerHook) UnhookWindowsHookEx(s.centerHook);
  s.centerHook = nullptr;
}

void ReleaseAll() {
  ReleasePicturePlugin();
  UnloadAllLibraries();
  FreeDriverRecords();
  ReleaseSystemLibraries();
}

bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The stored placement, moved off a visible running copy.
WindowPlacementValues StartPlacement(HWND runningCopy) {
  WindowPlacementValues p = ReadWindowPlacement(WorkArea(), kStartupPlacementDefaults);
  if (runningCopy && IsWindowVisible(runningCopy) && !IsIconic(runningCopy)) {
    RECT r, desktop;
    GetWindowRect(runningCopy, &r);
    GetWindowRect(GetDesktopWindow(), &desktop);
    LONG base = GetDialogBaseUnits();
    p.left = std::min<LONG>(r.left + 14 * HIWORD(base) / 8, desktop.right - p.width);
    p.top = std::min<LONG>(r.top + 14 * LOWORD(base) / 4, desktop.bottom - p.height);
  }
  return p;
}

int ShowCommandFor(int showCommand, const WindowPlacementValues& p) {
  if (S().args.hide) return SW_HIDE;
  if (showCommand == SW_SHOWDEFAULT || showCommand == SW_SHOWNORMAL) {
    if (p.iconic == 1 || S().args.directMode) return SW_MINIMIZE;
    if (p.iconic == 2) return SW_SHOWMAXIMIZED;
  }
  return showCommand;
}

int MessageLoop() {
  MSG msg{};
  for (;;) {
    BOOL r = GetMessageW(&msg, nullptr, 0, 0);
    if (r == 0 || r == -1) break;
    if (TranslateMainMessage(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}

}  // namespace

int RunStartup(HINSTANCE instance, HINSTANCE, LPWSTR, int showCommand) {
  StartupState& s = S();
  s.instance = instance;
  ClassifyThePlatform();
  PrepareLibrarySearch();
  LoadSettings(platformInfo().windowsXpOrLater);
  ChooseLanguage();
  RegisterListingRoutines();
  RegisterFileOpenMessage();
  if (!platformInfo().newShell) settings().useOldDlg = 1;
  if (!BindSystemLibraries() || !CreateDriverRecords()) {
    ReleaseSystemLibraries();
    return 1;
  }
  s.args = ParseStartupArguments(SplitCommandLine(GetCommandLineW()), FileExists);
  StartupArguments& a = s.args;
  memberList().directMode = a.directMode;
  PrepareDialogFont();

  int guessed = kAllSlots;
  if (!a.archive.empty()) {
    int type = FileExists(a.archive) ? kGuessNoMatch : GuessArchiveType(a.archive.c_str());
    guessed = type < kSlotCount ? type : kAllSlots;
  }
  if (ProbeDrivers(guessed) == 0) {
    // No usable archiver library: the version information in its failure form.
    MessageBeep(MB_ICONHAND);
    ShowStartupFailureDialog();
    ReleaseAll();
    return 1;
  }
  if (a.positionalCount > 2 && !a.directOperation) {
    a.addingMode = true;
    if (!a.archiveFromOption) a.archive.clear();
  }
  HWND runningCopy = FindRunningCopy();
  bool continueHere = !runningCopy || (!platformInfo().win32s && (settings().instanceMode != 0 ||
                                                                  (a.directMode && settings().directMeltMode == 0)));
  if (!continueHere) {
    HandOver(runningCopy, a.archive, a.directMode);
    ReleaseAll();
    return 0;
  }
  if (!LoadRecentLists()) {
    ReleaseAll();
    return 1;
  }
  if (!SetUpWorkDirectory()) {
    ReleaseAll();
    return 1;
  }
  memberList().widestName = kNameColumnMinimum;
  memberList().largestSize = 100000;
  StartPicturePlugin();
  if (!RegisterMainWindowClass(instance, texts().mainMenu)) {
    StartupError(texts().cannotInitializeWindows);
    RemoveTree(s.workDirectory);
    ReleaseAll();
    return 2;
  }
  SetMainAccelerators(LoadAcceleratorsW(instance, L"ACCKEY1"));
  if (!platformInfo().win32s) s.centerHook = SetWindowsHookExW(WH_CBT, CenterDialogHook, nullptr, GetCurrentThreadId());
  WindowPlacementValues place = StartPlacement(runningCopy);
  SetEndProgramHandler(EndProgram);
  HWND main = CreateMainWindow(instance, place.left, place.top, place.width, place.height);
  if (!main) {
    RemoveTree(s.workDirectory);
    ReleaseAll();
    return 0;
  }
  EnterBusy();
  ShowWindow(main, ShowCommandFor(showCommand, place));
  UpdateWindow(main);
  OpenCommandLineArchive();
  if (a.directMode) {
    if (memberList().archiveOpen) CloseArchiveList(false);
    PostMessageW(main, WM_CLOSE, 0, 0);
  }
  LeaveBusy();
  if (HWND box = ListBox()) SetFocus(box);
  int code = MessageLoop();
  ReleaseSystemLibraries();
  return code;
}

}  // namespace orvel

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showCommand) {
  return orvel::RunStartup(instance, previous, commandLine, showCommand);
}
