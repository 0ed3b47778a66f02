#include <windows.h>

#include "frontend/ops/work_directory.h"

#include "frontend/base/win_handles.h"
#include "frontend/shell/interface_texts.h"
#include "frontend/shell/settings.h"

namespace orvel {

namespace {

struct WorkDirectoryState {
  std::wstring path;  // with its trailing '\'
};
WorkDirectoryState& state() {
  static WorkDirectoryState s;
  return s;
}

void ErrorBox(const wchar_t* text) {
  MessageBoxW(nullptr, text, texts().errorCaption, MB_OK | MB_ICONSTOP | MB_TASKMODAL);
}

std::wstring Environment(const wchar_t* name) {
  wchar_t value[MAX_PATH];
  const DWORD n = GetEnvironmentVariableW(name, value, MAX_PATH);
  // A result of MAX_PATH or more is the size needed, not a copied value, so an overlong variable
  // counts as unset.
  return n > 0 && n < MAX_PATH ? value : L"";
}

// The stored "WorkDir", else the first of: the temporary folder, TEMP, TMP,
// the program's folder, the current folder, the system drive's root.
std::wstring BaseDirectory() {
  if (settings().workDir[0]) return settings().workDir;
  wchar_t path[MAX_PATH];
  DWORD n = GetTempPathW(MAX_PATH, path);
  if (n > 0 && n < MAX_PATH) return path;
  for (const wchar_t* name : {L"TEMP", L"TMP"}) {
    const std::wstring v = Environment(name);
    if (!v.empty()) return v;
  }
  n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (n > 0 && n < MAX_PATH) {
    std::wstring p(path);
    return p.substr(0, p.find_last_of(L'\\'));
  }
  n = GetCurrentDirectoryW(MAX_PATH, path);
  if (n > 0 && n < MAX_PATH) return path;
  n = GetSystemDirectoryW(path, MAX_PATH);
  // The first three characters of "C:\Windows\system32" are the root "C:\".
  if (n >= 3 && n < MAX_PATH) return std::wstring(path, 3);
  return L"";
}

bool FullPath(const std::wstring& in, std::wstring* out) {
  wchar_t full[MAX_PATH];
  const DWORD n = GetFullPathNameW(in.c_str(), MAX_PATH, full, nullptr);
  if (n == 0 || n >= MAX_PATH) return false;
  *out = full;
  return true;
}

// Every missing level of dir.
bool CreateLevels(const std::wstring& dir) {
  // Starting at 3 skips the root. "C:\a\b" makes "C:\a" at i = 4 and the whole path at i = 6.
  for (size_t i = 3; i <= dir.size(); ++i) {
    if (i < dir.size() && dir[i] != L'\\') continue;
    const std::wstring level = dir.substr(0, i);
    if (!CreateDirectoryW(level.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  return GetFileAttributesW(dir.c_str()) & FILE_ATTRIBUTE_DIRECTORY;
}

}  // namespace

void DeleteTree(const std::wstring& dir) {
  WIN32_FIND_DATAW f;
  if (UniqueFindHandle find{FindFirstFileW((dir + L"\\*").c_str(), &f)}) {
    do {
      const std::wstring name = f.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = dir + L"\\" + name;
      SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      if ((f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(f.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        DeleteTree(path);
      else if (f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveDirectoryW(path.c_str());
      else
        DeleteFileW(path.c_str());
    } while (FindNextFileW(find, &f));
  }
  RemoveDirectoryW(dir.c_str());
}

bool CreateWorkDirectory() {
  std::wstring base;
  const std::wstring chosen = BaseDirectory();
  if (chosen.empty() || !FullPath(chosen, &base)) {
    ErrorBox(texts().noSystemWorkDirectory);
    return false;
  }
  // The instance's own directory is one that did not exist before.
  std::wstring dir;
  bool made = false;
  if (CreateLevels(base)) {
    for (int attempt = 0; attempt < kInstanceDirectoryTries && !made; ++attempt) {
      dir = InstanceDirectoryName(base, attempt);
      made = CreateDirectoryW(dir.c_str(), nullptr);
      if (!made && GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    if (!made) {
      dir = InstanceDirectoryName(base, kInstanceDirectoryTries);
      made = CreateLevels(dir);
    }
  }
  if (!made || dir.size() + 1 >= kPathSettingChars) {
    ErrorBox(texts().cannotCreateWorkDirectory);
    return false;
  }
  state().path = dir + L"\\";
  lstrcpynW(settings().workDir, state().path.c_str(), static_cast<int>(kPathSettingChars));
  return true;
}

void RemoveWorkDirectory() {
  std::wstring& p = state().path;
  if (p.empty()) return;
  // The trailing backslash is dropped because DeleteTree adds its own separator.
  DeleteTree(p.substr(0, p.size() - 1));
  p.clear();
}

const std::wstring& WorkDirectory() { return state().path; }

}  // namespace orvel
