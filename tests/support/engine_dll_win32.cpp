/*
 * Loads the engine library at run time, runs command lines through its exports, and gives tests
 * their own registry keys and folders. IsolateCurrentUserHive has to come first: the setters and
 * ScopedMachineHive write through HKEY_CURRENT_USER and would otherwise reach the user's real
 * hive. DropIsolatedHive belongs at the end, once no ScopedMachineHive is left. The hive handle
 * and its name are file globals, so the redirection holds for the whole process, while EngineDll
 * and TempDir each own one module or folder and release it when destroyed.
 */
#include "support/engine_dll.h"

#include <cstdio>
#include <cstring>
#include <cwchar>

namespace ovtest {
namespace {

HKEY g_hive = nullptr;
// Empty when the hive belongs to a parent process; DropIsolatedHive deletes the key only when
// there is a name here.
std::wstring g_hiveName;

typedef int(WINAPI* CommandW)(HWND, LPCWSTR, LPWSTR, DWORD);
typedef int(WINAPI* CommandA)(HWND, LPCSTR, LPSTR, DWORD);
typedef int(WINAPI* GetLastErrorFn)(DWORD*);

void DeleteTree(const std::wstring& dir) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = fd.cFileName;
      // In a do-while loop, continue still runs the FindNextFileW condition, so the walk moves on.
      if (name == L"." || name == L"..") continue;
      std::wstring full = dir + L"\\" + name;
      // A read-only file cannot be deleted, so the attributes are cleared first.
      SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        DeleteTree(full);
      else
        DeleteFileW(full.c_str());
    } while (FindNextFileW(h, &fd));
    // The search handle keeps the folder in use and must be closed before the folder can be
    // removed.
    FindClose(h);
  }
  RemoveDirectoryW(dir.c_str());
}

}  // namespace

bool IsolateCurrentUserHive() {
  wchar_t name[96];
  // A child started by a test shares its parent's throwaway hive.
  DWORD inherited = GetEnvironmentVariableW(L"OV_TEST_HIVE", name, 96);
  // 0 means the variable is not set; a value too long for the buffer returns the size it needs, 96
  // or more, and is not used.
  bool child = inherited > 0 && inherited < 96;
  if (!child) swprintf(name, 96, L"Software\\OrvelingTests\\%lu-%lu", GetCurrentProcessId(), GetTickCount());
  g_hiveName = name;
  if (child) {
    if (RegOpenKeyExW(HKEY_CURRENT_USER, name, 0, KEY_ALL_ACCESS, &g_hive) != ERROR_SUCCESS) return false;
    g_hiveName.clear();
    return RegOverridePredefKey(HKEY_CURRENT_USER, g_hive) == ERROR_SUCCESS;
  }
  // The redirection holds for this process alone, so child processes learn the key's name from the
  // environment they inherit.
  SetEnvironmentVariableW(L"OV_TEST_HIVE", name);
  if (RegCreateKeyExW(HKEY_CURRENT_USER, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &g_hive,
                      nullptr) != ERROR_SUCCESS)
    return false;
  return RegOverridePredefKey(HKEY_CURRENT_USER, g_hive) == ERROR_SUCCESS;
}

void DropIsolatedHive() {
  if (!g_hive) return;
  // The redirection is undone first because the name is a path in the real hive; under the
  // redirection it would be looked up inside the throwaway key itself.
  RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
  RegCloseKey(g_hive);
  if (!g_hiveName.empty()) RegDeleteTreeW(HKEY_CURRENT_USER, g_hiveName.c_str());
  g_hive = nullptr;
}

// The key has a fixed name under the current HKEY_CURRENT_USER, so it is private only inside an
// isolated hive. Let one object live at a time: a second would share the key, and the first
// destructor would end the redirection for both.
ScopedMachineHive::ScopedMachineHive() {
  RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\OrvelingTests\\Machine", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                  &key_, nullptr);
  if (key_) RegOverridePredefKey(HKEY_LOCAL_MACHINE, key_);
}

ScopedMachineHive::~ScopedMachineHive() {
  RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
  if (key_) RegCloseKey(key_);
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\OrvelingTests\\Machine");
}

// Creates the key when it does not exist yet; the caller closes the handle.
static HKEY OpenEngineKey(const wchar_t* section) {
  std::wstring path = std::wstring(L"Software\\DodavudaDur\\") + section;
  HKEY key = nullptr;
  RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  return key;
}

void SetEngineDword(const wchar_t* section, const wchar_t* name, DWORD value) {
  HKEY key = OpenEngineKey(section);
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
}

