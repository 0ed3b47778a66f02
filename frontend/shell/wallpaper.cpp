#include "frontend/shell/wallpaper.h"

#include <shlobj.h>

#include "frontend/base/win_handles.h"
#include "frontend/drivers/driver_choice.h"
#include "frontend/drivers/driver_table.h"
#include "frontend/drivers/library_binding.h"
#include "frontend/shell/settings.h"

namespace orvel {
namespace {

constexpr wchar_t kWallPaperValue[] = L"WallPaper";
constexpr wchar_t kWpCommandValue[] = L"WPCommand";
constexpr size_t kWallpaperSettingChars = 512;
constexpr DWORD kOutputChars = 512;
constexpr int kLibraryErrorBase = 0x8000;

std::wstring Quoted(const std::wstring& s, bool quote) { return quote ? L"\"" + s + L"\"" : s; }

// The switch of a slot that stands before a name, with its blank unless the
// name follows without one.
std::wstring NameSwitch(const ArchiverDriver& d, int slot) {
  const SwitchSlot& s = d.slots[slot];
  if (!(s.kind & 0x80) || !s.name || !*s.name) return {};
  std::wstring text = std::wstring(d.switchPrefix ? d.switchPrefix : L"-") + s.name;
  if (!(slot == 1 && s.fixedValue == 1)) text += L' ';
  return text;
}

std::wstring FileNameOf(const std::wstring& member) {
  size_t cut = member.find_last_of(L"/\\");
  return cut == std::wstring::npos ? member : member.substr(cut + 1);
}

// The library's command entry with an output buffer of 512 characters; no result dialog.
int RunLibraryCommand(HWND owner, const std::wstring& command) {
  const ArchiverDriver* d = driverState().currentDriver;
  const BoundFunctions& b = boundFunctions();
  if (!d) return kLibraryErrorBase;
  if (d->useWideApi && b.commandW) {
    std::wstring output(kOutputChars, L'\0');
    return b.commandW(owner, command.c_str(), output.data(), kOutputChars);
  }
  std::string narrow;
  if (!b.command || !ToLibraryText(*d, command.c_str(), &narrow)) return kLibraryErrorBase;
  // The ISH entry writes its progress to the status bar and takes no buffer.
  if (driverState().currentSlot == kSlotIsh) return b.command(owner, narrow.c_str(), nullptr, 0);
  std::string output(kOutputChars, '\0');
  return b.command(owner, narrow.c_str(), output.data(), kOutputChars);
}

// A name from the archive goes onto a command line: a quote or a control
// character in it could end the name and add arguments, and a leading switch
// character would make the whole name a switch.
bool SafeOnCommandLine(const std::wstring& member) {
  if (member.empty() || member[0] == L'-' || member[0] == L'/') return false;
  for (wchar_t c : member)
    if (c == L'"' || c < 0x20) return false;
  return true;
}

bool IsPictureMember(const std::wstring& member) {
  return GuessArchiveType(member.c_str()) == kGuessPicture && SafeOnCommandLine(member);
}

bool SamePathIgnoringCase(const std::wstring& a, const std::wstring& b) {
  return CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, a.c_str(), -1, b.c_str(), -1) == CSTR_EQUAL;
}

// The first NT versions keep the wallpaper only in the registry.
bool NtBefore351() {
  OSVERSIONINFOW v{};
  v.dwOSVersionInfoSize = sizeof v;
  if (!GetVersionExW(&v) || v.dwPlatformId != VER_PLATFORM_WIN32_NT) return false;
  return v.dwMajorVersion < 3 || (v.dwMajorVersion == 3 && v.dwMinorVersion < 51);
}

void StartWallpaperCommand() {
  std::wstring command = ReadSettingString(kSectionSettings, kWpCommandValue, L"", kWallpaperSettingChars);
  if (command.empty()) return;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NEW_PROCESS_GROUP | NORMAL_PRIORITY_CLASS,
                      nullptr, nullptr, &si, &pi))
    return;
  UniqueHandle thread(pi.hThread), process(pi.hProcess);  // not waited for
}

// After the system took the picture: the previous picture file goes, the
// new one is stored and made permanent, then "WPCommand" runs.
void KeepNewWallpaper(const std::wstring& picture) {
  std::wstring previous = ReadSettingString(kSectionSettings, kWallPaperValue, L"", kWallpaperSettingChars);
  if (!previous.empty() && !SamePathIgnoringCase(previous, picture) &&
      GetFileAttributesW(previous.c_str()) != INVALID_FILE_ATTRIBUTES)
    DeleteFileW(previous.c_str());
  WriteSettingString(kSectionSettings, kWallPaperValue, picture.c_str(), L"");
  if (NtBefore351())
    RegSetKeyValueW(HKEY_CURRENT_USER, L"Control Panel\\desktop", L"Wallpaper", REG_SZ, picture.c_str(),
                    static_cast<DWORD>((picture.size() + 1) * sizeof(wchar_t)));
  else
    SystemParametersInfoW(SPI_SETDESKWALLPAPER, 0, const_cast<wchar_t*>(picture.c_str()),
                          SPIF_UPDATEINIFILE | SPIF_SENDCHANGE);
  StartWallpaperCommand();
}

}  // namespace

std::wstring WallpaperTargetFolder() {
  wchar_t folder[MAX_PATH] = L"";
  const bool found = !systemConditions().win32s && SHGetSpecialFolderPathW(nullptr, folder, CSIDL_MYPICTURES, FALSE);
  if (!found || !*folder) GetWindowsDirectoryW(folder, MAX_PATH);
  std::wstring target = folder;
  if (target.empty() || target.back() != L'\\') target += L'\\';
  return target;
}

std::wstring QuickExtractCommand(const wchar_t* archivePath, const std::wstring& target, const std::wstring& member) {
  const ArchiverDriver& d = *driverState().currentDriver;
  std::wstring command = d.directExtractCommand ? d.directExtractCommand : L"";
  if (!command.empty() && command.back() != L' ') command += L' ';
  command += NameSwitch(d, 0) + Quoted(archivePath, d.quoteNames) + L' ';
  command += NameSwitch(d, 1) + Quoted(target, d.quoteNames) + L' ';
  command += Quoted(member, d.quoteNames);
  return command;
}

bool SetWallpaperFromList(HWND owner, const WallpaperSelection& selection) {
  if (!driverState().currentDriver) return false;
  std::wstring picture;
  int result = 0;
  if (!selection.selectedMembers.empty()) {
    const std::wstring* member = nullptr;
    for (const std::wstring& m : selection.selectedMembers)
      if (IsPictureMember(m)) {
        member = &m;
        break;
      }
    if (!member) return false;
    const std::wstring target = WallpaperTargetFolder();
    picture = target + FileNameOf(*member);
    result = RunLibraryCommand(owner, QuickExtractCommand(selection.archivePath.c_str(), target, *member));
  }
  if (result >= kLibraryErrorBase) return false;
  // A library may report success without writing the member (no match), and
  // the system may accept a missing file as wallpaper: nothing was extracted.
  if (!picture.empty() && GetFileAttributesW(picture.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  if (SystemParametersInfoW(SPI_SETDESKWALLPAPER, 0, const_cast<wchar_t*>(picture.c_str()), SPIF_SENDCHANGE) != 1)
    return false;
  KeepNewWallpaper(picture);
  return true;
}

}  // namespace orvel
