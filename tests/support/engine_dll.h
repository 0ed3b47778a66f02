// Helpers for black-box tests of the engine library: load it by name the way a
// client does, call its exports, and keep the registry and files per test.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace ovtest {

// Redirects HKEY_CURRENT_USER of this process to a fresh throwaway key.
bool IsolateCurrentUserHive();
void DropIsolatedHive();

// Redirects HKEY_LOCAL_MACHINE of this process to a throwaway key while it
// lives, so that tests running side by side never see each other's values.
class ScopedMachineHive {
 public:
  ScopedMachineHive();
  ~ScopedMachineHive();
  ScopedMachineHive(const ScopedMachineHive&) = delete;
  ScopedMachineHive& operator=(const ScopedMachineHive&) = delete;

 private:
  HKEY key_ = nullptr;
};

// Registry values under HKEY_CURRENT_USER\Software\DodavudaDur\<section>.
void SetEngineDword(const wchar_t* section, const wchar_t* name, DWORD value);
void SetEngineString(const wchar_t* section, const wchar_t* name, const std::wstring& value);

// The engine library, loaded fresh (settings are read at load time).
class EngineDll {
 public:
  // The released library, or another copy by its full path.
  explicit EngineDll(const std::wstring& file = L"ovlzh32.dll");
  ~EngineDll();
  EngineDll(const EngineDll&) = delete;
  EngineDll& operator=(const EngineDll&) = delete;

  bool loaded() const { return module_ != nullptr; }
  HMODULE module() const { return module_; }
  FARPROC proc(const char* name) const;
  template <typename F>
  F fn(const char* name) const {
    return reinterpret_cast<F>(proc(name));
  }

  // Runs OvLzhW; the log comes back in *log.
  int RunW(const std::wstring& commandLine, std::wstring* log = nullptr, DWORD logUnits = 65536, HWND owner = nullptr);
  // Runs OvLzh with an ANSI command line; the log comes back in *log.
  int RunA(const std::string& commandLine, std::string* log = nullptr, DWORD logBytes = 65536, HWND owner = nullptr);
  // OvLzhGetLastError.
  int LastError(DWORD* sysError = nullptr);

 private:
  HMODULE module_ = nullptr;
};

// The test copy of the library whose file layer honours the fault hook
// (OV_FAULT), next to the test program.
std::wstring FaultHookEnginePath();

// A fresh directory for one test, removed with its contents at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::wstring& path() const { return path_; }
  std::wstring file(const std::wstring& name) const { return path_ + L"\\" + name; }
  void write(const std::wstring& name, const std::string& bytes) const;
  std::string read(const std::wstring& name) const;
  bool exists(const std::wstring& name) const;

 private:
  std::wstring path_;
};

// The names in a folder ("." and ".." left out), in the system's order.
std::vector<std::wstring> DirectoryNames(const std::wstring& dir);
// A new folder under \tmp of a drive other than the one of `than` (empty when
// there is none).
std::wstring OtherDriveDir(const std::wstring& than);
// A member callback that renames every member it is asked about to "r_"
// followed by its old name (the wide record layouts).
BOOL CALLBACK PrefixingRenamer(void* record);

std::string Narrow(const std::wstring& s);   // UTF-16 to ANSI code page
std::wstring Widen(const std::string& s);    // ANSI code page to UTF-16
std::string Utf8(const std::wstring& s);     // for test messages

}  // namespace ovtest
