// The extraction side of the archive operations: the common entry of every
// operation, the target directory (its dialog, its validity, the directory
// named after the archive), the member-path question, test, drag-out and the
// quick extraction of one member. The window and start-up hand over what
// they know of the archive shown in an ArchiveView.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "frontend/ops/operation_snapshot.h"

namespace orvel {

// The archive shown, as the member list knows it.
struct ArchiveView {
  std::wstring archivePath;
  bool isNew = false;     // a new archive not yet saved
  bool isEmpty = false;   // without members or without a file yet (only u is allowed)
  int32_t pathFlags = 0;  // kPathInvalid, kPathAbsolute of the listing
  bool multiTopLevel = false;
  size_t listLineCount = 0;
  std::wstring folderFilter;
};

// One run of an operation: the selection as member paths and the run's choices.
struct OperationRun {
  std::vector<std::wstring> members;  // empty: the whole archive
  std::wstring targetDirectory;       // preset target; empty: asked or the default
  bool withDialogs = true;
  bool fromCommandLine = false;
  std::wstring extraSwitches;
  OperationSnapshot snapshot{};  // TakeSnapshot(settings()) unless a dialog changed it
};

// Common entry of every operation on operationState(): refuses writing codes
// on a write-protected archive, sets the priority, calls the current
// driver's executor and restores the current directory.
bool StartArchiveOperation(HWND mainWindow);

// The directory dialog ("getdir2_E", or "getdir_E" with UseOldDlg); true
// with *target set (ending in '\'). The check boxes edit *snapshot.
bool ChooseTargetDirectory(HWND owner, const std::wstring& archivePath, OperationSnapshot* snapshot,
                           std::wstring* target, const wchar_t* title = nullptr);
// The start value and its alternative of the directory dialog.
void TargetDirectoryStart(const std::wstring& archivePath, std::wstring* start, std::wstring* alternative);
// The history of the dialog's combo box (most recent first, at most 10).
std::vector<std::wstring>& targetDirectoryHistory();
void RememberTargetDirectory(const std::wstring& dir);

// Appends the directory named after the archive to *dir (a trailing '\'
// first), numbered when plural, creates every missing level and ends *dir in
// '\'. False when it cannot be created.
bool MakeArchiveNamedDirectory(std::wstring* dir, int32_t flags, const std::wstring& archivePath, bool archiveIsNew);
// Every missing level of `dir`, then `dir` itself.
bool CreateDirectoryLevels(const std::wstring& dir);
// The scratch place of p, r and R below the work directory.
bool ScratchDirectory(const std::wstring& workDir, const std::wstring& archivePath, std::wstring* dir);

// x: the target, its validity, the archive-named directory, the path
// question, then the operation. *usedTarget gets the directory extracted into.
bool ExtractMembers(HWND mainWindow, const ArchiveView& view, const OperationRun& run, std::wstring* usedTarget);
// t.
bool TestArchive(HWND mainWindow, const ArchiveView& view, const OperationRun& run);
// Drag-out: E into a drop folder (run.targetDirectory); R and r into the
// scratch place, R also listing each member's full path (UTF-16 lines) in
// the drag list file *dragList (made once in the work directory).
bool DragOutMembers(HWND mainWindow, const ArchiveView& view, const OperationRun& run, wchar_t code,
                    std::wstring* dragList);
// One member into `targetDirectory` with the driver's direct-extract command, no result dialog.
bool QuickExtractMember(HWND mainWindow, const ArchiveView& view, const std::wstring& member,
                        const std::wstring& targetDirectory);

// Fills operationState() for one code (used by the workflows of adding too).
void PrepareOperationState(wchar_t code, const ArchiveView& view, const OperationRun& run);

}  // namespace orvel
