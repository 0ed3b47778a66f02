// The dialogs of adding: the format of a new archive ("Create new archive"),
// the adding mode with the run's choices, the file chooser, and the choice
// of the archive files are added to.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "frontend/ops/add_workflow.h"
#include "frontend/ops/command_line.h"

namespace orvel {

// Mode dialog check boxes, in the order of their texts.
enum AddModeBox : int {
  kBoxWildcards = 301,
  kBoxIgnoreSubDirs,
  kBoxR1,
  kBoxPaths,
  kBoxRootDir,
  kBoxParentDir,
  kBoxIgnoreTime,
  kBoxAttributes,
  kBoxMove,
  kBoxFreshen,
  kBoxMultiVolume,
  kBoxProtect,
  kBoxSfx,
  kBoxRecursive
};

// "Create new archive": the slot chosen (radio buttons 121 to 127), -1 on
// Cancel. `dropped` enables "O&Ption", which runs the adding-mode dialog.
int ChooseNewArchiveFormat(HWND owner, int startSlot, bool dropped, OperationSnapshot* snapshot, AddChoices* choices);

// The adding-mode dialog ("getaddl_E") for the writing record `w`; boxes
// the format cannot honour are disabled and show its fixed value.
bool ChooseAddingMode(HWND owner, const ArchiverDriver& w, OperationSnapshot* snapshot, AddChoices* choices);

// The file chooser ("Specify adding files"): full paths, in the dialog's
// order. Its boxes (those of the adding mode, for the writing record `writer`;
// none when null) set the run's *snapshot and *choices.
bool ChooseFilesToAdd(HWND owner, const ArchiverDriver* writer, OperationSnapshot* snapshot, AddChoices* choices,
                      std::vector<std::wstring>* paths);

// Where files go when they are added (the new-archive rules): *view becomes
// the archive to add to (a new one when its file does not exist). False on Cancel.
bool ChooseAddTarget(HWND owner, const ArchiveView& current, bool archiveOpen, bool fromCreateFlow,
                     const std::vector<AddSource>& dropped, OperationSnapshot* snapshot, AddChoices* choices,
                     ArchiveView* view);

// "Select SFX Type": the kind (1 to 5, radio buttons 401 to 405) and the
// name (edit 406, up to 512 characters); false on Cancel.
bool ChooseSfxType(HWND owner, OperationRequest::SfxOptions* sfx);

}  // namespace orvel
