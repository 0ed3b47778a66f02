#include "engine/command/settings_win32.h"

#include <windows.h>

#include <string>

#include "engine/base/system_hooks.h"
#include "engine/base/engine_options.h"
#include "engine/base/engine_settings.h"
#include "engine/base/win_handles_win32.h"
#include "engine/command/settings_table.h"
#include "engine/command/system_hooks_win32.h"

namespace ov {
namespace {

constexpr const wchar_t* kRootKey = L"Software\\DodavudaDur\\";
constexpr size_t kListEntryMax = 64;

// Looks only in modules already loaded and takes no reference on them. The result is null when the
// module or the export is absent, so callers test it before calling.
template <typename F>
F system_function(const wchar_t* module, const char* name) {
  HMODULE m = GetModuleHandleW(module);
  FARPROC p = m ? GetProcAddress(m, name) : nullptr;
  return reinterpret_cast<F>(reinterpret_cast<void*>(p));
}

class RegKey {
 public:
  explicit RegKey(const std::wstring& subKey) : key_(open_key(HKEY_CURRENT_USER, subKey.c_str(), KEY_READ)) {}

  bool open() const { return static_cast<bool>(key_); }

  bool dword(const char16_t* name, uint32_t& value) const {
    if (!key_) return false;
    DWORD type = 0, v = 0, size = sizeof v;
    if (RegQueryValueExW(key_, reinterpret_cast<LPCWSTR>(name), nullptr, &type, reinterpret_cast<BYTE*>(&v), &size) !=
        ERROR_SUCCESS)
      return false;
    // A number stored under another type, such as the text "1", is refused.
    if (type != REG_DWORD || size != sizeof v) return false;
    value = v;
    return true;
  }

  // A string value of at most maxChars characters; false when it is missing,
  // not a string or longer.
  bool string(const wchar_t* name, size_t maxChars, u16string& value) const {
    if (!key_) return false;
    // Two spare characters leave room for a terminator and one character too many: with a limit of
    // 64, a terminated string of 65 still fits and is refused by the length test below, while a
    // longer one already fails in the query.
    std::wstring buf(maxChars + 2, L'\0');
    DWORD type = 0;
    DWORD size = static_cast<DWORD>(buf.size() * sizeof(wchar_t));
    if (RegQueryValueExW(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &size) != ERROR_SUCCESS)
      return false;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
    // The registry does not guarantee a terminator and may return several, so the length comes
    // from the byte count and trailing zeros are stripped; text after an embedded zero is dropped
    // too.
    size_t n = size / sizeof(wchar_t);
    while (n > 0 && buf[n - 1] == L'\0') --n;
    buf.resize(n);
    size_t nul = buf.find(L'\0');
    if (nul != std::wstring::npos) buf.resize(nul);
    if (buf.size() > maxChars) return false;
    value.assign(reinterpret_cast<const char16_t*>(buf.data()), buf.size());
    return true;
  }