void SetEngineString(const wchar_t* section, const wchar_t* name, const std::wstring& value) {
  HKEY key = OpenEngineKey(section);
  // The size of a REG_SZ value is in bytes and includes the terminator: "ab" is stored as 3 units,
  // 6 bytes.
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

EngineDll::EngineDll(const std::wstring& file) { module_ = LoadLibraryW(file.c_str()); }

std::wstring FaultHookEnginePath() {
  wchar_t exe[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring dir(exe, n);
  dir.resize(dir.find_last_of(L"\\/") + 1);
  return dir + L"faulthook\\ovlzh32.dll";
}

EngineDll::~EngineDll() {
  if (module_) FreeLibrary(module_);
}

FARPROC EngineDll::proc(const char* name) const { return module_ ? GetProcAddress(module_, name) : nullptr; }

int EngineDll::RunW(const std::wstring& commandLine, std::wstring* log, DWORD logUnits, HWND owner) {
  auto f = fn<CommandW>("OvLzhW");
  if (!f) return -1;
  // The filler shows when the engine wrote nothing: the log then comes back as filler and not as
  // an empty text. A log without a terminator is cut at logUnits, and logUnits 0 passes a null
  // buffer and gives an empty log.
  std::vector<wchar_t> buf(logUnits + 1, L'\x7777');
  int rc = f(owner, commandLine.c_str(), logUnits ? buf.data() : nullptr, logUnits);
  if (log) log->assign(buf.data(), logUnits ? wcsnlen(buf.data(), logUnits) : 0);
  return rc;
}

int EngineDll::RunA(const std::string& commandLine, std::string* log, DWORD logBytes, HWND owner) {
  auto f = fn<CommandA>("OvLzh");
  if (!f) return -1;
  std::vector<char> buf(logBytes + 1, '\x77');
  int rc = f(owner, commandLine.c_str(), logBytes ? buf.data() : nullptr, logBytes);
  if (log) log->assign(buf.data(), logBytes ? strnlen(buf.data(), logBytes) : 0);
  return rc;
}

int EngineDll::LastError(DWORD* sysError) {
  auto f = fn<GetLastErrorFn>("OvLzhGetLastError");
  DWORD dummy = 0;
  // The export gets a valid pointer even when the caller does not want the system error; without
  // the library or the export the result is -1.
  return f ? f(sysError ? sysError : &dummy) : -1;
}

TempDir::TempDir() {
  wchar_t base[MAX_PATH];
  GetTempPathW(MAX_PATH, base);
  wchar_t name[MAX_PATH];
  static int serial = 0;
  // A folder nobody used before: process ids come round again, and a test
  // process that was ended leaves its folders behind.
  do {
    // The temp path already ends in a backslash. The counter is shared by all TempDir objects and
    // rises on each try, as in ovt1234_1, then ovt1234_2; an error other than an existing name
    // ends the loop.
    swprintf(name, MAX_PATH, L"%lsovt%lu_%d", base, GetCurrentProcessId(), ++serial);
  } while (!CreateDirectoryW(name, nullptr) && GetLastError() == ERROR_ALREADY_EXISTS);
  path_ = name;
}

TempDir::~TempDir() { DeleteTree(path_); }

void TempDir::write(const std::wstring& name, const std::string& bytes) const {
  HANDLE h = CreateFileW(file(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD done = 0;
  WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
  CloseHandle(h);
}

std::string TempDir::read(const std::wstring& name) const {
  HANDLE h = CreateFileW(file(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  // A file that cannot be opened reads as empty, just like a file without content; exists() tells
  // a missing one apart.
  if (h == INVALID_HANDLE_VALUE) return {};
  std::string out;
  char chunk[65536];
  DWORD got = 0;
  while (ReadFile(h, chunk, sizeof chunk, &got, nullptr) && got) out.append(chunk, got);
  CloseHandle(h);
  return out;
}

bool TempDir::exists(const std::wstring& name) const {
  // True for folders as well as files.
  return GetFileAttributesW(file(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::wstring> DirectoryNames(const std::wstring& dir) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    std::wstring n = fd.cFileName;
    if (n != L"." && n != L"..") names.push_back(n);
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  return names;
}

std::string Narrow(const std::wstring& s) {
  // The first call only measures, the second fills. The explicit length leaves the terminator out
  // of the count and keeps embedded nulls; an empty string gives n = 0 and an empty result.
  int n = WideCharToMultiByte(CP_ACP, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
  std::string r(n, '\0');
  WideCharToMultiByte(CP_ACP, 0, s.data(), static_cast<int>(s.size()), r.data(), n, nullptr, nullptr);
  return r;
}

std::wstring Widen(const std::string& s) {
  int n = MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring r(n, L'\0');
  MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), r.data(), n);
  return r;
}

std::string Utf8(const std::wstring& s) {
  int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
  std::string r(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), r.data(), n, nullptr, nullptr);
  return r;
}

std::wstring OtherDriveDir(const std::wstring& than) {
  // Tries Z down to D, so C is never used. A drive counts only if it already has a \tmp folder;
  // where the new folder cannot be made, the next drive is tried. The caller removes the folder.
  for (wchar_t d = L'Z'; d > L'C'; --d) {
    if (towupper(than[0]) == d) continue;
    std::wstring root = std::wstring(1, d) + L":\\tmp";
    DWORD a = GetFileAttributesW(root.c_str());
    if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY)) continue;
    wchar_t name[64];
    static int serial = 0;
    swprintf(name, 64, L"\\ovdrv%lu_%lu_%d", GetCurrentProcessId(), GetTickCount(), ++serial);
    std::wstring dir = root + name;
    if (CreateDirectoryW(dir.c_str(), nullptr)) return dir;
  }
  return {};
}

BOOL CALLBACK PrefixingRenamer(void* record) {
  auto* r = static_cast<uint8_t*>(record);
  // The record starts with its own size, low byte first: 46 08 00 is 0x0846 = 2118, which puts the
  // name at 1086. A record of any other size than the two known here is left unchanged.
  const DWORD size = r[0] | r[1] << 8 | r[2] << 16;
  const size_t fileAt = size == 2118 ? 1086 : size == 2126 ? 1094 : 0;
  if (!fileAt) return TRUE;
  auto* name = reinterpret_cast<wchar_t*>(r + fileAt);
  // At most 510 units are taken, so with "r_" and the terminator 513 units or 1,026 bytes are
  // written, within the 1,032 bytes left in either layout.
  const std::wstring renamed = L"r_" + std::wstring(name, wcsnlen(name, 510));
  std::memcpy(name, renamed.c_str(), (renamed.size() + 1) * sizeof(wchar_t));
  return TRUE;
}

}  // namespace ovtest
