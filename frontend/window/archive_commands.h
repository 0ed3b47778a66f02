// The archive operations behind the main window's commands: extract, test,
// list, view, delete, rename, add, create, save, open a member in its
// program, and the option and format settings dialogs.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "frontend/ops/add_workflow.h"
#include "frontend/ops/extract_workflow.h"

namespace orvel {

// Plugs every operation into the command table and lends the executor the
// status bar and the reload of the list.
void InstallArchiveCommands();

// The archive shown, as the operations see it.
ArchiveView ShownArchive();
// A new archive not saved yet is shown.
void SetShownArchiveNew(bool isNew);

// Members edited in their programs written back into the archive shown.
bool WriteBackEdits(HWND window);
// Before the archive shown is left (another one opened, closed, the program
// ended): the write-back, then the question about edits that remain. False
// keeps the archive.
bool LeaveShownArchive(HWND window);

// Adds files (full paths) to the archive shown, or to a new one when none
// is shown; the list shows the archive afterwards. True when added.
// `snapshot` and `choices` (may be null) are what a dialog chose for the run.
bool AddPathsToShownArchive(HWND window, const std::vector<std::wstring>& paths, bool dropped,
                            const OperationSnapshot* snapshot = nullptr, const AddChoices* choices = nullptr);

}  // namespace orvel
