// Loading the archiver libraries by file name, the start-up probe with its
// version checks and adjustments, binding a library's functions by its export
// prefix, and unloading. Also the system libraries bound at start-up.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "frontend/drivers/archiver_driver.h"
#include "frontend/shell/settings_table.h"

namespace orvel {

// `loadStatus` of a probed slot.
enum LoadStatus : int32_t {
  kLoadUsable = 0,         // also: not examined in the single-slot start-up
  kLoadRefused = 1,        // unusable on this system or a known unusable build; silent
  kLoadNotFound = 2,       // silent
  kLoadFailed = 3,         // "... This DLL could not load. ..."
  kLoadNoVersion = 4,      // "... This DLL can not use."
  kLoadTooOld = 5,         // "... Ver x.yy ... Required Ver. ..."
  kLoadUnrarMissing = 6,   // UNRAR.DLL missing its function or not loadable
  kLoadNotNeeded = 8,      // bz2lib.dll with tar32.dll 0.50 or later
  kLoadIgnored = 9,        // the slot's ignore setting is on
};

// Bits of `availableFormats`.
enum FormatBits : int32_t {
  kFormatArj = 0x1,
  kFormatZip = 0x2,
  kFormatLzh = 0x4,
  kFormatLzh2 = 0x8,
  kFormatIsh = 0x10,
  kFormatCab = 0x20,
  kFormatZipOwnWriter = 0x40,  // ZIP writable through OVZIP32
  kFormatZipWriter = 0x80,     // ZIP writable through zip32j.dll
  kFormatTar = 0x100,
  kFormatTarBzip2 = 0x200,
  kFormatRar = 0x400,
  kFormatGca = 0x800,
  kFormatBga = 0x1000,
  kFormat7z = 0x2000,
  kFormatB2e = 0x4000,
};

// The system conditions the probe tests; filled at start-up from the system version.
struct SystemConditions {
  bool win32s;
  bool windows9x;
  bool windows95;       // the 9x line before Windows 98
  bool ntLine;
  bool windowsXpOrLater;
  bool newShell;
  UINT conversionCodePage;  // wide <-> narrow text for the libraries
};
SystemConditions& systemConditions();
void ClassifySystemConditions();

// What the loaded LZH library accepts (set by the LZH probe; all start cleared).
struct LzhFeatureFlags {
  bool lzhHuffmanBufferSwitch;
  bool lzhExtraMethod;
  bool lzhConvertAllSwitch;
  bool lzhConvertCapitalSwitch;
  bool lzhSkipSharedSwitch;
  bool lzhSpecialDirSwitch;
  bool lzhAutoMethodSwitch;
  bool lzhSfxLanguageSwitch;
};

// A companion library of a slot (ZIP writers, bz2lib.dll, UNRAR.DLL).
struct CompanionLibrary {
  const wchar_t* file;
  HMODULE module;
  int32_t version;
  int32_t subVersion;
  int32_t loadStatus;
};

struct LibraryState {
  LzhFeatureFlags lzh;
  bool tarU2Switch;              // tar32.dll above 0.41
  bool tarTrustsCheckArchive;    // tar32.dll 0.32 or later
  int utf8BufferFactor;          // longest UTF-8 character of the system
  bool searchPathLoading;        // no SetDllDirectoryW: load the path SearchPath finds
  bool startupFailed;            // no usable library at start-up
  // ZIP writers of unzip32.dll and the other companions.
  CompanionLibrary ovzip32;
  CompanionLibrary zip32j;
  bool zip32jIsSubstitute;
  CompanionLibrary izip32j;
  CompanionLibrary zip32;
  bool zipEngineIsZip32;         // zip32.dll rather than izip32j.dll drives zip32j.dll
  CompanionLibrary zcrypt32;
  bool sfxDataFound;             // "SFX32GUI.DAT"
  CompanionLibrary bz2lib;
  CompanionLibrary unrar;
};
LibraryState& libraryState();

// --- Functions of the common archiver interface, bound for the current driver.
using ArchiveHandle = HANDLE;
using CommandFnA = int(WINAPI*)(HWND, LPCSTR, LPSTR, DWORD);
using CommandFnW = int(WINAPI*)(HWND, LPCWSTR, LPWSTR, DWORD);
using VersionFn = WORD(WINAPI*)();
using CheckArchiveFnA = BOOL(WINAPI*)(LPCSTR, int);
using CheckArchiveFnW = BOOL(WINAPI*)(LPCWSTR, int);
using ConfigDialogFnA = BOOL(WINAPI*)(HWND, LPSTR, int);
using ConfigDialogFnW = BOOL(WINAPI*)(HWND, LPWSTR, int);
using BoolFn = BOOL(WINAPI*)();
using SetModeFn = BOOL(WINAPI*)(BOOL);
using OpenArchiveFnA = ArchiveHandle(WINAPI*)(HWND, LPCSTR, DWORD);
using OpenArchiveFnW = ArchiveHandle(WINAPI*)(HWND, LPCWSTR, DWORD);
using OpenArchive2FnA = ArchiveHandle(WINAPI*)(HWND, LPCSTR, DWORD, LPCSTR);
using OpenArchive2FnW = ArchiveHandle(WINAPI*)(HWND, LPCWSTR, DWORD, LPCWSTR);
using CloseArchiveFn = int(WINAPI*)(ArchiveHandle);
using FindFirstFnA = int(WINAPI*)(ArchiveHandle, LPCSTR, void* individualInfo);
using FindFirstFnW = int(WINAPI*)(ArchiveHandle, LPCWSTR, void* individualInfoW);
using FindNextFn = int(WINAPI*)(ArchiveHandle, void* individualInfo);
using HandleIntFn = int(WINAPI*)(ArchiveHandle);
using GetMethodFnA = int(WINAPI*)(ArchiveHandle, LPSTR, int);
using GetMethodFnW = int(WINAPI*)(ArchiveHandle, LPWSTR, int);
using GetTimeExFn = BOOL(WINAPI*)(ArchiveHandle, FILETIME*);
using GetSizeExFn = BOOL(WINAPI*)(ArchiveHandle, ULARGE_INTEGER*);
using FileCountFnA = int(WINAPI*)(LPCSTR);
using FileCountFnW = int(WINAPI*)(LPCWSTR);
using LanguageFn = int(WINAPI*)();
using SetEnumMembersProcFn = BOOL(WINAPI*)(void* callback);
using ExtractMemFnA = int(WINAPI*)(HWND, LPCSTR, LPBYTE, DWORD, void* time, LPWORD attributes, LPDWORD written);
using ExtractMemFnW = int(WINAPI*)(HWND, LPCWSTR, LPBYTE, DWORD, void* time, LPWORD attributes, LPDWORD written);
using ArchiveTypeFnA = int(WINAPI*)(LPCSTR);
using ScriptDirectoryFnA = BOOL(WINAPI*)(LPCSTR);
using IshFileListFn = int(WINAPI*)(LPCSTR path, LPSTR output, DWORD size);

struct BoundFunctions {
  CommandFnA command;
  CommandFnW commandW;
  CheckArchiveFnA checkArchive;
  CheckArchiveFnW checkArchiveW;
  ConfigDialogFnA configDialog;
  ConfigDialogFnW configDialogW;
  BoolFn getRunning;
  OpenArchiveFnA openArchive;
  OpenArchiveFnW openArchiveW;
  CloseArchiveFn closeArchive;
  FindFirstFnA findFirst;
  FindFirstFnW findFirstW;
  FindNextFn findNext;
  FindNextFn findNextW;
  SetModeFn setBackGroundMode;
  BoolFn getCursorMode;
  SetModeFn setCursorMode;
  HandleIntFn getAttributes;
  GetMethodFnA getMethod;
  GetMethodFnW getMethodW;
  GetTimeExFn getWriteTimeEx;
  GetSizeExFn getOriginalSizeEx;
  GetSizeExFn getCompressedSizeEx;
  GetSizeExFn getArcFileSizeEx;
  OpenArchive2FnA openArchive2;
  OpenArchive2FnW openArchive2W;
  GetSizeExFn getArcReadSizeEx;
  FileCountFnA getFileCount;
  FileCountFnW getFileCountW;
  LanguageFn setLangueJapanese;
  LanguageFn setLangueEnglish;
  SetEnumMembersProcFn setEnumMembersProc;
  SetEnumMembersProcFn setEnumMembersProcW;
  BoolFn clearEnumMembersProc;
  ExtractMemFnA extractMem;
  ExtractMemFnW extractMemW;
  ArchiveTypeFnA getArchiveType;       // SevenZipGetArchiveType, TarGetArchiveType
  SetModeFn setUnicodeMode;            // UnlhaSetUnicodeMode, SevenZipSetUnicodeMode
  ScriptDirectoryFnA setScriptDirectory;  // B2ESetScriptDirectory
  IshFileListFn ishFileList;
  CommandFnA zipWriter;                // "Zip" of zip32j.dll or OVZIP32
};
BoundFunctions& boundFunctions();

// --- Loading.

// Start-up: takes the current directory out of the library search
// (SetDllDirectoryW with an empty string), or, without that function, loads
// the path SearchPath finds from the system directory.
void PrepareLibrarySearch();
// Loads a library by its bare file name; null and the system error otherwise.
HMODULE LoadArchiverLibrary(const wchar_t* file, DWORD* error);

// The message of a refusal; empty for the silent ones.
std::wstring LoadStatusMessage(int32_t status, const wchar_t* file, DWORD errorCode, int32_t version,
                               int32_t required);
// Caption of the refusal messages (set with the interface language).
void SetLibraryErrorCaption(const wchar_t* caption);

// --- Probing.

// Start-up probe of every slot (kAllSlots) or of one slot; returns
// `availableFormats` (0: nothing usable) and selects the start-up driver.
int32_t ProbeDrivers(int requestedSlot);
// Runs the initialiser and probe of one slot again (after its ignore setting
// or "Use7ZipForZip" changed) and rebuilds `availableFormats`.
int32_t ReprobeSlot(int slot);
// The `availableFormats` bits that a slot's probe decides.
int32_t FormatBitsOfSlot(int slot);

// The ignore settings and their menu items.
struct IgnoreSetting {
  int menuId;
  int32_t TableSettings::*field;
  int slot;
};
inline constexpr size_t kIgnoreSettingCount = 16;
extern const IgnoreSetting kIgnoreSettings[kIgnoreSettingCount];
// Flips the ignore setting of a menu item and probes its slot again; false
// for an id that is no ignore item.
bool ToggleIgnoreSetting(int menuId);
// The slot an ignore menu item belongs to, -1 for other ids.
int SlotOfIgnoreItem(int menuId);

// --- Binding.

// Loads the slot's library and binds its functions; true when it loaded.
bool LoadSlotLibrary(int slot);
// Binds the slot's functions by prefix (wide set when `useWideApi` and
// complete, else the narrow set); optional groups clear their flags.
bool BindDriverFunctions(int slot);
// Frees every archiver library and companion, clears the bound functions; no
// driver is current afterwards.
void UnloadAllLibraries();

// --- Calls through the current driver, with its string mode.

// The narrow text a library gets: UTF-8 when `useUtf8`, else the conversion code page.
bool ToLibraryText(const ArchiverDriver& driver, const wchar_t* text, std::string* out);
// CheckArchive of the current driver; false also when the text cannot be converted.
bool LibraryCheckArchive(const wchar_t* path, int mode);
// GetArchiveType of the current driver; 0x801D when the text cannot be converted.
int LibraryGetArchiveType(const wchar_t* path);
// OpenArchive, FindFirst "*.*", CloseArchive: true when a member was found.
bool LibraryFindsAMember(const wchar_t* path);
// IshFileList into a buffer of 32768 characters; its result.
int LibraryIshFileList(const wchar_t* path);

// --- System libraries bound at start-up.
struct SystemLibraries {
  HMODULE shell32;
  HMODULE ole32;
  HMODULE comctl32;
  FARPROC shBrowseForFolder;
  FARPROC shGetPathFromIDList;
  FARPROC shGetSpecialFolderPath;
  FARPROC shellExecuteEx;
  FARPROC coTaskMemFree;
  FARPROC coInitialize;
  FARPROC coUninitialize;
  FARPROC oleInitialize;
  FARPROC oleUninitialize;
  FARPROC doDragDrop;
  FARPROC oleDuplicateData;
  FARPROC releaseStgMedium;
  FARPROC getDiskFreeSpaceExA;
  FARPROC getFileSecurityW;
  FARPROC setFileSecurityW;
  FARPROC initCommonControls;
  FARPROC imageListLoadImageA;
  FARPROC imageListDestroy;
  FARPROC imageListCreate;
  FARPROC imageListAddMasked;
  FARPROC createStatusWindowW;
  FARPROC trackMouseEvent;
  bool commonControls;  // every common-control function exists and COMCTL32 is 4.0 or later
  bool oleStarted;
};
SystemLibraries& systemLibraries();
// False when the SHELL32 and OLE32 set is incomplete (start-up then fails).
bool BindSystemLibraries();
void ReleaseSystemLibraries();

}  // namespace orvel
