// The list main window ("OvListMainWind", child 510 of the main window): the
// header (511) and the list box (512) holding the page of member lines.
#pragma once
#include <windows.h>

namespace orvel {

inline constexpr int kHeaderId = 511;
inline constexpr int kListBoxId = 512;

bool RegisterListWindowClass(HINSTANCE instance);
HWND CreateListMainWindow(HWND mainWindow);
// Adds a line at the end of the list box, straight to the list box's own procedure.
void AddListLine(const wchar_t* line);

}  // namespace orvel
