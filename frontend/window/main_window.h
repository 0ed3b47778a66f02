// The main window: title, list window, status bar, the message pump and the
// busy state that long work uses, and the hand-over message of later starts.
#pragma once
#include <windows.h>

namespace orvel {

inline constexpr wchar_t kMainWindowClass[] = L"OrvelWind";
inline constexpr wchar_t kNoFileTitle[] = L"Orvel - No File";
inline constexpr int kListMainWindowId = 510;
inline constexpr int kStatusBarId = 520;

bool RegisterMainWindowClass(HINSTANCE instance, const wchar_t* menuName);
HWND CreateMainWindow(HINSTANCE instance, int x, int y, int width, int height);

HWND MainWindow();
HWND ListBox();
HFONT ListFont();
// The font of the header and status bar: the interface language's own.
HFONT InterfaceFont();

// The title for an archive path, or "Orvel - No File" for null.
void SetArchiveTitle(const wchar_t* archivePath);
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
// After a listing: activate the window, focus the list, select the first line.
void ShowArchiveList();

// Called on WM_DESTROY to end the run.
void SetEndProgramHandler(void (*handler)());

// The registered message of the single-instance hand-over.
UINT FileOpenMessage();
void RegisterFileOpenMessage();

}  // namespace orvel