 private:
  UniqueHKey key_;
};

std::wstring section_key(SettingsSection section) {
  return std::wstring(kRootKey) + (section == SettingsSection::Common ? L"Common" : L"OVLZH32");
}

bool read_platform(EngineSettings& s) {
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  OSVERSIONINFOW vi{};
  vi.dwOSVersionInfoSize = sizeof vi;
  auto rtlGetVersion = system_function<RtlGetVersionFn>(L"ntdll.dll", "RtlGetVersion");
  // RtlGetVersion reports the true version; GetVersionExW may be told a
  // compatible one.
  bool ok = rtlGetVersion && rtlGetVersion(&vi) == 0;
  if (!ok) {
    vi = OSVERSIONINFOW{};
    vi.dwOSVersionInfoSize = sizeof vi;
    ok = GetVersionExW(&vi) != FALSE;
  }
  if (!ok) return false;

  const DWORD major = vi.dwMajorVersion, minor = vi.dwMinorVersion;
  s.bNewPlatform = s.bNT6 = s.bNT351 = false;
  switch (vi.dwPlatformId) {
    case VER_PLATFORM_WIN32s:
      s.platform = PlatformClass::Win32s;
      break;
    case VER_PLATFORM_WIN32_WINDOWS:
      s.platform = PlatformClass::Win9x;
      s.bNewPlatform = major > 4 || (major == 4 && minor >= 10);
      break;
    // The NT family. NT4 stands for major version 4 and everything later, told apart by the flags:
    // 5 sets bNewPlatform alone, 6 and up set bNT6 as well.
    default:
      if (major <= 3) {
        s.platform = PlatformClass::NT3;
        s.bNT351 = minor >= 51;
      } else {
        s.platform = PlatformClass::NT4;
        s.bNewPlatform = major >= 5;
        s.bNT6 = major >= 6;
      }
      break;
  }

  using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
  // Looked up at run time because older systems lack the function; without it the process counts
  // as not running under Wow64.
  auto isWow64 = system_function<IsWow64ProcessFn>(L"kernel32.dll", "IsWow64Process");
  BOOL wow = FALSE;
  s.bWow64 = isWow64 && isWow64(GetCurrentProcess(), &wow) && wow;
  return true;
}

// With LOCALE_RETURN_NUMBER the system writes a DWORD into the text buffer, whose size is still
// given in characters, here 2. Failure gives 0, which callers take as no answer.
unsigned locale_number(LCID locale, LCTYPE what) {
  DWORD value = 0;
  if (GetLocaleInfoW(locale, what | LOCALE_RETURN_NUMBER, reinterpret_cast<LPWSTR>(&value),
                     sizeof value / sizeof(wchar_t)) == 0)
    return 0;
  return value;
}

unsigned system_code_page(const EngineSettings& s) {
  if (s.platform == PlatformClass::NT4 && s.bNewPlatform) {
    unsigned cp = locale_number(GetThreadLocale(), LOCALE_IDEFAULTANSICODEPAGE);
    if (cp != 0) return cp;
  }
  return GetACP();
}

void read_time_zone(EngineSettings& s) {
  TIME_ZONE_INFORMATION tzi{};
  if (GetTimeZoneInformation(&tzi) == TIME_ZONE_ID_INVALID) tzi.Bias = 0;
  s.tzBiasMinutes = tzi.Bias;
  // Widened before multiplying, since the product exceeds 32 bits: a bias of -540 minutes becomes
  // -324000000000 units of 100 ns.
  s.tzBias100ns = static_cast<int64_t>(tzi.Bias) * 60 * 10000000;
}

void read_row(EngineSettings& s, const RegistryValueRow& row, const RegKey& key) {
  uint32_t raw = 0;
  if (key.dword(row.name, raw)) apply_registry_value(s, row, raw);
}

void read_program_list(EngineSettings& s, const char16_t* subKey, bool versions) {
  RegKey key(section_key(SettingsSection::Ovlzh32) + L"\\" + reinterpret_cast<const wchar_t*>(subKey));
  if (!key.open()) return;
  // Gaps in the numbering are skipped, and entries are appended in numeric order, so of two
  // version entries with the same name the lower number wins in lookup_version.
  for (int i = 0; i < kProgramListEntries; ++i) {
    u16string entry;
    if (!key.string(std::to_wstring(i).c_str(), kListEntryMax, entry)) continue;
    if (versions) {
      ProgramVersion v;
      if (parse_version_entry(entry, s.systemCodePage, v)) s.versionList.push_back(std::move(v));
    } else {
      std::string name;
      if (parse_old_log_entry(entry, s.systemCodePage, name)) s.oldLogList.push_back(std::move(name));
    }
  }
}

void probe_functions(EngineSettings& s) {
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  HMODULE advapi = GetModuleHandleW(L"advapi32.dll");
  s.bHasDiskFreeSpaceEx = kernel && GetProcAddress(kernel, "GetDiskFreeSpaceExW");
  s.bHasMoveFileEx = kernel && GetProcAddress(kernel, "MoveFileExW");
  s.bHasFileSecurity = advapi && GetProcAddress(advapi, "GetFileSecurityW") && GetProcAddress(advapi, "SetFileSecurityW");
}

}  // namespace

bool load_engine_settings() {
  EngineSettings& s = engine_settings();
  // Starting from a fresh object also empties the program lists, so a repeated load does not
  // append to them.
  s = EngineSettings{};
  if (!read_platform(s)) return false;
  s.systemCodePage = system_code_page(s);
  apply_conversion_settings(s);
  install_win32_system_hooks();
  read_time_zone(s);

  const RegKey common(section_key(SettingsSection::Common));
  const RegKey own(section_key(SettingsSection::Ovlzh32));

  // Allocation tracking is settled before anything is allocated.
  if (const RegistryValueRow* heap = find_registry_value(u"HeapCheck")) read_row(s, *heap, own);

  // Must follow read_platform and precede the loop, where a stored MFNoFlush of 1 or 2 replaces
  // this default.
  s.MFNoFlush = default_mf_no_flush(s);
  for (const RegistryValueRow& row : registry_value_table())
    read_row(s, row, row.section == SettingsSection::Common ? common : own);

  u16string dir;
  if (common.string(L"DefaultDir", kDefaultDirMax, dir)) apply_default_dir(s, dir);
  read_program_list(s, kVersionListKey, true);
  read_program_list(s, kOldLogListKey, false);

  // Derived again because the loop may have changed UseDefaultChar since the first call.
  apply_conversion_settings(s);
  PathCheckState& path = path_check_state();
  if (!path.bSetBySwitch) path.nBadPathLevel = s.BadPathLevel;
  probe_functions(s);
  return true;
}

int reload_force_use_all_path() {
  EngineSettings& s = engine_settings();
  // The row accepts only 1, so without this reset an earlier 1 would stay in force after the
  // registry value was removed or set to 0.
  s.ForceUseAllPath = 0;
  const RegKey own(section_key(SettingsSection::Ovlzh32));
  if (const RegistryValueRow* row = find_registry_value(u"ForceUseAllPath")) read_row(s, *row, own);
  return s.ForceUseAllPath;
}

std::string caller_base_name() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    // A result equal to the buffer size means the path was cut. The buffer then doubles from 260,
    // and the search gives up with an empty name once a buffer of 33280 is still too small.
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    if (path.size() >= 32768) return {};
    path.resize(path.size() * 2);
  }
  u16string base = program_base_name(u16view(reinterpret_cast<const char16_t*>(path.data()), path.size()));
  std::string out;
  bool lossy = false;
  if (!system_hooks().from_utf16(engine_settings().systemCodePage, base, out, &lossy)) return {};
  return out;
}

uint32_t version_for_caller() { return lookup_version(engine_settings(), caller_base_name()); }

bool caller_on_old_log_list() { return on_old_log_list(engine_settings(), caller_base_name()); }

unsigned archive_code_page() {
  if (unsigned cp = locale_number(LOCALE_USER_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE)) return cp;
  unsigned oem = locale_number(LOCALE_USER_DEFAULT, LOCALE_IDEFAULTCODEPAGE);
  // 0 and 1 are the generic ANSI and OEM identifiers, not concrete code pages, so both fall
  // through to the system code page.
  if (oem != 0 && oem != 1) return oem;
  return engine_settings().systemCodePage;
}

void read_number_format(char16_t& dec, char16_t& thou) {
  wchar_t buf[8];
  dec = u'.';
  thou = u',';
  // The count includes the terminator, so 1 means an empty separator, which keeps the default; of
  // a longer separator only the first character is used.
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buf, 8) > 1) dec = static_cast<char16_t>(buf[0]);
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, buf, 8) > 1) thou = static_cast<char16_t>(buf[0]);
}

}  // namespace ov
