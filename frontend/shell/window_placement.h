// The main window's placement, stored per work-area size in the "Window"
// section ("Window\1920x1040"); reading falls back to the plain section.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

namespace orvel {

struct WindowPlacementValues {
  int32_t left;
  int32_t top;
  int32_t width;   // stored as "Right"
  int32_t height;  // stored as "Bottom"
  int32_t iconic;  // 0 normal, 1 minimised, 2 maximised
};

// Defaults when reading at start-up, and when reading after a display change
// or comparing before a write.
inline constexpr WindowPlacementValues kStartupPlacementDefaults{100, 100, 541, 380, 0};
inline constexpr WindowPlacementValues kPlacementDefaults{100, 100, 528, 328, 0};

// The work area (SPI_GETWORKAREA on the new shell, else the desktop window).
RECT CurrentWorkArea(bool newShell);
// "Window\<right>x<bottom>" of a work area.
std::wstring WorkAreaSection(const RECT& workArea);

WindowPlacementValues ReadWindowPlacement(const RECT& workArea, const WindowPlacementValues& defaults);
void WriteWindowPlacement(const RECT& workArea, const WindowPlacementValues& values);

// End of the run: "Iconic" 1 when minimised, 2 when maximised, otherwise 0
// with the window's left, top, width and height.
void SaveMainWindowPlacement(HWND window, bool newShell);

}  // namespace orvel
