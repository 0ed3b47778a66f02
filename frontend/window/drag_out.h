// Dragging members out of the list: which lines take part, the paths they
// will have once extracted, the file-drop block handed to the target, and
// when a press becomes a drag.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace orvel {

inline constexpr int kDragThreshold = 8;  // pixels either way around the press

// True once the pointer has left the square of +-8 pixels around the press.
bool DragStarted(int startX, int startY, int x, int y);

// For every line whose member name (from column 80) does not end with a
// separator: workDirectory (ending in '\') followed by the name's file part.
std::vector<std::u16string> DraggedPaths(const std::vector<std::u16string>& selectedLines,
                                         const std::u16string& workDirectory);

// A DROPFILES block: 20-byte header (offset of the names, drop point,
// non-client flag, wide names) and the names, each ended by a zero, the list
// by a second zero.
std::vector<uint8_t> BuildDropFiles(const std::vector<std::u16string>& paths, int x, int y, bool nonClient);
// Moves a block's drop point (the target's client coordinates, or the screen's
// with the non-client flag).
void SetDropPoint(std::vector<uint8_t>& block, int x, int y, bool nonClient);

// The program's own drag loop (without the new shell, or with Shift and Ctrl
// held): what lies under the pointer, walking from the window there up
// through its parents; the first that accepts dropped files or is a file
// manager tree ("WFS_Tree") decides.
struct DropWindowFacts {
  bool acceptsFiles;     // WS_EX_ACCEPTFILES
  bool fileManagerTree;  // class "WFS_Tree"
  bool ownProcess;
};

enum class DropTargetKind { kNone, kAcceptsFiles, kFileManagerTree };

DropTargetKind ClassifyDropTarget(const std::vector<DropWindowFacts>& chain);
// Dropping onto this program's own windows does nothing.
bool IsOwnDropTarget(const std::vector<DropWindowFacts>& chain);

enum class DragCursor { kSingle, kMultiple, kNotAllowed };  // "DRPFIL_SINGLE", ...

DragCursor DragCursorFor(DropTargetKind kind, int selectedCount);

}  // namespace orvel
