// What files dropped onto the main window mean: adding them to the archive,
// opening the first one, or asking.
#pragma once

namespace orvel {

enum class DropChoice { kAdd, kOpen, kAsk };

struct DropFacts {
  bool minimized = false;
  bool writerCanCreate = true;
  bool archiveReadOnly = false;
  bool firstIsDirectory = false;
  bool shift = false;
  bool ctrl = false;
  int count = 1;
  bool firstHasArchiveExtension = false;  // a known archive type other than ISH
};

DropChoice ChooseDropAction(const DropFacts& facts);

enum class NewArchivePlace { kUnchanged, kFirstFilesFolder, kDesktop };

// Where a new archive for dropped files goes: only when no archive is open
// or an untouched "NEWARC" is shown; "to Add files' directory" (bit 0x01 of
// "ViewArcDirMode") before "CreateToDesktop".
NewArchivePlace ChooseNewArchivePlace(bool archiveOpen, bool showsNewArc, int viewArcDirMode, bool createToDesktop);

}  // namespace orvel
