/*
 * Turns a base folder and a try number into a candidate directory name: "C:\tmp\" with try 10
 * gives "C:\tmp\ORVL00a_".
 */
#include "frontend/ops/work_directory.h"

#include <cwchar>

namespace orvel {

std::wstring InstanceDirectoryName(const std::wstring& base, int attempt) {
  std::wstring dir = base;
  while (!dir.empty() && (dir.back() == L'\\' || dir.back() == L'/')) dir.pop_back();
  if (attempt >= kInstanceDirectoryTries) return dir + L"\\ORVLWRK_";
  wchar_t name[16];
  std::swprintf(name, 16, L"\\ORVL%3.3x_", static_cast<unsigned>(attempt));
  return dir + name;
}

}  // namespace orvel
