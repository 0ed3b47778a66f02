// The list main window ("OvListMainWind", `ListMainWindProc`, child 510 of
// the main window): a header (511, "SysHeader32" or the own
// "OvSysHeaderWind") over an owner-drawn list box (512) showing a page of
// `MemberEntry` lines in six columns.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/window/list_columns.h"

namespace orvel {

inline constexpr wchar_t kListWindowClass[] = L"OvListMainWind";
inline constexpr int kListWindowId = 510;
inline constexpr int kListBoxId = 512;

// Calls out of the list window into the member list and the main window.
struct ListWindowHooks {
  void (*headerClick)(int column) = nullptr;  // column 1 to 6
  void (*selectionChanged)() = nullptr;
  bool (*pagingKey)(UINT key) = nullptr;      // true: the key changed the page and is consumed
  void (*openSelection)() = nullptr;          // double click: view or edit
  void (*viewSelection)() = nullptr;          // Enter
  void (*askProgram)() = nullptr;             // the program choice (command 207)
  // Dragging out: the archive's work directory (ending in '\'), and the drag
  // itself with the file-drop block of the dragged paths (OLE or the own loop).
  std::wstring (*workDirectory)() = nullptr;
  void (*dragOut)(const std::vector<uint8_t>& dropFiles) = nullptr;
  // The own drag loop's drops: into the work directory before the target gets
  // WM_DROPFILES, or straight into a file manager tree's folder. False: failed.
  bool (*extractToWorkDirectory)() = nullptr;
  bool (*extractToFolder)(const std::wstring& folder) = nullptr;
};
void SetListWindowHooks(const ListWindowHooks& hooks);

struct ListWindowOptions {
  bool commonHeader = false;  // "SysHeader32" when the common controls are in use
  bool newShell = true;       // client edge, else a plain border
  int stripWidth = 14;
  HFONT font = nullptr;
  HIMAGELIST sortArrows = nullptr;  // the common header's arrows (4.70 and later); the caller owns it
  const wchar_t* const* titles = nullptr;  // the six column titles of the interface language
};

// The arrows of the bitmap "starrow" (10 wide, mask colour 0xC0C0C0).
HIMAGELIST LoadSortArrows(HINSTANCE resources);

bool RegisterListWindowClass(HINSTANCE instance);
HWND CreateListWindow(HWND parent, HINSTANCE instance, const RECT& place, const ListWindowOptions& options);

HWND ListBoxOf(HWND listWindow);
HWND HeaderOf(HWND listWindow);

// A new list font: row height, header font and column widths follow.
void SetListFont(HWND listWindow, HFONT font);
// The widest name (pixels) and the largest size as shown size columns 1 and 2.
void SetListColumnFigures(HWND listWindow, int widestName, const std::wstring& largestSizeText);
// Replaces the page shown by these lines.
void ShowListLines(HWND listWindow, const std::vector<std::wstring>& lines);
// Adds one line at the end, straight to the list box's own procedure (a page
// of 30,000 lines is filled this way).
void AddListLine(HWND listWindow, const wchar_t* line);
// Paint switches: the folder filter's blue path, names in lower case.
void SetListFilterActive(HWND listWindow, bool active);
void SetListToLower(HWND listWindow, bool toLower);

// The settings the list box's keys and mouse buttons follow.
struct ListBehaviour {
  bool multiSelectMode = false;    // "MultiSelectMode"
  bool moveSel = false;            // "MoveSel"
  bool rightButtonClick = false;   // "RightButtonClick"
  bool archiveOpen = false;
  bool oleDrag = true;             // the new shell: drag through OLE unless Shift and Ctrl are held
};
void SetListBehaviour(HWND listWindow, const ListBehaviour& behaviour);

// Command 201 and the strip: selects every line when fewer are selected,
// otherwise clears the selection; then reports the change and focuses the list.
void ToggleSelectAll(HWND listWindow);

// The sort state in the common header (the own header shows none): each
// item's parameter value, and the arrow on the sorted column when arrows are set.
void ShowSortMarks(HWND listWindow, int sortKey, bool reverse);

ColumnWidths ListColumnWidths(HWND listWindow);
int ListRowHeight(HWND listWindow);

}  // namespace orvel
