// Building the main window's toolbar from the button table: the own
// "OvToolbarWind" (the common-controls toolbar with its rebar is made by the
// main window from the same table).
#pragma once
#include <windows.h>
#include <commctrl.h>

#include "frontend/base/win_handles.h"

namespace orvel {

struct ToolbarOptions {
  bool largeButtons = false;
  bool xpImages = false;        // "XTbutton" instead of "Tbutton"
  bool vistaOrLater = false;
  HINSTANCE resources = nullptr;  // module holding the bitmaps
};

// The own toolbar (id 500) across the top of parent, its buttons enabled.
HWND CreateOwnToolbar(HWND parent, HINSTANCE instance, const ToolbarOptions& options);

// The common-controls toolbar (id 500, with tooltips) and what it owns.
// comctlVersion is major * 100 + minor: from 4.71 the toolbar is flat and sits
// in a rebar (id 502, one band); from 4.70 its images are an image list with
// a grayed twin for disabled buttons; before, the bitmap is added as 12
// images. Notifications and commands go to parent in every case.
struct CommonToolbar {
  HWND rebar = nullptr;
  HWND toolbar = nullptr;
  UniqueImageList images;
  UniqueImageList grayed;
  GdiObject<HBITMAP> bitmap;  // the strip handed over before 4.70
};
CommonToolbar CreateCommonToolbar(HWND parent, HINSTANCE instance, const ToolbarOptions& options, int comctlVersion);
// Destroys the windows and image lists (the toolbar is rebuilt after
// "Use Large tool button" and colour changes).
void DestroyCommonToolbar(CommonToolbar& bar);

// Registers the program's own control classes: status bar, progress bar,
// toolbar, header and the select-all strip.
bool RegisterOwnControlClasses(HINSTANCE instance);

}  // namespace orvel
