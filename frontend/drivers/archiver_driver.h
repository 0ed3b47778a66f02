// ArchiverDriver: Orvel's description of one archiver library (file, export
// prefix, extensions, command words, switch syntax, 32 switch slots and
// capability flags). Two records per slot: the active one, whose library is
// loaded and called, and its writer twin.
#pragma once
#include <cstdint>

#ifdef _WIN32
#include <windows.h>
#else
// The native build of the front end's OS-free parts sees the system handles
// of the record as opaque pointers.
struct HINSTANCE__;
struct HWND__;
using HMODULE = HINSTANCE__*;
using HWND = HWND__*;
using DLGPROC = intptr_t (*)(HWND, unsigned, uintptr_t, intptr_t);
#endif

namespace orvel {

// One position of the driver table per format.
enum DriverSlot : int {
  kSlotLzh = 0,
  kSlotZip = 1,
  kSlot7z = 2,
  kSlotCab = 3,
  kSlotTar = 4,
  kSlotBga = 5,
  kSlotIsh = 6,
  kSlotArj = 7,
  kSlotGca = 8,
  kSlotRar = 9,
  kSlotB2e = 10,
};
inline constexpr int kSlotCount = 11;
inline constexpr int kSwitchSlotCount = 32;

// Results of GuessArchiveType beside the slots.
inline constexpr int kGuessNoMatch = 100;
inline constexpr int kGuessPicture = 200;
// ProbeDrivers: every slot is probed.
inline constexpr int kAllSlots = 100;

// What a switch slot emits (bit 0x80: the option exists).
enum SwitchKind : int32_t {
  kSwitchNone = 0,
  kSwitchArgument = 128,
  kSwitchSuffixOffWhenTrue = 130,
  kSwitchSuffixOnWhenTrue = 131,
  kSwitchWhenFalse = 136,
  kSwitchWhenTrue = 140,
  kSwitchBuiltIn = 192,
};

struct SwitchSlot {
  int32_t kind;
  int32_t fixedValue;
  const wchar_t* name;
};

struct ArchiverDriver;

// Routine slots, filled from the routines registered by the listing, the
// operation executor and the format settings dialogs.
using FormatListingProc = bool (*)(const wchar_t* archivePath);
using RunOperationProc = bool (*)(HWND mainWindow);

struct ArchiverDriver {
  HMODULE module;
  ArchiverDriver* writerTwin;
  const wchar_t* libraryFile;
  const wchar_t* libraryLabel;
  int32_t version;
  int32_t subVersion;
  int32_t minVersion;
  int32_t knownVersion;
  int32_t versionStyle;
  int32_t loadStatus;
  const wchar_t* formatName;
  const wchar_t* driverName;
  int32_t formatBit;
  int32_t selectTypeMenuId;
  int32_t createTypeMenuId;
  int32_t settingsMenuId;
  int32_t useWideApi;
  int32_t useUtf8;
  int32_t useOwnZipWriter;
  int32_t substitute;
  int32_t sevenZipBased;
  int32_t explicitFileList;
  const char* apiPrefix;
  int32_t hasCursorMode;
  int32_t savedCursorMode;
  int32_t hasBackgroundMode;
  int32_t showsRatio;
  int32_t ratioInverted;
  int32_t hasSizeEx;
  int32_t hasSubVersion;
  int32_t hasWriteTimeEx;
  int32_t canOpen;
  int32_t hasOpenArchive2;
  int32_t hasAttributes;
  int32_t hasMethod;
  int32_t hasArcReadSizeEx;
  int32_t hasLanguageSwitch;
  int32_t showResultLog;
  int32_t hasEnumMembersProc;
  int32_t hasExtractMem;
  int32_t keepWindowEnabled;
  int32_t configDialogMode;
  int32_t quoteNames;
  int32_t quoteAroundSwitch;
  int32_t unixStyleNames;
  int32_t hasFileCount;
  int32_t omitAllFilesPattern;
  wchar_t responseFileMark;
  const wchar_t* extensions;  // double-zero terminated
  const wchar_t* maskList;
  const wchar_t* maskPattern;
  int32_t wholeArchiveWithoutList;
  const wchar_t* allFilesPattern;
  const wchar_t* pathSeparator;
  wchar_t* ishParameters;
  FormatListingProc formatListing;
  RunOperationProc runOperation;
  DLGPROC settingsDialog;
  const wchar_t* settingsDialogName;
  int32_t dashBeforeLetter;
  int32_t addFromCurrentDirectory;
  int32_t supportsPaths;
  int32_t supportsAbsolutePaths;
  int32_t pathsWithoutSwitch;
  int32_t listsBaseDirectories;
  int32_t menusFollowSelection;
  int32_t supportsVolumes;
  int32_t hasPrintCommand;
  int32_t canMakeSfx;
  int32_t sfxNeedsDialog;
  int32_t sfxToDirectory;
  int32_t sfxWhileAdding;
  int32_t canTest;
  int32_t canCreate;
  int32_t canModify;
  int32_t canFreshen;
  int32_t canMove;
  int32_t canRename;
  int32_t canConvert;
  int32_t canListText;
  int32_t canView;
  int32_t canEdit;
  const wchar_t* viewExtractCommand;
  const wchar_t* extractFlatCommand;
  const wchar_t* extractFlatAllCommand;
  const wchar_t* extractTreeCommand;
  const wchar_t* extractTreeAllCommand;
  const wchar_t* listCommand;
  const wchar_t* verboseListCommand;
  const wchar_t* addCommand;
  const wchar_t* moveCommand;
  const wchar_t* freshenCommand;
  const wchar_t* sfxCommand;
  const wchar_t* directExtractCommand;
  int32_t suffixAfterName;
  const wchar_t* switchPrefix;
  const wchar_t* onSuffix;
  const wchar_t* offSuffix;
  const wchar_t* endOfSwitches;
  const wchar_t* baseDirSwitch;
  SwitchSlot slots[kSwitchSlotCount];
};

}  // namespace orvel
