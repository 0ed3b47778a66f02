// The programs members are opened with, stored under the "Executable" key:
// one value per extension ("path,mode", set in "Set relation") and the
// history of chosen programs ("Prog0", the newest, to "Prog9").
#pragma once
#include <string>
#include <vector>

#include "frontend/ops/member_launch.h"

namespace orvel {

// The stored program for an extension (without the dot); an empty program when none.
ProgramEntry StoredProgramFor(const std::wstring& extension);
// An empty program is stored as empty, not removed.
void StoreProgramFor(const std::wstring& extension, const ProgramEntry& entry);

std::vector<std::wstring> ReadProgramHistory();
void SaveProgramHistory(const std::vector<std::wstring>& history);

}  // namespace orvel
