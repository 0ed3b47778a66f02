// The select-all strip (id 600) along the list's left edge: an owner-drawn
// push button of the class "OvButton" whose click is command 600 and which
// reports the pointer entering and leaving it as the hot item 613.
#pragma once
#include <windows.h>

namespace orvel {

inline constexpr wchar_t kSelectAllStripClass[] = L"OvButton";
inline constexpr int kSelectAllStripId = 600;
inline constexpr int kSelectAllHotId = 613;

// "OvButton": the system button with `MyButtonWindProc` in front.
bool RegisterSelectAllStripClass(HINSTANCE instance);

HWND CreateSelectAllStrip(HWND parent, HINSTANCE instance, int x, int y, int width, int height);

// The main window's WM_DRAWITEM for the strip: a push-button frame, pushed
// while selected, inactive while disabled.
void DrawSelectAllStrip(const DRAWITEMSTRUCT& item);

}  // namespace orvel
