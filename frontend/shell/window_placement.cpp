/*
 * Remembers where the main window stood, separately for each work-area size, so a position saved
 * at one resolution does not replace that of another. The section name built from the work area is
 * the key for reading and writing, and both walk one table that pairs stored names with struct
 * fields. A save at the end of the run writes either the state alone or the full rectangle.
 */
#include "frontend/shell/window_placement.h"

#include <cwchar>

#include "frontend/shell/settings.h"

namespace orvel {
namespace {

struct PlacementValue {
  const wchar_t* name;
  int32_t WindowPlacementValues::*field;
};

constexpr PlacementValue kPlacementValues[] = {
    {L"Left", &WindowPlacementValues::left},    {L"Top", &WindowPlacementValues::top},
    {L"Right", &WindowPlacementValues::width},  {L"Bottom", &WindowPlacementValues::height},
    {L"Iconic", &WindowPlacementValues::iconic},
};

}  // namespace

RECT CurrentWorkArea(bool newShell) {
  RECT area{};
  if (!newShell || !SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) GetWindowRect(GetDesktopWindow(), &area);
  return area;
}

std::wstring WorkAreaSection(const RECT& workArea) {
  wchar_t section[64];
  swprintf(section, 64, L"%ls\\%dx%d", kSectionWindow, static_cast<int>(workArea.right),
           static_cast<int>(workArea.bottom));
  return section;
}

WindowPlacementValues ReadWindowPlacement(const RECT& workArea, const WindowPlacementValues& defaults) {
  std::wstring section = WorkAreaSection(workArea);
  WindowPlacementValues values = defaults;
  for (const PlacementValue& v : kPlacementValues) {
    int32_t stored = 0;
    // The fallback is decided per value: a section that holds just "Iconic" still gets its
    // position from the plain section, then from `defaults`.
    if (TryReadSettingInt(section.c_str(), v.name, &stored))
      values.*v.field = stored;
    else
      values.*v.field = ReadSettingInt(kSectionWindow, v.name, defaults.*v.field);
  }
  return values;
}

void WriteWindowPlacement(const RECT& workArea, const WindowPlacementValues& values) {
  std::wstring section = WorkAreaSection(workArea);
  for (const PlacementValue& v : kPlacementValues)
    WriteSettingInt(section.c_str(), v.name, values.*v.field, kPlacementDefaults.*v.field);
}

void SaveMainWindowPlacement(HWND window, bool newShell) {
  std::wstring section = WorkAreaSection(CurrentWorkArea(newShell));
  const wchar_t* iconic = L"Iconic";
  // A minimised or maximised window's rectangle is not its normal one, so these branches leave the
  // stored position alone.
  if (IsIconic(window)) {
    WriteSettingInt(section.c_str(), iconic, 1, kPlacementDefaults.iconic);
    return;
  }
  if (IsZoomed(window)) {
    WriteSettingInt(section.c_str(), iconic, 2, kPlacementDefaults.iconic);
    return;
  }
  RECT r{};
  if (!GetWindowRect(window, &r)) return;
  // Edges become sizes: left 100 and right 641 give width 541.
  WriteWindowPlacement(CurrentWorkArea(newShell), {r.left, r.top, r.right - r.left, r.bottom - r.top, 0});
}

}  // namespace orvel
