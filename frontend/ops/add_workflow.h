// The writing side of the archive operations: adding files (from a dialog,
// dropped files or the command line), the name and extension of a new
// archive, its first volume, saving an archive under another name, delete,
// rename, self-extracting archives and converting, and the direct and adding
// runs of the program's command line.
#pragma once
#include <windows.h>
#include <shellapi.h>

#include <optional>
#include <string>
#include <vector>

#include "frontend/ops/add_names.h"
#include "frontend/ops/extract_workflow.h"

namespace orvel {

struct AddChoices {
  bool moving = false;
  bool freshening = false;
  bool recursive = false;
  bool sfxWhileAdding = false;
  std::optional<bool> r1Switch;  // "Use r&1 switch"; unset: the stored ForceR1Mode
};

// u: the sources into view.archivePath. *shownArchive gets the name the
// window shows afterwards (the first volume, or the ".exe" of an SFX).
bool AddFiles(HWND mainWindow, const ArchiveView& view, const std::vector<AddSource>& sources, const OperationRun& run,
              const AddChoices& choices, std::wstring* shownArchive);
// Sources for full paths; existing directories are marked.
std::vector<AddSource> AddSourcesFromPaths(const std::vector<std::wstring>& paths);
std::vector<AddSource> AddSourcesFromDrop(HDROP drop);

// The path of a new archive in `directory` (else NewArchiveDir, else the
// work directory): "NEWARC", or the first dropped file's name with "Use
// &Members name", with the extension of `slot`. `snapshot` (may be null)
// gives the run's compression method.
std::wstring NewArchiveName(const std::wstring& directory, int slot, const std::wstring& firstDropped,
                            const OperationSnapshot* snapshot);
std::wstring SetArchiveExtension(const std::wstring& name, int slot, const OperationSnapshot* snapshot);
// The first volume's name for the current driver.
std::wstring FirstVolumeName(const std::wstring& name);

// Saves the archive shown: mode 0 leaving a new archive (asks first), 1 a new
// archive, 2 a copy of an existing one. `chosenName` empty: the save dialog
// asks. Returns 0 (stop / nothing written), 1 (saved; view->archivePath is
// the saved name) or 2 (the new archive was discarded).
int SaveArchive(HWND owner, int mode, ArchiveView* view, const std::wstring& chosenName, bool multiVolume);

bool DeleteMembers(HWND mainWindow, const ArchiveView& view, const OperationRun& run);
bool RenameMember(HWND mainWindow, const ArchiveView& view, const OperationRun& run, const std::wstring& oldPath,
                  const std::wstring& newPath);
// s: with `sfxToDirectory` into a target; otherwise the archive becomes ".exe"
// (*shownArchive). `sfxName`: the name the self-extractor is given (may be empty).
bool MakeSelfExtracting(HWND mainWindow, const ArchiveView& view, const OperationRun& run, const std::wstring& sfxName,
                        std::wstring* shownArchive);
// y, then j for a self-extracting file: *newArchive gets the plain archive's name.
bool ConvertArchive(HWND mainWindow, const ArchiveView& view, const OperationRun& run, std::wstring* newArchive);
// The question for a file no driver accepts; true: start a new archive with it.
bool AskAddNonArchive(HWND owner, const std::wstring& path);

// The interface language is Japanese (set by start-up; picks the self-extractor's language letter).
bool& interfaceIsJapanese();

// The program's command line after parsing. The archive (-f or the
// positional one, -k for a new one) is opened by start-up and handed over as
// the ArchiveView.
struct DirectOptions {
  wchar_t operation = 0;  // x u d l n p t; 0 with addingMode alone
  bool addingMode = false;
  std::vector<std::wstring> items;  // the non-option items after the archive, in order
  bool noDialog = false;            // -n
  std::wstring baseDirectory;       // -s
  bool recursive = false;           // -r
  std::wstring currentDirectory;    // for relative names
};
// Runs the direct operation or the adding run on `view` (opened by the
// caller; for a new archive isNew is set). True when the library returned 0.
bool RunDirectMode(HWND mainWindow, const DirectOptions& options, ArchiveView* view);

}  // namespace orvel
