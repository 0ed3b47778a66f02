// The own status bar ("OvStatusbarWind"), used without the common controls.
// It understands the status-bar messages the program sends: SB_SETPARTS (up
// to 10 parts), SB_SIMPLE, SB_GETRECT, SB_SETTEXT (with SBT_NOBORDERS) and
// SB_GETTEXT (and SB_GETPARTS, SB_ISSIMPLE); WM_GETFONT gives the font it was given with WM_SETFONT (the
// list font).
#pragma once
#include <windows.h>

namespace orvel {

inline constexpr wchar_t kOwnStatusBarClass[] = L"OvStatusbarWind";
inline constexpr int kStatusBarId = 520;
inline constexpr int kOwnStatusMaxParts = 10;

bool RegisterOwnStatusBarClass(HINSTANCE instance);

// Height of the own status bar for a font: its text plus frame.
int OwnStatusBarHeight(HFONT font);

}  // namespace orvel
