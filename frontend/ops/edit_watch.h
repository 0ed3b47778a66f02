// Members opened for editing: the watch list of launched programs and their
// extracted files, the write-back of changed files into the LZH archive once
// the program has ended, and the questions when the archive is left.
#pragma once
#include <windows.h>

#include <cstdint>
#include <list>
#include <string>

#include "frontend/ops/member_launch.h"

namespace orvel {

struct EditWatchEntry {
  HANDLE process;             // the launched program; null when none is known
  uint32_t launchTime;        // local time, packed DOS date and time, plus one
  std::wstring extractedPath;
  std::wstring memberPath;    // inside the archive
  bool writeBack;
};
// In creation order.
std::list<EditWatchEntry>& editWatch();

// Local time of the moment or of the file's last write, as packed DOS date
// and time (date in the high word); false when the file cannot be read.
uint32_t PackedLocalTimeNow();
bool PackedLocalWriteTime(const std::wstring& path, uint32_t* packed);

// Is this file the extracted copy of a watched member?
bool IsEditWatched(const std::wstring& path);

// Takes over the process handle (may be null).
void AddEditWatch(HANDLE process, const std::wstring& extractedPath, const std::wstring& memberPath);

// What the write-back needs from the archive's driver and the run.
struct WriteBackContext {
  HWND owner;
  WriteBackRequest command;  // all but the list file, made here in its work directory
  bool wideList;             // the LZH driver takes UTF-16 lists
  unsigned codePage;         // of an ANSI list
  // Calls the LZH library's command entry; its result.
  int (*runCommand)(void* context, const std::wstring& command);
  void* context;
  void (*showStatus)(const wchar_t* text);  // optional
};

// The write-back of the LZH slot as the settings stand: the stored
// "LZHAddOption", "UseLZHTSwitch", the LZH compression switches, the work
// directory (quoted unless unlha32.dll is older than 0.37) and the list's
// encoding; the caller supplies the call into the LZH library.
WriteBackContext EditWriteBackContext(HWND owner, const std::wstring& archivePath,
                                      int (*runCommand)(void* context, const std::wstring& command), void* context);

// A Yes/No question about a file: format holds one "%s" for the name.
bool AskAboutFile(HWND owner, const wchar_t* format, const std::wstring& name, const wchar_t* title);

// The watch pass: ended programs whose file is newer are asked about, and
// every file the user wants is written back in one command; finished entries
// are then removed with their files. False when the write-back could not run.
bool CheckEditedFiles(const WriteBackContext& c);

// After a watch pass: for each remaining entry whose file changed, asks
// whether to drop it; No keeps it and gives false (the archive stays open).
bool ConfirmLeavingEdits(HWND owner);

}  // namespace orvel
