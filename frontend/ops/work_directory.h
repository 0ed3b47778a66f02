// The private work directory of a running instance: response files, list
// files and members extracted for viewing and editing live in it until exit.
#pragma once
#include <string>

namespace orvel {

inline constexpr int kInstanceDirectoryTries = 4096;

// base (without trailing separators) + "\ORVL%3.3x_" for tries 0 to fff,
// "\ORVLWRK_" after them.
std::wstring InstanceDirectoryName(const std::wstring& base, int attempt);

#ifdef _WIN32
// Start-up: a new directory below the stored "WorkDir" or the system's
// temporary folder; its path with a trailing '\' becomes the run's work
// directory (settings().workDir). False after the error message when there
// is none.
bool CreateWorkDirectory();
// Exit: every file and folder inside the work directory, then the directory itself.
void RemoveWorkDirectory();
// Deletes what dir (without trailing '\') holds, then dir. Links to folders
// are removed as links: what they point to is not ours.
void DeleteTree(const std::wstring& dir);
// The directory made at start-up, with its trailing '\'; empty before.
const std::wstring& WorkDirectory();
#endif

}  // namespace orvel
