// Opening an extracted member in its program: the questions before the
// extraction, the program (chosen, stored for the extension, or the
// system's association), the start, and the watch of an edited member.
#pragma once
#include <windows.h>

#include <string>

#include "frontend/ops/member_launch.h"

namespace orvel {

// The danger and executable questions (none when the program was chosen in
// the program dialog); false when the member is not to be opened.
bool MayOpenMember(HWND owner, const std::wstring& memberPath, bool programChosen);

struct LaunchRequest {
  HWND owner = nullptr;
  std::wstring memberPath;     // inside the archive
  std::wstring extractedPath;  // where the member was extracted for it
  const ProgramEntry* chosen = nullptr;  // from the program dialog
  bool edit = false;           // the writing record has canEdit and canModify: watch it
};
enum class LaunchResult { kStarted, kNoProgram, kFailed };

// kNoProgram: nothing stored and no association; the caller offers the
// program dialog. kFailed: "Could not execute." was shown and the extracted
// file deleted.
LaunchResult StartExtractedMember(const LaunchRequest& r);

}  // namespace orvel

namespace orvel {

INT_PTR CALLBACK ExeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK SetReratedDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// "Specify executing file": the program with its mode; on OK it goes to the
// top of the stored history. False when cancelled or left empty.
bool ChooseProgram(HWND owner, ProgramEntry* chosen);
// "Set relation" for the member's extension: OK stores the program with its mode.
bool SetRelation(HWND owner, const std::wstring& memberPath);

}  // namespace orvel
