// The main window: title shows the open archive ("No File" before one is
// open); the list window fills it above the status bar. Each message goes to
// one named handler.
#include "frontend/window/main_window.h"

#include <commctrl.h>

#include <cwchar>
#include <string>

#include "frontend/drivers/driver_table.h"
#include "frontend/shell/interface_texts.h"
#include "frontend/shell/picture_plugin.h"
#include "frontend/shell/settings.h"
#include "frontend/shell/version_dialog.h"
#include "frontend/window/list_window.h"
#include "frontend/window/member_list.h"

namespace orvel {
namespace {

struct MainWindowState {
  HWND window = nullptr;
  HWND status = nullptr;
  HWND progress = nullptr;
  HWND list = nullptr;
  int busy = 0;
  UINT fileOpenMessage = 0;
  std::wstring totalsLeft, totalsRight;
};

MainWindowState& S() {
  static MainWindowState s;
  return s;
}

constexpr wchar_t kFileOpenMessageName[] = L"ORVELFILEOPEN";
constexpr wchar_t kSharedBlockName[] = L"OrvelmemFile";

void LayoutChildren(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  int statusHeight = 0;
  if (S().status) {
    SendMessageW(S().status, WM_SIZE, 0, 0);
    RECT r;
    GetWindowRect(S().status, &r);
    statusHeight = r.bottom - r.top;
  }
  if (HWND list = GetDlgItem(window, kListMainWindowId))
    MoveWindow(list, 0, 0, client.right, std::max<LONG>(client.bottom - statusHeight, 0), TRUE);
}

LRESULT OnCreate(HWND window) {
  S().window = window;
  S().status = CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0, window,
                               reinterpret_cast<HMENU>(kStatusBarId), GetModuleHandleW(nullptr), nullptr);
  if (S().status) SendMessageW(S().status, WM_SETFONT, reinterpret_cast<WPARAM>(InterfaceFont()), FALSE);
  RECT none{0, 0, 0, 0};
  ListWindowOptions options;
  options.commonHeader = true;
  options.font = ListFont();
  ListWindowHooks hooks;
  hooks.headerClick = HeaderSortClick;
  hooks.selectionChanged = UpdateSelectionTotals;
  hooks.pagingKey = [](UINT key) {
    HWND box = ListBox();
    int caret = box ? static_cast<int>(SendMessageW(box, LB_GETCARETINDEX, 0, 0)) : 0;
    return ListPageKey(key, GetKeyState(VK_CONTROL) < 0, caret);
  };
  SetListWindowHooks(hooks);
  S().list = CreateListWindow(window, GetModuleHandleW(nullptr), none, options);
  if (!S().list) return -1;
  LayoutChildren(window);
  return 0;
}

// Commands handled here until the command table takes them over.
LRESULT OnCommand(HWND window, WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case kCommandVersionInfo:
      ShowVersionDialog(window);
      return 0;
    case kCommandReloadPicturePlugin:
      RequestPicturePluginReload();
      return 0;
    default:
      return DefWindowProcW(window, WM_COMMAND, wParam, lParam);
  }
}

LRESULT OnClose(HWND window) {
  if (memberList().listingBusy || S().busy) {
    MessageBoxW(window, texts().cannotExitWhileRunning, texts().errorCaption, MB_OK | MB_ICONSTOP | MB_TASKMODAL);
    return 0;
  }
  DestroyWindow(window);
  return 0;
}

void (*g_endProgram)() = nullptr;

LRESULT OnDestroy(HWND window) {
  if (memberList().listingBusy) {
    MessageBoxW(window, texts().cannotExitWhileRunning, texts().errorCaption, MB_OK | MB_ICONSTOP | MB_TASKMODAL);
    return 0;
  }
  if (g_endProgram) g_endProgram();
  S().window = nullptr;
  S().status = nullptr;
  S().progress = nullptr;
  S().list = nullptr;
  PostQuitMessage(0);
  return 0;
}

// A later start handed over its archive through the shared block.
LRESULT OnFileOpen(HWND window, LPARAM directMode) {
  if (IsIconic(window)) OpenIcon(window);
  SetForegroundWindow(window);
  HANDLE block = OpenFileMappingW(FILE_MAP_READ, FALSE, kSharedBlockName);
  if (!block) return 0;
  std::wstring path;
  if (auto* view = static_cast<const wchar_t*>(MapViewOfFile(block, FILE_MAP_READ, 0, 0, 1024))) {
    path.assign(view, wcsnlen(view, 512));
    UnmapViewOfFile(view);
  }
  CloseHandle(block);
  if (path.empty()) return 0;
  if (OpenArchiveList(path.c_str(), kOpenInteractive) && directMode)
    PostMessageW(window, WM_COMMAND, 203, 0);
  return 0;
}

}  // namespace

void SetEndProgramHandler(void (*handler)()) { g_endProgram = handler; }

