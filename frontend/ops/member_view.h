// Viewing a member (code p) by the way its library offers: memory
// extraction, the library's print command, or an extraction into a folder of
// the scratch place whose file is read back and removed.
#pragma once
#include <windows.h>

#include <string>

#include "frontend/ops/command_line.h"

namespace orvel {

struct OperationOutcome;

// Neither memory extraction nor a print command: the member goes through a file.
bool ViewReadsBackFromFile(const ArchiverDriver& d);

// A new folder inside the scratch place (with its trailing '\'), for a member
// that must not land on a copy opened for editing there: a member read back
// for viewing, or one whose name an edited copy already has. False when it
// cannot be made.
bool NewScratchFolder(const std::wstring& workDir, const std::wstring& archivePath, std::wstring* folder);

// After the library call of p: the member's bytes (from memory, the print
// output or the extracted file, which is removed with its folder) decoded
// into outcome->output.
void FinishMemberView(const OperationRequest& r, bool readBackFromFile, OperationOutcome* outcome);

}  // namespace orvel
