// The main window: title, list window, status bar, the message pump and the
// busy state that long work uses, and the hand-over message of later starts.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "frontend/window/command_table.h"

namespace orvel {

inline constexpr wchar_t kMainWindowClass[] = L"OrvelWind";
inline constexpr wchar_t kNoFileTitle[] = L"Orvel - No File";
inline constexpr int kListMainWindowId = 510;
inline constexpr int kStatusBarId = 520;

bool RegisterMainWindowClass(HINSTANCE instance, const wchar_t* menuName);
HWND CreateMainWindow(HINSTANCE instance, int x, int y, int width, int height);

// What a command of the command table does; the operations plug theirs in.
// An action without a handler is grayed in menu and toolbar.
using CommandHandler = void (*)(HWND window, const CommandEntry& entry);
void SetCommandHandler(CommandAction action, CommandHandler handler);

// The module the toolbar bitmaps and sort arrows come from (the instance
// when none is set).
void SetWindowResources(HMODULE resources);
// "ACCKEY1": translated by the message loop and the message pump.
void SetMainAccelerators(HACCEL accelerators);
// True when msg was an accelerator of the main window (it is then handled).
bool TranslateMainMessage(MSG& msg);

// The member paths (column 80) of the selected lines in list order.
std::vector<std::wstring> SelectedMembers();

HWND MainWindow();
HWND ListBox();
HFONT ListFont();
// The font of the header and status bar: the interface language's own.
HFONT InterfaceFont();

// The title for an archive path, or "Orvel - No File" for null.
void SetArchiveTitle(const wchar_t* archivePath);
// Puts an archive at the top of the recent list and rebuilds the File menu.
void AddArchiveToRecentList(const std::wstring& path);
void RebuildRecentMenu();
// Brings the main window to the front while "CauseForeground" is on.
void CauseForeground();
// Dispatches pending messages (accelerators and the modeless dialog included).
void PumpMessages();

// Status bar: a message, the progress bar, or the totals in two parts.
void SetStatusMessage(const wchar_t* text);
void SetStatusProgress(int percent);
void HideStatusProgress();
void SetStatusTotals(const wchar_t* left, const wchar_t* right);

// Busy state around operations: the window is disabled while it is set.
void EnterBusy();
void LeaveBusy();
bool IsBusy();

// Menu and toolbar states follow the archive shown.
void RefreshMenuStates();
// Help on one control (WM_HELP), from the help file in use; pairs lists
// control id and topic, ending in 0, 0.
void ShowContextHelp(HWND control, const DWORD* pairs);
// Closes whichever help the Index command opened.
void CloseHelp();
// After a listing: activate the window, focus the list, select the first line.
void ShowArchiveList();

// Called on WM_DESTROY to end the run.
void SetEndProgramHandler(void (*handler)());
// Called when the window becomes active (the user is back from another program).
void SetActivationHandler(void (*handler)(HWND window));
// Called for a double click (edit with "Cause &Edit file" on, else run) or
// Enter (run) on a line of the list, from the message loop and never while busy.
void SetOpenMemberHandler(void (*handler)(HWND window, bool edit));

// The registered message of the single-instance hand-over.
UINT FileOpenMessage();
void RegisterFileOpenMessage();

}  // namespace orvel