extern "C" __attribute__((force_align_arg_pointer)) LRESULT CALLBACK MainWindProc(HWND window, UINT message,
                                                                                  WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      return OnCreate(window);
    case WM_SIZE:
      LayoutChildren(window);
      return 0;
    case WM_SETFOCUS:
      if (HWND box = ListBox()) SetFocus(box);
      return 0;
    case WM_CLOSE:
    case WM_QUERYENDSESSION:
      if (message == WM_QUERYENDSESSION && (memberList().listingBusy || S().busy)) return OnClose(window), FALSE;
      if (message == WM_QUERYENDSESSION) return TRUE;
      return OnClose(window);
    case WM_DESTROY:
      return OnDestroy(window);
    case WM_COMMAND:
      return OnCommand(window, wParam, lParam);
    case WM_SYSCOLORCHANGE:
      PicturePluginColorsChanged();
      return 0;
    default:
      if (message != 0 && message == S().fileOpenMessage) return OnFileOpen(window, lParam);
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

bool RegisterMainWindowClass(HINSTANCE instance, const wchar_t* menuName) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = MainWindProc;
  wc.hInstance = instance;
  wc.hIcon = MainWindowClassIcon(instance);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszMenuName = FindResourceW(instance, menuName, RT_MENU) ? menuName : nullptr;
  wc.lpszClassName = kMainWindowClass;
  return RegisterClassExW(&wc) != 0 && RegisterListWindowClass(instance);
}

HWND CreateMainWindow(HINSTANCE instance, int x, int y, int width, int height) {
  return CreateWindowExW(WS_EX_ACCEPTFILES, kMainWindowClass, kNoFileTitle, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, x, y,
                         width, height, nullptr, nullptr, instance, nullptr);
}

HWND MainWindow() { return S().window; }
HWND ListBox() { return S().list ? ListBoxOf(S().list) : nullptr; }
HFONT ListFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

HFONT InterfaceFont() {
  static HFONT japanese = nullptr;
  if (!japaneseTexts()) return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  if (!japanese)
    japanese = CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"MS UI Gothic");
  return japanese ? japanese : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

void SetArchiveTitle(const wchar_t* archivePath) {
  if (!S().window) return;
  if (!archivePath) {
    SetWindowTextW(S().window, kNoFileTitle);
    return;
  }
  wchar_t full[1024];
  DWORD n = GetFullPathNameW(archivePath, 1024, full, nullptr);
  std::wstring path = n > 0 && n < 1024 ? full : archivePath;
  for (wchar_t& c : path)
    if (c == L'\\') c = L'/';
  size_t slash = path.find_last_of(L'/');
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  std::wstring folder = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
  const ArchiverDriver* d = driverState().currentDriver;
  std::wstring title = L"Orvel - " + name + (folder.empty() ? L"" : L" on " + folder) + L" [" +
                       (d && d->formatName ? d->formatName : L"") + L"]";
  SetWindowTextW(S().window, title.c_str());
}

void CauseForeground() {
  if (S().window && settings().causeForeground) SetForegroundWindow(S().window);
}

void PumpMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void SetStatusMessage(const wchar_t* text) {
  if (!S().status) return;
  SendMessageW(S().status, SB_SIMPLE, TRUE, 0);
  SendMessageW(S().status, SB_SETTEXTW, SB_SIMPLEID, reinterpret_cast<LPARAM>(text));
  UpdateWindow(S().status);
}

void SetStatusProgress(int percent) {
  if (!S().status) return;
  if (!S().progress) {
    RECT r;
    GetClientRect(S().status, &r);
    S().progress = CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE, r.right / 2, 3, r.right / 3,
                                   std::max<LONG>(r.bottom - 6, 4), S().status, nullptr, GetModuleHandleW(nullptr), nullptr);
  }
  if (S().progress) SendMessageW(S().progress, PBM_SETPOS, static_cast<WPARAM>(percent), 0);
}

void HideStatusProgress() {
  if (S().progress) DestroyWindow(S().progress);
  S().progress = nullptr;
}

void SetStatusTotals(const wchar_t* left, const wchar_t* right) {
  if (!S().status) return;
  S().totalsLeft = left;
  S().totalsRight = right;
  SendMessageW(S().status, SB_SIMPLE, FALSE, 0);
  // Part 0 ends at its text's width plus 10, at least at 150.
  SIZE extent{};
  if (HDC dc = GetDC(S().status)) {
    HGDIOBJ old = SelectObject(dc, InterfaceFont());
    GetTextExtentPoint32W(dc, left, static_cast<int>(std::wcslen(left)), &extent);
    SelectObject(dc, old);
    ReleaseDC(S().status, dc);
  }
  int edges[2] = {std::max<int>(150, extent.cx + 10), -1};
  SendMessageW(S().status, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(edges));
  SendMessageW(S().status, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(left));
  SendMessageW(S().status, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(right));
}

void EnterBusy() {
  if (S().busy++ == 0 && S().window) EnableWindow(S().window, FALSE);
}

void LeaveBusy() {
  if (S().busy > 0 && --S().busy == 0 && S().window) EnableWindow(S().window, TRUE);
}

bool IsBusy() { return S().busy > 0; }

void RefreshMenuStates() {
  if (S().window) DrawMenuBar(S().window);
}

void ShowArchiveList() {
  if (!S().window) return;
  SetActiveWindow(S().window);
  if (HWND box = ListBox()) {
    SetFocus(box);
    PostMessageW(box, LB_SETCURSEL, 0, 0);
  }
}

UINT FileOpenMessage() { return S().fileOpenMessage; }
void RegisterFileOpenMessage() { S().fileOpenMessage = RegisterWindowMessageW(kFileOpenMessageName); }

}  // namespace orvel
