// Orvel's settings in the registry of the current user: the storage layer
// (read with a default, write only when different) and the settings the
// program keeps for the whole run.
#pragma once
#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdint>
#include <string>

#include "frontend/shell/settings_table.h"

namespace orvel {

inline constexpr wchar_t kSettingsRoot[] = L"Software\\vandry\\Orvel\\";
inline constexpr wchar_t kSectionSettings[] = L"Settings";
inline constexpr wchar_t kSectionWindow[] = L"Window";
inline constexpr wchar_t kSectionFont[] = L"Font";
inline constexpr wchar_t kSectionRecentFiles[] = L"RecentFiles";
inline constexpr wchar_t kSectionExecutable[] = L"Executable";

// Longest key path under HKEY_CURRENT_USER, in characters.
inline constexpr size_t kMaxKeyPath = 79;

// Buffer sizes (characters including the terminator) of the string settings.
inline constexpr size_t kPathSettingChars = 512;        // PrevAddFilter, OpenDir, ...
inline constexpr size_t kNewArchiveDirChars = 513;
inline constexpr size_t kIshParamChars = 41;
inline constexpr size_t kDriverOptionChars = 2048;      // driverName + "Option" and the per-operation options
inline constexpr size_t kDriverGetOptionChars = 1537;   // driverName + "GetOption"
inline constexpr size_t kFontFaceChars = 32;
// Capacity of the read a string write compares with.
inline constexpr size_t kCompareReadChars = 1024;

// --- Storage layer. A section may carry a subkey ("Window\1920x1040").
// Every failure is silent: reads give the default, writes are dropped.

// The stored value, or the default when the key or value is missing or unreadable.
int32_t ReadSettingInt(const wchar_t* section, const wchar_t* name, int32_t defaultValue);
// True and the value when a four-byte value is stored.
bool TryReadSettingInt(const wchar_t* section, const wchar_t* name, int32_t* value);
// The stored text when it fits in capacity - 1 characters; otherwise the
// default cut to capacity - 1 characters.
std::wstring ReadSettingString(const wchar_t* section, const wchar_t* name, const wchar_t* defaultValue,
                               size_t capacity);
// The same into a caller's buffer of capacity characters.
void ReadSettingString(const wchar_t* section, const wchar_t* name, const wchar_t* defaultValue, wchar_t* buffer,
                       size_t capacity);
// Written only when value differs from what a read with defaultValue gives.
void WriteSettingInt(const wchar_t* section, const wchar_t* name, int32_t value, int32_t defaultValue);
void WriteSettingString(const wchar_t* section, const wchar_t* name, const wchar_t* text,
                        const wchar_t* defaultValue);

// Class text given to keys that a string write creates (set with the interface language).
void SetSettingsKeyClass(const wchar_t* classText);

// --- The settings of the run.
struct OrvelSettings : TableSettings {
  int32_t use7ZipForZip;
  int32_t use7ZipUtf8;
  int32_t useUnlhaUtf8;
  int32_t languageMode;
  int32_t addingTimeCheck;
  int32_t meltingTimeCheck;
  int32_t instanceMode;
  int32_t directMeltMode;
  int32_t moveSel;
  int32_t toLower;
  int32_t canUnZipFindFirstVer;
  int32_t useJpeg;

  wchar_t prevAddFilter[kPathSettingChars];
  wchar_t openDir[kPathSettingChars];
  wchar_t defaultDir[kPathSettingChars];
  wchar_t ishStoreParam[kIshParamChars];
  wchar_t ishRestoreParam[kIshParamChars];
  wchar_t prevMeltDir[kPathSettingChars];
  wchar_t workDir[kPathSettingChars];

  wchar_t fontFaceName[kFontFaceChars];
  int32_t fontHeight;
  int32_t fontWeight;
  int32_t fontItalic;
};

OrvelSettings& settings();

// Every setting at its default (what a missing key reads as).
void ResetSettings(OrvelSettings& values);

// Start-up: "Use7ZipForZip", "Use7ZipUTF8", "UseUnlhaUTF8", the settings
// table, "LanguageMode", then the remaining start-up values and the list font.
// "UseJpeg" is forced on from Windows XP.
void LoadSettings(bool windowsXpOrLater);

// End of the run, after the window placement and the recent lists: the
// settings table in order, then the other values written at the end.
void SaveSettings();

// "InstanceMode" is stored as soon as it is toggled.
void SaveInstanceMode();

}  // namespace orvel
