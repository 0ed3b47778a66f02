// Building the main window's toolbar from the button table: the own
// "OvToolbarWind" (the common-controls toolbar with its rebar is made by the
// main window from the same table).
#pragma once
#include <windows.h>

namespace orvel {

struct ToolbarOptions {
  bool largeButtons = false;
  bool xpImages = false;        // "XTbutton" instead of "Tbutton"
  bool vistaOrLater = false;
  HINSTANCE resources = nullptr;  // module holding the bitmaps
};

// The own toolbar (id 500) across the top of parent, its buttons enabled.
HWND CreateOwnToolbar(HWND parent, HINSTANCE instance, const ToolbarOptions& options);

// Registers the program's own control classes: status bar, progress bar,
// toolbar, header and the select-all strip.
bool RegisterOwnControlClasses(HINSTANCE instance);

}  // namespace orvel
