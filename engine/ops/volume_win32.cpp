#include "engine/ops/volume_win32.h"

#include <windows.h>

#include <string>

#include "engine/base/engine_settings.h"
#include "engine/base/error_codes.h"
#include "engine/base/fatal_error.h"
#include "engine/ops/syscall_win32.h"

namespace ov {
namespace {

constexpr size_t kTempDirMax = 512;

bool is_sep(wchar_t c) { return c == L'\\' || c == L'/'; }
bool is_drive_letter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }
bool has_drive(const std::wstring& p) { return p.size() >= 2 && p[1] == L':' && is_drive_letter(p[0]); }

// The root written at the start of a system path: "X:\" for a drive (also for
// "X:" and "X:name"), "\\server\share\" for a network path; empty otherwise.
std::wstring written_root(const std::wstring& p) {
  if (has_drive(p)) return p.substr(0, 2) + L"\\";
  if (p.size() >= 2 && is_sep(p[0]) && is_sep(p[1])) {
    // The prefixes "\\?\" and "\\.\" do not name a server, so no share root is read from them.
    if (p.size() >= 3 && (p[2] == L'?' || p[2] == L'.')) return {};
    // For "\\srv\pub\a" server is 5 and share is 9, which gives "\\srv\pub" plus a separator.
    // "\\srv\" has nothing after index 5 and yields an empty root.
    size_t server = p.find_first_of(L"\\/", 2);
    if (server == std::wstring::npos) return {};
    size_t share = p.find_first_of(L"\\/", server + 1);
    std::wstring root = p.substr(0, share == std::wstring::npos ? p.size() : share);
    return root.size() > server + 1 ? root + L"\\" : std::wstring();
  }
  return {};
}

std::wstring full_path(const std::wstring& p) {
  std::wstring buf(MAX_PATH + 1, L'\0');
  for (int tries = 0; tries < 3; ++tries) {
    // On success the count leaves out the terminator; when the buffer is too small it is the size
    // needed. The retry is bounded because the current directory, and with it the length, can
    // change between calls.
    DWORD n = GetFullPathNameW(p.empty() ? L"." : p.c_str(), static_cast<DWORD>(buf.size()), buf.data(), nullptr);
    if (n == 0) return p;
    if (n < buf.size()) {
      buf.resize(n);
      return buf;
    }
    buf.assign(n + 1, L'\0');
  }
  return p;
}

std::wstring root_of(const std::wstring& p) {
  std::wstring full = full_path(p);
  // Room for one added separator and the terminator, since the volume's root can be as long as the
  // path itself.
  std::wstring buf(full.size() + 2, L'\0');
  if (GetVolumePathNameW(full.c_str(), buf.data(), static_cast<DWORD>(buf.size()))) {
    buf.resize(wcsnlen(buf.c_str(), buf.size()));
    if (!buf.empty() && !is_sep(buf.back())) buf += L'\\';
    return buf;
  }
  // When the system cannot name the volume, the root is taken from the text, and may be empty.
  return written_root(full);
}

bool is_directory(const std::wstring& p) {
  DWORD a = GetFileAttributesW(p.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would pass
  // as a directory.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// The directory whose volume is asked about: path itself when it is a
// directory, else its directory part, else its volume's root.
std::wstring query_directory(u16view path) {
  std::wstring p = system_path(path);
  if (!p.empty() && !is_sep(p.back()) && is_directory(p)) return p + L"\\";
  size_t slash = p.find_last_of(L'\\');
  // "C:\a\new.lzh" is asked about as "C:\a\"; a bare name is asked about in the current directory.
  std::wstring dir = slash == std::wstring::npos ? full_path(L".") : p.substr(0, slash + 1);
  if (!dir.empty() && !is_sep(dir.back())) dir += L'\\';
  if (is_directory(dir)) return dir;
  return root_of(dir);
}

bool space_of(u16view path, uint64_t* freeBytes, uint64_t* totalBytes) {
  const std::wstring dir = query_directory(path);
  if (dir.empty()) {
    record_system_error(ERROR_PATH_NOT_FOUND);
    return false;
  }
  if (engine_settings().bHasDiskFreeSpaceEx) {
    ULARGE_INTEGER avail{}, total{}, free{};
    if (!GetDiskFreeSpaceExW(dir.c_str(), &avail, &total, &free)) {
      record_system_error();
      return false;
    }
    // The first figure respects the caller's disk quota, so it is reported instead of the volume's
    // overall free space.
    if (freeBytes) *freeBytes = avail.QuadPart;
    if (totalBytes) *totalBytes = total.QuadPart;
    return true;
  }
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
  // GetDiskFreeSpaceW wants a volume root, whereas the newer call above accepts a directory.
  const std::wstring root = root_of(dir);
  if (!GetDiskFreeSpaceW(root.c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters)) {
    record_system_error();
    return false;
  }
  // Widening before multiplying keeps the product in 64 bits: clusters of 32768 bytes times 200000
  // is 6,553,600,000, too much for a DWORD.
  const uint64_t cluster = uint64_t{sectorsPerCluster} * bytesPerSector;
  if (freeBytes) *freeBytes = cluster * freeClusters;
  if (totalBytes) *totalBytes = cluster * clusters;
  return true;
}

std::wstring with_separator(std::wstring dir) {
  if (!dir.empty() && !is_sep(dir.back())) dir += L'\\';
  return dir;
}

std::wstring environment(const wchar_t* name) {
  std::wstring buf(kTempDirMax + 2, L'\0');
  DWORD n = GetEnvironmentVariableW(name, buf.data(), static_cast<DWORD>(buf.size()));
  // An unset variable and one too long for the buffer both come back empty, so the caller moves on
  // to its next candidate.
  if (n == 0 || n >= buf.size()) return {};
  buf.resize(n);
  return buf;
}

}  // namespace

bool CheckDiskSpace(u16view path, uint64_t& freeBytes) {
  if (space_of(path, &freeBytes, nullptr)) return true;
  if (engine_settings().FreeSpaceErrorMode == 1) {
    freeBytes = kUnknownFreeSpace;
    return true;
  }
  freeBytes = 0;
  return false;
}

bool volume_capacity(u16view path, uint64_t& totalBytes) {
  totalBytes = 0;
  return space_of(path, nullptr, &totalBytes);
}

u16string volume_root(u16view path) { return from_system(root_of(system_path(path))); }

unsigned drive_type(u16view path) {
  const std::wstring root = root_of(system_path(path));
  return root.empty() ? DRIVE_UNKNOWN : GetDriveTypeW(root.c_str());
}

u16string temporary_directory() {
  for (const wchar_t* name : {L"TEMP", L"TMP"}) {
    std::wstring dir = with_separator(environment(name));
    // The separator is already added here, so the 512 limit covers it.
    if (!dir.empty() && dir.size() <= kTempDirMax) return from_system(dir);
  }
  u16string windowsDir;
  if (MyGetWindowsDirectoryW(windowsDir)) {
    std::wstring win = system_path(windowsDir);
    std::wstring temp = with_separator(win) + L"TEMP";
    if (!is_directory(temp)) CreateDirectoryW(temp.c_str(), nullptr);
    // Strictly less than the limit, because a separator is still to be added.
    if (is_directory(temp) && temp.size() < kTempDirMax) return from_system(temp + L"\\");
    if (has_drive(win)) return from_system(win.substr(0, 2) + L"\\");
  }
  u16string cwd;
  if (MyGetCurrentDirectoryW(cwd)) {
    std::wstring dir = with_separator(system_path(cwd));
    if (dir.size() <= kTempDirMax) return from_system(dir);
  }
  return {};
}

size_t temporary_directory(char16_t* buf, size_t units) {
  const u16string dir = temporary_directory();
  // A null buffer also gets the size needed. A result above units - 1 therefore means that nothing
  // was copied.
  if (!buf || units < dir.size() + 1) return dir.size() + 1;
  dir.copy(buf, dir.size());
  buf[dir.size()] = 0;
  return dir.size();
}

u16string default_work_directory() {
  u16string dir = temporary_directory();
  if (!dir.empty()) return dir;
  u16string sys;
  if (MyGetSystemDirectoryW(sys) && sys.size() >= 3) return sys.substr(0, 3);
  return {};
}

bool FindDirectoryW(u16view path) {
  std::wstring p = system_path(path);
  const std::wstring root = written_root(p);
  if (!root.empty() && GetDriveTypeW(root.c_str()) == DRIVE_NO_ROOT_DIR) {
    record_system_error(ERROR_PATH_NOT_FOUND);
    FatalError(ERR_NO_DEVICE, path, "FindDirectoryW");
    return false;
  }
  while (p.size() > root.size() && p.size() > 1 && is_sep(p.back())) p.pop_back();
  // "C:" alone would mean the current directory of that drive, not its root.
  if (p.size() == 2 && has_drive(p)) p += L'\\';
  const DWORD a = MyGetFileAttributesW(from_system(p));
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool make_directories(u16view path, bool* created) {
  if (created) *created = false;
  // System calls stop at a null character and would make a directory with a shorter name than the
  // one given.
  if (path.find(u'\0') != u16view::npos) {
    record_system_error(ERROR_INVALID_NAME);
    return false;
  }
  const std::wstring p = system_path(path);
  const std::wstring root = written_root(p);
  // The root as written ("C:", "\\server\share") is not made.
  size_t i = root.empty() ? 0 : root.size() - 1;
  while (i < p.size() && is_sep(p[i])) ++i;
  // For "C:\a\b" i starts at 3, and the rounds make "C:\a" and then "C:\a\b". Doubled separators
  // give end == i and are passed over. Directories made before a failure stay.
  while (i < p.size()) {
    size_t end = p.find(L'\\', i);
    if (end == std::wstring::npos) end = p.size();
    const std::wstring dir = p.substr(0, end);
    if (end > i && !is_directory(dir)) {
      if (!CreateDirectoryW(dir.c_str(), nullptr)) {
        const DWORD e = GetLastError();
        // Another process may have made the directory since the check, which is fine. If a file
        // holds the name instead, ERROR_DIRECTORY is recorded.
        if (e != ERROR_ALREADY_EXISTS || !is_directory(dir)) {
          record_system_error(e == ERROR_ALREADY_EXISTS ? ERROR_DIRECTORY : e);
          return false;
        }
      } else if (created) {
        *created = true;
      }
    }
    i = end + 1;
  }
  return true;
}

}  // namespace ov
