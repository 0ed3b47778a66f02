// The executor of archive operations: permission and confirmation, the
// response file, the call into the current library with its string mode and
// priority, the clean-up after it, and the result text.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "frontend/ops/command_line.h"
#include "frontend/ops/result_text.h"

namespace orvel {

// What the window hands to the executor for one operation.
struct OperationState {
  wchar_t code = 0;
  std::wstring archivePath;
  std::wstring targetDirectory;
  std::vector<std::wstring> members;  // selected lines' member paths
  size_t listLineCount = 0;
  bool archiveIsEmpty = false;
  bool fromCommandLine = false;       // the operation came from the program's command line
  bool withDialogs = true;            // false while the program runs without dialogs
  std::wstring folderFilter;
  std::wstring extraSwitches;         // switch text given on the program's command line
  OperationSnapshot snapshot{};       // taken when the operation started
  // Adding (from the add workflow).
  std::vector<std::wstring> addLines;
  bool moving = false, freshening = false, recursive = false, sfxWhileAdding = false;
  bool forceR1Mode = false;  // recursion through the r1 switch
  std::wstring convertSource;  // j: the archive whose members go into the new one
  OperationRequest::SfxOptions sfx;  // s, and SFX while adding
};
OperationState& operationState();

// What the window lends the executor: the status bar text and the reload of
// the member list (both optional).
struct OperationHooks {
  void (*showStatus)(const wchar_t* text);
  void (*reloadList)();
};
OperationHooks& operationHooks();

struct OperationOutcome {
  bool ran = false;          // the library was called
  int result = -1;           // the library's result
  std::wstring commandLine;  // as built
  bool listMode = false;
  std::wstring output;       // the library's answer as it came
  std::string memberBytes;   // p through ExtractMem: the member's data
  ResultText shown{};        // the text for the result dialog
  bool resultShown = false;  // the result dialog was opened
};

// Runs the operation of `request` (its response-file path is chosen here) on
// the current driver. True exactly when the library returned 0.
bool ExecuteOperation(HWND mainWindow, OperationRequest request, bool withDialogs, OperationOutcome* outcome);

// The request for the current driver, operation state and settings.
OperationRequest RequestFromState(const OperationState& state, bool withDialogs);

// The executor the driver records point to: runs operationState() on the
// current driver, then reloads the list (every code but l) and gives the
// focus back to the main window (every code but r).
bool RunArchiveOperation(HWND mainWindow);

// explorer.exe (along the search path) on a directory.
void OpenExplorerOn(const std::wstring& dir);

// The ISH executor (its own entry, no output buffer, no result dialog).
bool RunIshOperation(HWND mainWindow);

// Points the driver records' executors at RunArchiveOperation and
// RunIshOperation; called before the records are initialised.
void RegisterArchiveOperation();

// Text limit of the result dialog and size of the library's output buffer on this system.
size_t ResultTextLimit();
size_t OutputBufferChars();

}  // namespace orvel
