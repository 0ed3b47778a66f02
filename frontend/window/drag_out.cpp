/*
 * Turns selected list lines into the paths and bytes of a file drop, and decides when a drag
 * begins and what the pointer is over. DraggedPaths feeds BuildDropFiles, whose block SetDropPoint
 * can later re-aim without touching the names. Nothing here calls the system or keeps state; the
 * window code supplies pointer positions and window facts.
 */
#include "frontend/window/drag_out.h"

#include <cstdlib>

#include "frontend/window/list_line.h"

namespace orvel {
namespace {

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

// Exactly 8 pixels is still a click; 9 on either axis alone starts the drag.
bool DragStarted(int startX, int startY, int x, int y) {
  return std::abs(x - startX) > kDragThreshold || std::abs(y - startY) > kDragThreshold;
}

std::vector<std::u16string> DraggedPaths(const std::vector<std::u16string>& selectedLines,
                                         const std::u16string& workDirectory) {
  std::vector<std::u16string> paths;
  for (const std::u16string& line : selectedLines) {
    if (line.size() <= kLineNameColumn) continue;
    char16_t last = line.back();
    if (last == u'\\' || last == u'/') continue;  // a directory member
    LineParts parts = SplitLine(line, false);
    if (parts.fileName.empty()) continue;
    paths.push_back(workDirectory + parts.fileName);
  }
  return paths;
}

std::vector<uint8_t> BuildDropFiles(const std::vector<std::u16string>& paths, int x, int y, bool nonClient) {
  constexpr size_t kHeader = 20;
  // Starts at 1 for the zero that ends the list: one 6-character path gives 1 + 7 = 8 units, so 20
  // + 16 = 36 bytes.
  size_t chars = 1;
  for (const auto& p : paths) chars += p.size() + 1;
  std::vector<uint8_t> out(kHeader + chars * 2, 0);
  Put32(out, 0, kHeader);  // pFiles
  SetDropPoint(out, x, y, nonClient);
  Put32(out, 16, 1);  // fWide
  size_t at = kHeader;
  for (const auto& p : paths) {
    for (char16_t c : p) {
      out[at++] = static_cast<uint8_t>(c & 0xFF);
      out[at++] = static_cast<uint8_t>(c >> 8);
    }
    // The buffer was zero-filled, so skipping two bytes leaves the name's terminator.
    at += 2;
  }
  return out;
}

void SetDropPoint(std::vector<uint8_t>& block, int x, int y, bool nonClient) {
  if (block.size() < 20) return;
  Put32(block, 4, static_cast<uint32_t>(x));
  Put32(block, 8, static_cast<uint32_t>(y));
  Put32(block, 12, nonClient ? 1 : 0);
}

DropTargetKind ClassifyDropTarget(const std::vector<DropWindowFacts>& chain) {
  // The nearest window wins, and a window with both traits counts as accepting files.
  for (const DropWindowFacts& w : chain) {
    if (w.acceptsFiles) return DropTargetKind::kAcceptsFiles;
    if (w.fileManagerTree) return DropTargetKind::kFileManagerTree;
  }
  return DropTargetKind::kNone;
}

bool IsOwnDropTarget(const std::vector<DropWindowFacts>& chain) { return !chain.empty() && chain.front().ownProcess; }

DragCursor DragCursorFor(DropTargetKind kind, int selectedCount) {
  if (kind == DropTargetKind::kNone) return DragCursor::kNotAllowed;
  return selectedCount > 1 ? DragCursor::kMultiple : DragCursor::kSingle;
}

}  // namespace orvel
