// The own header ("OvSysHeaderWind", procedure `HdWindProc`), used when the
// common controls are not. It takes the header messages the list window
// sends (HDM_INSERTITEM, HDM_SETITEM, HDM_GETITEM, HDM_GETITEMCOUNT,
// HDM_LAYOUT, WM_SETFONT) and reports item clicks (HDN_ITEMCLICK) and the end
// of a divider drag (HDN_ENDTRACK) to its parent as the common header does.
// It shows no sort marks.
#pragma once
#include <windows.h>

namespace orvel {

inline constexpr wchar_t kOwnHeaderClass[] = L"OvSysHeaderWind";
inline constexpr int kHeaderId = 511;

bool RegisterOwnHeaderClass(HINSTANCE instance);

}  // namespace orvel
