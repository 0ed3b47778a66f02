/*
 * Settles by ordered checks, where the first match wins, how dropped files are treated and where a
 * new archive for them goes.
 */
#include "frontend/window/drop_rule.h"

namespace orvel {

DropChoice ChooseDropAction(const DropFacts& f) {
  if (f.minimized || !f.writerCanCreate) return DropChoice::kOpen;
  if (f.archiveReadOnly) return DropChoice::kOpen;
  // Shift is tested before Ctrl, so holding both adds; several files add even when the first is an
  // archive.
  if (f.firstIsDirectory || f.shift || f.count > 1) return DropChoice::kAdd;
  if (f.firstHasArchiveExtension || f.ctrl) return DropChoice::kOpen;
  return DropChoice::kAsk;
}

NewArchivePlace ChooseNewArchivePlace(bool archiveOpen, bool showsNewArc, int viewArcDirMode, bool createToDesktop) {
  if (archiveOpen && !showsNewArc) return NewArchivePlace::kUnchanged;
  if (viewArcDirMode & 0x01) return NewArchivePlace::kFirstFilesFolder;
  if (createToDesktop) return NewArchivePlace::kDesktop;
  return NewArchivePlace::kUnchanged;
}

}  // namespace orvel
