// The own toolbar ("OvToolbarWind", procedure `MyTBWindProc`), used without
// the common controls. It understands the toolbar messages the program sends
// (TB_ENABLEBUTTON, TB_CHECKBUTTON, TB_ADDBITMAP, TB_ADDBUTTONS,
// TB_BUTTONCOUNT, TB_BUTTONSTRUCTSIZE, TB_SETBUTTONSIZE, TB_SETBITMAPSIZE,
// TB_SETINDENT, TB_SETBUTTONWIDTH, TB_ADDSTRING) plus TB_ISBUTTONENABLED,
// TB_ISBUTTONCHECKED and TB_GETITEMRECT. Buttons are flat: raised under the
// pointer, sunken while pressed or checked; disabled images are grayed. A
// press captures the mouse and a release over the same button sends
// WM_COMMAND with its id. Pointer moves are reported like the common
// toolbar's hot item (TBN_HOTITEMCHANGE) so the status help works with both.
#pragma once
#include <windows.h>

namespace orvel {

inline constexpr wchar_t kOwnToolbarClass[] = L"OvToolbarWind";
inline constexpr int kToolbarId = 500;
inline constexpr int kRebarId = 502;

bool RegisterOwnToolbarClass(HINSTANCE instance);

}  // namespace orvel
