// Start-up of Orvel (RunStartup): platform, settings, language, command line,
// archiver libraries, the hand-over to a running copy, the work directory,
// the main window and the message loop; EndProgram at the end saves the
// settings when this is the last copy and releases everything.
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "frontend/base/win_handles.h"
#include "frontend/drivers/driver_choice.h"
#include "frontend/drivers/driver_table.h"
#include "frontend/drivers/library_binding.h"
#include "frontend/ops/add_workflow.h"
#include "frontend/ops/run_operation.h"
#include "frontend/ops/settings_dialogs.h"
#include "frontend/ops/work_directory.h"
#include "frontend/shell/log_dialog.h"
#include "frontend/shell/command_args.h"
#include "frontend/shell/dialog_templates.h"
#include "frontend/shell/interface_texts.h"
#include "frontend/shell/picture_plugin.h"
#include "frontend/shell/platform_info.h"
#include "frontend/shell/recent_lists.h"
#include "frontend/shell/settings.h"
#include "frontend/shell/version_dialog.h"
#include "frontend/shell/window_placement.h"
#include "frontend/window/archive_commands.h"
#include "frontend/window/main_window.h"
#include "frontend/window/member_list.h"

namespace orvel {
namespace {

// The name both copies must agree on. It is a kernel object name, so the second creator gets the
// existing block along with ERROR_ALREADY_EXISTS, which HandOver uses as its lock.
constexpr wchar_t kSharedBlockName[] = L"OrvelmemFile";
// Room for 512 UTF-16 characters: HandOver cuts the argument to 511 and the terminator takes the
// last place.
constexpr DWORD kSharedBlockBytes = 1024;

// Shared by RunStartup and the callbacks that Windows or the main window calls without a context.
// The functions that open the command line's archive read args here, and some of them change it:
// addingMode may be switched on by the user's answer, and baseDirectory is cleared after use.
struct StartupState {
  HINSTANCE instance = nullptr;
  StartupArguments args;
  HHOOK centerHook = nullptr;
  // Set by the first EndProgram, so that a second call does nothing.
  bool ended = false;
};

StartupState& S() {
  static StartupState s;
  return s;
}

// There is no main window yet to own the box, so it is task modal instead.
void StartupError(const wchar_t* text) {
  MessageBoxW(nullptr, text, texts().errorCaption, MB_OK | MB_ICONSTOP | MB_TASKMODAL);
}

// --- Platform.

void ClassifyThePlatform() {
  // Zeroed, so that fields a call does not fill read as 0 or as empty text.
  OSVERSIONINFOEXW v{};
  v.dwOSVersionInfoSize = sizeof v;
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOEXW*);
  // The reported version, without the compatibility shims of GetVersionEx.
  auto rtl = reinterpret_cast<RtlGetVersionFn>(
      reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
  // RtlGetVersion reports success as 0. GetVersionExW is asked only when the entry is missing or
  // fails.
  if (!rtl || rtl(&v) != 0) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&v));
#pragma GCC diagnostic pop
  }
  const bool wineKey = static_cast<bool>(OpenKey(HKEY_LOCAL_MACHINE, L"Software\\Wine", KEY_READ));
  PlatformInfo& p = platformInfo();
  // This replaces the whole structure, so the service pack, suite and product fields have to be
  // filled in after it.
  p = ClassifyPlatform({v.dwPlatformId, v.dwMajorVersion, v.dwMinorVersion}, wineKey);
  p.servicePackMajor = v.wServicePackMajor;
  p.suiteMask = v.wSuiteMask;
  p.productType = v.wProductType;
  wcsncpy(p.servicePack, v.szCSDVersion, 127);
  if (p.vistaOrLater) {
    using GetProductInfoFn = BOOL(WINAPI*)(DWORD, DWORD, DWORD, DWORD, DWORD*);
    // Looked up at run time because kernel32 has this entry only from Windows Vista on; a static
    // import would keep the program from starting on older systems.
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

// Needs the loaded settings. A languageMode other than -1 decides alone: 1 is Japanese, anything
// else English. With -1 the value of japanese decides: above 0 it is the mode itself, 0 asks for
// the system's language and below 0 for the user's. So languageMode -1 with japanese 0 on a
// Japanese system gives mode 1.
void ChooseLanguage() {
  OrvelSettings& s = settings();
  int mode = s.languageMode;
  if (mode == -1) {
    LANGID lang = s.japanese == 0 ? GetSystemDefaultLangID() : GetUserDefaultLangID();
    mode = s.japanese <= 0 ? (PRIMARYLANGID(lang) == LANG_JAPANESE ? 1 : 2) : s.japanese;
  }
  if (mode == 1) InstallJapaneseTexts();
  else InstallEnglishTexts();
  // The lines from here on read the installed texts, so they must follow the installation.
  // Registry keys created from now on get the class text of this language.
  driverState().japaneseInterface = japaneseTexts();
  SetLibraryErrorCaption(texts().errorCaption);
  SetSettingsKeyClass(texts().registryKeyClass);
  // Only an explicit choice in japanese changes the thread's locale; the automatic choice leaves
  // it as Windows set it.
  if (s.japanese > 0 && platformInfo().ntLine) {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    auto convert = reinterpret_cast<ConvertDefaultLocaleFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(kernel, "ConvertDefaultLocale")));
    auto valid = reinterpret_cast<IsValidLocaleFn>(reinterpret_cast<void (*)()>(GetProcAddress(kernel, "IsValidLocale")));
    if (convert && valid) {
      LCID lcid = convert(MAKELCID(MAKELANGID(s.japanese == 1 ? LANG_JAPANESE : LANG_ENGLISH, SUBLANG_DEFAULT), SORT_DEFAULT));
      // A locale that is known but not installed is passed over, and the thread keeps its present
      // one.
      if (valid(lcid, LCID_INSTALLED)) SetThreadLocale(lcid);
    }
  }
}

