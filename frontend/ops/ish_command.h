// Command lines of the ISH executor: one call for the reading codes, one call
// per file for encoding. No system calls.
#pragma once
#include <string>
#include <vector>

namespace orvel {

struct IshRequest {
  wchar_t code = L'x';
  std::wstring ishPath;
  std::wstring targetDirectory;  // x, E, p, r, R
  std::wstring restoreParam;     // IshRestoreParam
  std::wstring storeParam;       // IshStoreParam
  std::wstring options;          // each followed by a blank
  bool ignoreTimestamp = false;
  bool partial = false;               // only some list lines are selected
  std::vector<std::wstring> members;  // the selected members
  std::vector<std::wstring> files;    // u: the files of the first group
};

std::wstring IshReadingCommand(const IshRequest& r);
std::vector<std::wstring> IshEncodeCommands(const IshRequest& r);

}  // namespace orvel
