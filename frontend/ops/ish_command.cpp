/*
 * Builds ISH command lines as plain text: the reading codes share one line, while encoding gives
 * one line per input file, so an empty file list gives no lines.
 */
#include "frontend/ops/ish_command.h"

#include <cwchar>

namespace orvel {

std::wstring IshReadingCommand(const IshRequest& r) {
  std::wstring line = r.restoreParam + L" /" + (r.ignoreTimestamp ? L"a" : L"r") + L" " + r.ishPath + L" ";
  // The zero test is needed because wcschr also finds the terminator.
  if (r.code != 0 && std::wcschr(L"xEprR", r.code)) line += L"/f=" + r.targetDirectory + L" ";
  line += r.options;
  if (r.partial)
    for (const std::wstring& m : r.members) line += L"/y " + m + L" ";
  return line;
}

std::vector<std::wstring> IshEncodeCommands(const IshRequest& r) {
  std::vector<std::wstring> lines;
  for (const std::wstring& f : r.files)
    lines.push_back(r.storeParam + L" " + r.options + f + L" /ya " + r.ishPath + L" ");
  return lines;
}

}  // namespace orvel