// --- Running copies.

struct EnumSearch {
  // Left out of the search; otherwise EndProgram would take its own window for another copy and
  // never save.
  HWND own;
  HWND found;
};

}  // namespace

// Called by EnumWindows for each top-level window: TRUE goes on, FALSE stops at the first match.
// The attribute realigns the stack on entry, since a 32-bit caller may keep only four-byte
// alignment while the compiled code may count on sixteen.
extern "C" __attribute__((force_align_arg_pointer)) BOOL CALLBACK OrEnumProc(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<EnumSearch*>(context);
  if (window == search->own) return TRUE;
  wchar_t name[513];
  int n = GetClassNameW(window, name, 513);
  // A failed comparison returns 0, which differs from CSTR_EQUAL, so the window counts as no match
  // and the search goes on.
  if (n > 0 && CompareStringW(LOCALE_USER_DEFAULT, 0, name, n, kMainWindowClass, -1) == CSTR_EQUAL) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

namespace {

// Gives null when no other window has the main window's class. The result of EnumWindows is not
// looked at, because it is also FALSE when the callback stops at a match. RunStartup asks before
// its own window is made, EndProgram while closing.
HWND FindRunningCopy() {
  EnumSearch search{MainWindow(), nullptr};
  EnumWindows(OrEnumProc, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Hands the archive argument to the running copy; the block's existence also
// keeps two hand-overs apart.
void HandOver(HWND target, const std::wstring& archive, bool directMode) {
  // INVALID_HANDLE_VALUE backs the block with the paging file, so no file on disk is involved.
  UniqueHandle block(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kSharedBlockBytes, kSharedBlockName));
  // A valid handle alone proves nothing, as an existing block is opened too. GetLastError has to
  // be read before another call changes it. When another hand-over is under way, this copy returns
  // without sending.
  if (!block || GetLastError() == ERROR_ALREADY_EXISTS) return;
  if (UniqueView mapped{MapViewOfFile(block, FILE_MAP_WRITE, 0, 0, kSharedBlockBytes)}) {
    auto* view = static_cast<wchar_t*>(mapped.get());
    std::wstring path = CleanArchivePath(archive.substr(0, 511));
    std::copy(path.begin(), path.end(), view);
    view[path.size()] = 0;
    // The receiver copies the path before it lists; a hung copy does not hold this one forever.
    DWORD_PTR ignored = 0;
    // Sent, not posted: the block and its view must live until the receiver has read them, and
    // both go when this function returns. The wait ends after 60 seconds, or sooner if the target
    // hangs.
    SendMessageTimeoutW(target, FileOpenMessage(), 0, directMode ? 1 : 0, SMTO_ABORTIFHUNG, 60000, &ignored);
  }
}

// --- Dialog centring.

RECT WorkArea() { return CurrentWorkArea(platformInfo().newShell); }

}  // namespace

namespace {

// "#32770" is the window class Windows gives to dialogs and message boxes alike. A class name
// longer than the buffer arrives cut to 15 characters and still cannot match.
bool IsTopLevelDialog(HWND window, LONG style) {
  wchar_t name[16];
  return !(style & WS_CHILD) && GetClassNameW(window, name, 16) && std::wcscmp(name, L"#32770") == 0;
}

// Marks a window already placed on activation, so that a dialog the user has moved stays there
// when it is activated again.
constexpr wchar_t kPlacedProp[] = L"OrvelPlaced";

// Dialogs are placed when they are made; message boxes place themselves while
// they start, so they are placed again when first activated.
extern "C" __attribute__((force_align_arg_pointer)) LRESULT CALLBACK CenterDialogHook(int code, WPARAM wParam,
                                                                                     LPARAM lParam) {
  HWND window = reinterpret_cast<HWND>(wParam);
  if (code == HCBT_CREATEWND) {
    // Windows creates the window at whatever position is left in this structure, so the dialog
    // never appears at the old place. No mark is set here, so the first activation places it once
    // more.
    CREATESTRUCTW* cs = reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs;
    if (IsTopLevelDialog(window, cs->style) && cs->cx > 0 && cs->cy > 0) {
      RECT r{cs->x, cs->y, cs->x + cs->cx, cs->y + cs->cy};
      PlaceDialogRect(&r);
      cs->x = r.left;
      cs->y = r.top;
    }
  } else if (code == HCBT_ACTIVATE && IsTopLevelDialog(window, GetWindowLongW(window, GWL_STYLE)) &&
             !GetPropW(window, kPlacedProp)) {
    // Only a non-null value matters, since GetPropW returns null for a missing property.
    SetPropW(window, kPlacedProp, reinterpret_cast<HANDLE>(1));
    RECT r;
    GetWindowRect(window, &r);
    PlaceDialogRect(&r);
    SetWindowPos(window, nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  } else if (code == HCBT_DESTROYWND) {
    // A window's properties have to be removed before it is gone; for windows without the mark the
    // call has no effect.
    RemovePropW(window, kPlacedProp);
  }
  // For these hook codes a nonzero result would forbid the creation or activation, so the next
  // hook's answer is passed on unchanged.
  return CallNextHookEx(S().centerHook, code, wParam, lParam);
}

// --- Opening what the command line named.

bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Lower-case letters only. An unknown letter gives -1, and NewCommandLineArchive then goes by the
// file name.
int SlotOfTypeLetter(wchar_t letter) {
  switch (letter) {
    case L'7': return kSlot7z;
    case L'b': return kSlotBga;
    case L'c': return kSlotCab;
    case L'i': return kSlotIsh;
    case L'l': return kSlotLzh;
    case L't': return kSlotTar;
    case L'z': return kSlotZip;
    default: return -1;
  }
}

std::wstring CurrentDirectoryPath() {
  // With no buffer the call returns the size including the terminator, with one the length without
  // it: for "C:\Temp" first 8, then 7, to which the text is cut.
  DWORD n = GetCurrentDirectoryW(0, nullptr);
  std::wstring dir(n, L'\0');
  dir.resize(GetCurrentDirectoryW(n, dir.data()));
  return dir;
}

// The new archive of an adding run: the named file (-k may pick its type),
// else a new name of the current type.
ArchiveView NewCommandLineArchive(const std::wstring& path) {
  const StartupArguments& a = S().args;
  // Three sources in falling order: the type letter, the type of the named file, the current slot.
  // DefaultCreateSlot has the last word on whichever was found.
  int slot = a.newArchiveType.empty() ? -1 : SlotOfTypeLetter(a.newArchiveType[0]);
  if (slot < 0 && !path.empty()) slot = CreatableType(path.c_str());
  slot = DefaultCreateSlot(slot >= 0 ? slot : driverState().currentSlot);
  if (slot >= 0) SelectDriver(slot);
  ArchiveView view;
  view.isNew = view.isEmpty = true;
  if (path.empty()) {
    const OperationSnapshot snapshot = TakeSnapshot(settings());
    view.archivePath = NewArchiveName(L"", slot, L"", &snapshot);
  } else {
    wchar_t full[1024];
    // When the buffer is too small the call returns the size it needs, so only a result from 1 to
    // 1023 means that full holds the path. Otherwise the name is used as given.
    DWORD n = GetFullPathNameW(path.c_str(), 1024, full, nullptr);
    view.archivePath = n > 0 && n < 1024 ? std::wstring(full) : path;
  }
  return view;
}

// The items left for the operation: the names after the archive.
std::vector<std::wstring> OperationItems() {
  const StartupArguments& a = S().args;
  std::vector<std::wstring> items;
  // Counts non-empty names only, so an empty argument does not shift the places tested below.
  size_t positional = 0;
  for (const std::wstring& item : a.items) {
    if (item.empty()) continue;
    ++positional;
    if (positional == 1) continue;  // the program
    // The second name is the archive, unless an option named the archive or RunStartup cleared it.
    // After "orvel a.txt b.txt" the archive has been cleared, so both names stay as items.
    if (positional == 2 && !a.archiveFromOption && !a.archive.empty()) continue;
    items.push_back(item);
  }
  return items;
}

// The settings the command line changed for this run alone.
void ApplyRunOverrides(const RunOverrides& o, OrvelSettings& s) {
  // An option that was not given leaves its setting alone. One attributes option sets both the
  // extracting and the adding side.
  if (o.attributes) s.meltingAttribute = s.addingAttribute = *o.attributes;
  // The option says the opposite of the settings: ignoring the time turns both checks to 0.
  if (o.ignoreTime) s.meltingTimeCheck = s.addingTimeCheck = !*o.ignoreTime;
  if (o.invalidPathCheck) s.invalidPathCheck = *o.invalidPathCheck;
  if (o.overwriteAsk) s.overWriteMode = *o.overwriteAsk;
  if (o.baseDirMode) s.baseDirMode = *o.baseDirMode;
  if (o.directoryPaths) s.extractDir = s.addDirInfo = *o.directoryPaths;
}

// The adding run or the direct operation of the command line on the archive
// opened (or the new one); false when there was none or it failed.
bool RunCommandLineOperation(const std::wstring& path, bool opened, std::vector<std::wstring> items) {
  StartupArguments& a = S().args;
  // Adding is dropped when no slot can create archives; without it only a direct run on an opened
  // archive has anything to do.
  bool adding = a.addingMode && DefaultCreateSlot(-1) >= 0;
  if (!adding && !(a.directMode && opened)) return false;
  ArchiveView view;
  if (opened) {
    view = ShownArchive();
    view.isNew = false;
    view.isEmpty = memberList().noMembers;  // a direct run lists nothing
  } else {
    view = NewCommandLineArchive(path);
  }
  DirectOptions o;
  o.operation = a.directOperation;
  o.addingMode = adding;
  o.items = std::move(items);
  // The command line goes before the stored setting. Recursion has no stored setting here and is
  // off unless asked for.
  o.noDialog = a.overrides.noDialog.value_or(settings().noDialog != 0);
  o.baseDirectory = a.baseDirectory;
  o.recursive = a.overrides.recursive.value_or(false);
  o.currentDirectory = CurrentDirectoryPath();
  // The overrides are written into the shared settings, where the operation reads them. Restoring
  // the whole copy afterwards keeps them out of SaveSettings, and also undoes whatever else
  // changed in the settings during the operation.
  const OrvelSettings stored = settings();
  ApplyRunOverrides(a.overrides, settings());
  bool ok = RunDirectMode(MainWindow(), o, &view);
  settings() = stored;
  a.baseDirectory.clear();
  // After an interactive adding run the list shows the archive just written, unless it is showing
  // it already. A direct run skips this, as its window is about to close.
  if (ok && adding && !a.directMode && view.archivePath != memberList().archivePath &&
      OpenArchiveList(view.archivePath.c_str(), kOpenReload)) {
    SetShownArchiveNew(view.isNew);
    SetArchiveTitle(memberList().archivePath.c_str());
  }
  return ok;
}

// False when a direct run's operation failed or could not start.
bool OpenCommandLineArchive() {
  StartupArguments& a = S().args;
  if (a.archive.empty()) {
    // Without a direct run the result is true whatever the operation gave; only a direct run
    // passes its failure on to the exit code.
    if (a.addingMode) return RunCommandLineOperation(L"", false, OperationItems()) || !a.directMode;
    return true;
  }
  std::vector<std::wstring> items = OperationItems();
  std::wstring path = CleanArchivePath(a.archive);
  int mode = a.addingMode ? kOpenReload : (a.directMode ? kOpenInteractive : kOpenQuiet);
  bool opened = FileExists(path) && OpenArchiveList(path.c_str(), mode);
  if (opened) {
    AddArchiveToRecentList(memberList().archivePath);
    if (settings().useParameterHistory) {
      // The last separator is kept: "C:\data\a.lzh" gives "C:\data\". Without one, npos + 1 wraps
      // to 0 and the directory is empty.
      std::wstring dir = memberList().archivePath.substr(0, memberList().archivePath.find_last_of(L"\\/") + 1);
      wcsncpy(settings().openDir, dir.c_str(), kPathSettingChars - 1);
    }
  } else if (FileExists(path) && memberList().openResult == kOpenNotArchive && !a.addingMode && !a.directMode) {
    std::wstring name = path.substr(path.find_last_of(L"\\/") + 1);
    std::wstring question = FormatText(texts().notArchiveAddQuestion, name.c_str());
    if (MessageBoxW(MainWindow(), question.c_str(), texts().addingConfirmationCaption,
                    MB_YESNO | MB_ICONEXCLAMATION | MB_TASKMODAL) == IDYES) {
      // A new archive holding the file.
      a.addingMode = true;
      // The file turns from archive into item. The empty path makes NewCommandLineArchive think up
      // a new name, so the file itself is not taken as the target.
      items = {path};
      path.clear();
    }
  }
  if (memberList().archiveOpen) SetArchiveTitle(memberList().archivePath.c_str());
  return RunCommandLineOperation(path, opened, std::move(items)) || !a.directMode;
}

// --- End of the run.

void EndProgram() {
  StartupState& s = S();
  if (s.ended) return;
  s.ended = true;
  // The result decides about the rest: when closing the list fails, nothing is saved and the
  // archiver libraries stay loaded.
  bool cleaned = CloseArchiveList(false);
  RemoveWorkDirectory();
  // Another copy still running will save at its own end, so this one leaves the registry alone. A
  // direct run never saves.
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
  CloseHelp();
  if (s.centerHook) UnhookWindowsHookEx(s.centerHook);
  s.centerHook = nullptr;
}

// For the early exits of RunStartup, where EndProgram has not run. It does not remove the work
// directory; callers that have created one do that first.
void ReleaseAll() {
  ReleasePicturePlugin();
  UnloadAllLibraries();
  FreeDriverRecords();
  ReleaseSystemLibraries();
}

// The stored placement, moved off a visible running copy.
WindowPlacementValues StartPlacement(HWND runningCopy) {
  WindowPlacementValues p = ReadWindowPlacement(WorkArea(), kStartupPlacementDefaults);
  // A hidden or minimised copy covers nothing, so the stored placement is used as it is.
  if (runningCopy && IsWindowVisible(runningCopy) && !IsIconic(runningCopy)) {
    RECT r, desktop;
    GetWindowRect(runningCopy, &r);
    GetWindowRect(GetDesktopWindow(), &desktop);
    LONG base = GetDialogBaseUnits();
    // The limit keeps the right edge on the desktop: at 1920 pixels and a width of 800, left stops
    // at 1120. The next line does the same for the bottom edge.
    p.left = std::min<LONG>(r.left + 14 * HIWORD(base) / 8, desktop.right - p.width);
    p.top = std::min<LONG>(r.top + 14 * LOWORD(base) / 4, desktop.bottom - p.height);
  }
  return p;
}

// Hiding goes before everything. The stored state applies only to an ordinary start; a caller that
// asks for a particular state, such as a shortcut set to maximised, gets it.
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
    // 0 is WM_QUIT and -1 a failed call; treating -1 as a message would loop without end.
    if (r == 0 || r == -1) break;
    HWND log = CurrentLogDialog();
    HWND dialog = CurrentSettingsDialog();
    // The modeless dialogs come first, so that Tab, Enter and Esc work in them and their keys do
    // not reach the main window's translation. Both are asked for anew with each message, since
    // they may open and close in between.
    if ((log && IsDialogMessageW(log, &msg)) || (dialog && IsDialogMessageW(dialog, &msg))) continue;
    if (TranslateMainMessage(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}

}  // namespace

// The order matters: the settings need the platform, the language needs the settings, and later
// steps show texts. Each early exit releases what exists by then. The result is the process exit
// code.
int RunStartup(HINSTANCE instance, HINSTANCE, LPWSTR, int showCommand) {
  StartupState& s = S();
  s.instance = instance;
  ClassifyThePlatform();
  PrepareLibrarySearch();
  LoadSettings(platformInfo().windowsXpOrLater);
  ChooseLanguage();
  interfaceIsJapanese() = japaneseTexts();
  RegisterListingRoutines();
  RegisterArchiveOperation();
  RegisterFormatDialogs();
  RegisterFileOpenMessage();
  if (!platformInfo().newShell) settings().useOldDlg = 1;
  if (!BindSystemLibraries() || !CreateDriverRecords()) {
    ReleaseSystemLibraries();
    return 1;
  }
  // The full command line starts with the program's name, which OperationItems counts on when it
  // skips the first name.
  s.args = ParseStartupArguments(SplitCommandLine(GetCommandLineW()), FileExists);
  StartupArguments& a = s.args;
  memberList().directMode = a.directMode;
  PrepareDialogFont();

  int guessed = kAllSlots;
  if (!a.archive.empty()) {
    // Only a name without an existing file is judged by its spelling. A result outside the slots
    // leads to a probe of all libraries.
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
  // Several names and no operation mean adding. Clearing the archive keeps the first name as an
  // item to add.
  if (a.positionalCount > 2 && !a.directOperation) {
    a.addingMode = true;
    if (!a.archiveFromOption) a.archive.clear();
  }
  HWND runningCopy = FindRunningCopy();
  // With a copy running, this one goes on only if instanceMode allows more copies or, for a direct
  // run, if directMeltMode is 0. Win32s always hands over.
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
  // From here on, an early exit also has to remove the work directory.
  if (!CreateWorkDirectory()) {
    ReleaseAll();
    return 1;
  }
  memberList().widestName = kNameColumnMinimum;
  memberList().largestSize = 100000;
  StartPicturePlugin();
  if (!RegisterMainWindowClass(instance, texts().mainMenu)) {
    StartupError(texts().cannotInitializeWindows);
    RemoveWorkDirectory();
    ReleaseAll();
    return 2;
  }
  SetMainAccelerators(LoadAcceleratorsW(instance, L"ACCKEY1"));
  // The hook covers this thread alone, so no module handle is needed.
  if (!platformInfo().win32s) s.centerHook = SetWindowsHookExW(WH_CBT, CenterDialogHook, nullptr, GetCurrentThreadId());
  WindowPlacementValues place = StartPlacement(runningCopy);
  // Set before the window exists, so that no close can come too early for it.
  SetEndProgramHandler(EndProgram);
  HWND main = CreateMainWindow(instance, place.left, place.top, place.width, place.height);
  if (main) InstallArchiveCommands();
  if (!main) {
    RemoveWorkDirectory();
    ReleaseAll();
    return 0;
  }
  EnterBusy();
  ShowWindow(main, ShowCommandFor(showCommand, place));
  UpdateWindow(main);
  const bool directDone = OpenCommandLineArchive();
  if (a.directMode) {
    if (memberList().archiveOpen) CloseArchiveList(false);
    // Posted, so it is handled once MessageLoop runs and the window closes in the usual way.
    PostMessageW(main, WM_CLOSE, 0, 0);
  }
  LeaveBusy();
  if (HWND box = ListBox()) SetFocus(box);
  int code = MessageLoop();
  // EndProgram leaves the system libraries loaded; they go only when no more messages are handled.
  ReleaseSystemLibraries();
  // A direct run that failed does not end as a success.
  if (a.directMode && !directDone && code == 0) code = 1;
  return code;
}

}  // namespace orvel

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showCommand) {
  return orvel::RunStartup(instance, previous, commandLine, showCommand);
}
