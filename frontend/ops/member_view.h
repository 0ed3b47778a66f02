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

// The folder the member is extracted into for reading back: a new one inside
// the scratch place, so that a copy opened for editing there is never
// overwritten or removed. False when it cannot be made.
bool MakeViewFolder(const std::wstring& workDir, const std::wstring& archivePath, std::wstring* folder);

// After the library call of p: the member's bytes (from memory, the print
// output or the extracted file, which is removed with its folder) decoded
// into outcome->output.
void FinishMemberView(const OperationRequest& r, bool readBackFromFile, OperationOutcome* outcome);

}  // namespace orvel
