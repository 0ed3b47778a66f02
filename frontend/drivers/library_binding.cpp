/*
 * Finds out which archiver DLLs can be used, loads the chosen one and resolves its exports into a
 * table of function pointers. ProbeDrivers walks the slots in order: a probe sets up the slot's
 * record, CheckSlotVersion loads the library, version thresholds adjust the feature flags, and the
 * library is freed again while its format bit goes into a mask. LoadSlotLibrary later loads one
 * slot for use, binds its functions and picks the string mode; the Library... helpers then call
 * through that table. The state lives in one BindingState, reached through S(), and in the driver
 * records of driverState(), where a slot has an active record and a writer twin. The remaining
 * code classifies the system, builds the DLL search path and binds the shell, OLE and common
 * control functions.
 */
#include "frontend/drivers/library_binding.h"

#include <cstdio>
#include <cwchar>
#include <new>
#include <vector>

#include "frontend/drivers/driver_choice.h"
#include "frontend/drivers/driver_table.h"
#include "frontend/shell/interface_texts.h"
#include "frontend/shell/settings.h"

namespace orvel {
namespace {

// One instance serves the whole program. The table in bound belongs to one driver at a time, so
// loading another slot replaces the pointers, and unloading must clear them because they point
// into the freed DLL.
struct BindingState {
  LibraryState library{};
  BoundFunctions bound{};
  SystemLibraries system{};
  // These values stay in force when ClassifySystemConditions cannot read the system version, so
  // they have to describe a usable configuration on their own.
  SystemConditions conditions{false, false, false, true, true, true, CP_ACP};
  const wchar_t* caption = L"Orvel Error Report";
};

// The function-local static is built on first use, so code that runs during static initialization
// elsewhere can still call it.
BindingState& S() {
  static BindingState s;
  return s;
}

// GetProcAddress with the type of the function; void (*)() is the neutral
// function type the cast passes through.
template <typename F>
F ProcAs(HMODULE module, const char* name) {
  // Passing a null module is allowed: LoadZipWriter relies on this to turn a failed load into a
  // null entry without a test of its own.
  if (!module) return nullptr;
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// prefix + common name, formed in a 256-character buffer.
template <typename F>
F PrefixProc(HMODULE module, const char* prefix, const char* name) {
  char full[256];
  int n = std::snprintf(full, sizeof full, "%s%s", prefix ? prefix : "", name);
  // snprintf returns the length it wanted to write, so 256 or more means the name was cut off.
  // Looking up a cut name could find a different export, hence null instead.
  if (n < 0 || static_cast<size_t>(n) >= sizeof full) return nullptr;
  return ProcAs<F>(module, full);
}

// Neither accessor checks its argument. The slot must be in range and the driver tables filled in;
// the public entry points test that before they come here.
ArchiverDriver& Active(int slot) { return *driverState().activeDrivers[slot]; }
ArchiverDriver& Twin(int slot) { return *driverState().writerDrivers[slot]; }

// Reading and writing go through separate records of the same slot. A setting that concerns the
// library itself must be stored in both, or listing and adding would disagree about it.
void SetBoth(int slot, int32_t ArchiverDriver::*field, int32_t value) {
  Active(slot).*field = value;
  Twin(slot).*field = value;
}

// The pointer is stored, not the text, so the value must outlive the records. The callers here
// pass string literals.
void SetBothText(int slot, const wchar_t* ArchiverDriver::*field, const wchar_t* value) {
  Active(slot).*field = value;
  Twin(slot).*field = value;
}

void SetKind(ArchiverDriver& r, int index, int32_t kind) { r.slots[index].kind = kind; }
void SetFixed(ArchiverDriver& r, int index, int32_t fixed) { r.slots[index].fixedValue = fixed; }

void SetKindBoth(int slot, int index, int32_t kind) {
  SetKind(Active(slot), index, kind);
  SetKind(Twin(slot), index, kind);
}

void SetFixedBoth(int slot, int index, int32_t fixed) {
  SetFixed(Active(slot), index, fixed);
  SetFixed(Twin(slot), index, fixed);
}

void ShowLibraryError(const std::wstring& text) {
  // Empty text means silence. LoadStatusMessage returns it for statuses that deserve no box, such
  // as a library that is not installed.
  if (text.empty()) return;
  MessageBoxW(nullptr, text.c_str(), S().caption, MB_OK | MB_ICONSTOP | MB_TASKMODAL);
}

// Separates "not installed" from "installed but would not load". The first becomes kLoadNotFound,
// which shows no message; the second becomes kLoadFailed, which does.
bool IsNotFoundError(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_MOD_NOT_FOUND || error == 1157 ||
         (S().conditions.win32s && error == ERROR_INVALID_PARAMETER);
}

// A library's last-write time as a packed DOS date and time (date high).
DWORD PackedDosTime(const wchar_t* path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  // A failure gives 0, which is below the limits the callers compare with, so an unreadable time
  // counts as old.
  if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return 0;
  FILETIME local;
  WORD date = 0, time = 0;
  if (!FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) || !FileTimeToDosDateTime(&local, &date, &time))
    return 0;
  // With the date in the high word, a plain unsigned comparison of two results orders them in
  // time.
  return (static_cast<DWORD>(date) << 16) | time;
}

std::wstring ModulePath(HMODULE module) {
  wchar_t path[MAX_PATH + 1] = L"";
  DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
  // A return value equal to the buffer size means the path was truncated. That is reported as
  // empty, since a cut path would name another file.
  if (n == 0 || n >= MAX_PATH) return std::wstring();
  return path;
}

// ProbeCab and ProbeBga use this to recognize a substitute DLL: one without a version resource
// gets different switches. The module must still be loaded, because its path comes from the
// handle.
bool HasVersionResource(HMODULE module) {
  std::wstring path = ModulePath(module);
  DWORD handle = 0;
  return !path.empty() && GetFileVersionInfoSizeW(path.c_str(), &handle) != 0;
}

// The path SearchPath finds for a file along the library search path.
std::wstring FindOnSearchPath(const wchar_t* file) {
  wchar_t found[MAX_PATH + 1];
  DWORD n = SearchPathW(nullptr, file, nullptr, MAX_PATH, found, nullptr);
  if (n == 0 || n >= MAX_PATH) return std::wstring();
  return found;
}

// A slot that ends without a module keeps no reading or writing capability.
void ClearCapabilities(int slot) {
  ArchiverDriver& a = Active(slot);
  ArchiverDriver& t = Twin(slot);
  a.canTest = a.canListText = a.canView = 0;
  t.canMakeSfx = t.canCreate = t.canModify = t.canFreshen = t.canMove = t.canRename = t.canConvert = t.canEdit = 0;
}

// Taking the handle by reference and nulling it makes a second release harmless, which lets error
// paths release without tracking what was loaded.
void ReleaseModule(HMODULE& module) {
  if (module) FreeLibrary(module);
  module = nullptr;
}

// Refuses a slot whose library passed the version check.
void RefuseSlot(int slot, int32_t status, const std::wstring& message = std::wstring()) {
  // Used when a later test rejects a library that CheckSlotVersion had accepted. The module is
  // freed here, so the caller must not release it or read the version afterwards.
  ArchiverDriver& r = Active(slot);
  ShowLibraryError(message);
  ReleaseModule(r.module);
  r.loadStatus = status;
  r.version = 0;
  r.subVersion = 0;
  ClearCapabilities(slot);
}

// kNotExamined means that another slot was asked for; the probes then still report their format
// bit. kUnusable covers refused, ignored, missing and too old libraries, and takes the bit away.
enum class ProbeOutcome { kUsable, kNotExamined, kUnusable };

// The version check of one slot. On kUsable the library stays loaded in
// `module` for the slot's own probe, which frees it again.
ProbeOutcome CheckSlotVersion(int slot, int requestedSlot, bool ignore, bool refuse) {
  ArchiverDriver& r = Active(slot);
  // The old handle is overwritten without being freed, so a library loaded for use has to be
  // released before its slot is probed.
  r.module = nullptr;
  r.loadStatus = kLoadUsable;
  r.version = 0;
  r.subVersion = 0;
  ProbeOutcome outcome = ProbeOutcome::kUnusable;
  // The order of the tests is a priority: a system that cannot run the library wins over the
  // user's ignore setting, and both win over the question of whether this slot was requested.
  if (refuse) {
    r.loadStatus = kLoadRefused;
  } else if (ignore) {
    r.loadStatus = kLoadIgnored;
  } else if (requestedSlot != kAllSlots && requestedSlot != slot) {
    outcome = ProbeOutcome::kNotExamined;
  } else {
    DWORD error = 0;
    HMODULE module = LoadArchiverLibrary(r.libraryFile, &error);
    if (!module) {
      // For kLoadNotFound the message text is empty, so a user who never installed this library
      // sees no box.
      r.loadStatus = IsNotFoundError(error) ? kLoadNotFound : kLoadFailed;
      ShowLibraryError(LoadStatusMessage(r.loadStatus, r.libraryFile, error, 0, 0));
    } else if (auto getVersion = PrefixProc<VersionFn>(module, r.apiPrefix, "GetVersion"); !getVersion) {
      // A DLL with the right file name but without the prefixed GetVersion export is treated as
      // something else, and is freed at once.
      r.loadStatus = kLoadNoVersion;
      ShowLibraryError(LoadStatusMessage(r.loadStatus, r.libraryFile, 0, 0, 0));
      FreeLibrary(module);
    } else {
      int32_t version = getVersion();
      int32_t subVersion = 0;
      bool accepted = true;
      // The sub-version is read only for a version that meets the minimum; in the other branches
      // it stays 0.
      if (version >= r.minVersion) {
        if (auto getSub = PrefixProc<VersionFn>(module, r.apiPrefix, "GetSubVersion"))
          subVersion = getSub();
        else
          r.hasSubVersion = Twin(slot).hasSubVersion = 0;
        // Version 551 passes the minimum, but its first sub-versions are turned away: 551 with
        // sub-version 2 is too old, 551 with 3 is accepted. A library without GetSubVersion counts
        // as 0 and is refused too.
        if (slot == kSlotZip && version == 551 && subVersion < 3) {
          r.loadStatus = kLoadTooOld;
          ShowLibraryError(LoadStatusMessage(kLoadTooOld, r.libraryFile, 0, version, r.minVersion));
          accepted = false;
        }
      } else if (slot == kSlotZip && version == 1) {
        // A ZIP library reporting version 1 is let through below the minimum on systems before
        // Windows XP. From XP on it is refused without a message.
        if (S().conditions.windowsXpOrLater) {
          r.loadStatus = kLoadRefused;
          accepted = false;
        }
      } else {
        r.loadStatus = kLoadTooOld;
        ShowLibraryError(LoadStatusMessage(kLoadTooOld, r.libraryFile, 0, version, r.minVersion));
        accepted = false;
      }
      // Ownership moves to the record here. The slot's probe must release r.module on each of its
      // paths after kUsable.
      if (accepted) {
        r.module = module;
        r.version = version;
        r.subVersion = subVersion;
        outcome = ProbeOutcome::kUsable;
      } else {
        FreeLibrary(module);
      }
    }
  }
  // Clearing depends on the outcome, not the status: an unexamined slot keeps kLoadUsable with
  // version 0, yet its capabilities are cleared too.
  if (outcome != ProbeOutcome::kUsable) ClearCapabilities(slot);
  return outcome;
}

// Loads a companion library; null with its status (and message) set otherwise.
HMODULE LoadCompanion(CompanionLibrary& c, bool ignore) {
  // The result is returned to the caller and c.module stays null. The probe frees its local
  // handle; LoadZipWriter fills c.module later, when the writer is really needed.
  c.module = nullptr;
  c.version = c.subVersion = 0;
  c.loadStatus = kLoadUsable;
  if (ignore) {
    c.loadStatus = kLoadIgnored;
    return nullptr;
  }
  DWORD error = 0;
  HMODULE module = LoadArchiverLibrary(c.file, &error);
  if (!module) {
    c.loadStatus = IsNotFoundError(error) ? kLoadNotFound : kLoadFailed;
    ShowLibraryError(LoadStatusMessage(c.loadStatus, c.file, error, 0, 0));
  }
  return module;
}

// Sets kLoadNoVersion and frees the caller's handle through the reference. The status is what
// ProbeRar tests afterwards to decide whether the slot survives.
void CompanionMissingFunction(CompanionLibrary& c, HMODULE& module) {
  c.loadStatus = kLoadNoVersion;
  ShowLibraryError(LoadStatusMessage(kLoadNoVersion, c.file, 0, 0, 0));
  ReleaseModule(module);
}

// The version found goes into the message, but c.version ends as 0, so a rejected companion cannot
// be taken for an accepted one.
void CompanionTooOld(CompanionLibrary& c, HMODULE& module, int32_t version, int32_t required) {
  c.loadStatus = kLoadTooOld;
  ShowLibraryError(LoadStatusMessage(kLoadTooOld, c.file, 0, version, required));
  c.version = 0;
  ReleaseModule(module);
}

// Version and sub-version of 7-zip32.dll, 0 when it is not there.
int32_t SevenZipLibraryVersion(int32_t* subVersion) {
  *subVersion = 0;
  DWORD error = 0;
  HMODULE module = LoadArchiverLibrary(L"7-zip32.dll", &error);
  if (!module) return 0;
  int32_t version = 0;
  // A missing export leaves 0, which fails the version tests of both callers, so an odd DLL is
  // handled like an absent one.
  if (auto getVersion = ProcAs<VersionFn>(module, "SevenZipGetVersion")) version = getVersion();
  if (auto getSub = ProcAs<VersionFn>(module, "SevenZipGetSubVersion")) *subVersion = getSub();
  FreeLibrary(module);
  return version;
}

// Largest number of bytes one UTF-8 character may take according to the system, kept as
// utf8BufferFactor. The fallback of 2 applies where the code page is unknown.
int MaxUtf8CharSize() {
  CPINFO info;
  if (GetCPInfo(CP_UTF8, &info) && info.MaxCharSize > 0) return static_cast<int>(info.MaxCharSize);
  return 2;
}

// --- The per-slot probes. Each receives the mask built so far and returns it updated.

void AdjustUnlha(int32_t v, int32_t sub) {
  // The thresholds add up: a new version collects the settings of the older ones, and later lines
  // may overwrite earlier ones. For example, version 98 sets baseDirSwitch to "gb", while version
  // 251 passes that line first and ends with an empty one, so the order must be kept.
  LzhFeatureFlags& f = S().library.lzh;
  Twin(kSlotLzh).canMakeSfx = 1;
  const int s = kSlotLzh;
  if (v > 0) SetBoth(s, &ArchiverDriver::hasPrintCommand, 1);
  if (v >= 40) f.lzhHuffmanBufferSwitch = true;
  if (v >= 48) SetBoth(s, &ArchiverDriver::canEdit, 1);
  if (v >= 60) SetBoth(s, &ArchiverDriver::hasExtractMem, 1);
  if (v > 61) f.lzhExtraMethod = true;
  if (v > 66) f.lzhConvertAllSwitch = true;
  if (v > 67) {
    SetBoth(s, &ArchiverDriver::canConvert, 1);
    SetKindBoth(s, 7, kSwitchSuffixOnWhenTrue);
  }
  if (v > 71) f.lzhSkipSharedSwitch = f.lzhConvertCapitalSwitch = true;
  if (v > 94) f.lzhSpecialDirSwitch = true;
  if (v > 97) {
    f.lzhAutoMethodSwitch = true;
    SetBothText(s, &ArchiverDriver::baseDirSwitch, L"gb");
  }
  if (v >= 100) SetBoth(s, &ArchiverDriver::hasWriteTimeEx, 1);
  if (v > 122) {
    f.lzhSfxLanguageSwitch = true;
    SetBoth(s, &ArchiverDriver::hasEnumMembersProc, 1);
  }
  if (v >= 140) SetBoth(s, &ArchiverDriver::hasLanguageSwitch, 1);
  // The sub-version decides within a single version: 155 with 111 gets switch 22 but not
  // hasSizeEx, which starts at 156. 155 with 110 gets neither.
  if (v > 155 || (v == 155 && sub > 110)) SetKindBoth(s, 22, kSwitchArgument);
  if (v > 155) SetBoth(s, &ArchiverDriver::hasSizeEx, 1);
  if (v > 163) {
    SetKindBoth(s, 5, kSwitchSuffixOnWhenTrue);
    SetKindBoth(s, 8, kSwitchSuffixOnWhenTrue);
    SetBoth(s, &ArchiverDriver::hasOpenArchive2, 1);
  }
  if (v >= 180) SetBoth(s, &ArchiverDriver::hasArcReadSizeEx, 1);
  if (v > 190) {
    SetKindBoth(s, 27, kSwitchSuffixOnWhenTrue);
    SetFixedBoth(s, 27, 1);
  }
  if (v >= 192) SetKindBoth(s, 30, kSwitchSuffixOnWhenTrue);
  if (v > 196 || (v == 196 && sub > 615)) SetBoth(s, &ArchiverDriver::sfxWhileAdding, 1);
  if (v >= 240) SetBoth(s, &ArchiverDriver::useWideApi, 1);
  if (v > 250) {
    SetBothText(s, &ArchiverDriver::endOfSwitches, L"-3");
    SetBothText(s, &ArchiverDriver::baseDirSwitch, L"");
  }
  // A provisional choice made while probing. LoadSlotLibrary decides again for versions above 261,
  // once it knows whether SetUnicodeMode exists and what the user has set.
  if (v > 261 && S().conditions.ntLine) {
    SetBoth(s, &ArchiverDriver::useUtf8, 1);
    S().library.utf8BufferFactor = MaxUtf8CharSize();
  }
}

void AdjustOvLzh(int32_t v) {
  LzhFeatureFlags& f = S().library.lzh;
  f.lzhHuffmanBufferSwitch = f.lzhSkipSharedSwitch = f.lzhExtraMethod = true;
  // Up to 252 just the three feature flags above apply. The settings below go together and are not
  // graded further by version.
  if (v <= 252) return;
  const int s = kSlotLzh;
  SetKindBoth(s, 22, kSwitchArgument);
  SetBoth(s, &ArchiverDriver::useWideApi, 1);
  SetKindBoth(s, 8, kSwitchSuffixOnWhenTrue);
  SetKindBoth(s, 5, kSwitchSuffixOnWhenTrue);
  SetBoth(s, &ArchiverDriver::hasEnumMembersProc, 1);
  SetKindBoth(s, 30, kSwitchSuffixOnWhenTrue);
  SetBoth(s, &ArchiverDriver::hasExtractMem, 1);
  SetBothText(s, &ArchiverDriver::endOfSwitches, L"-3");
  SetBothText(s, &ArchiverDriver::baseDirSwitch, L"");
}

// Two libraries compete for this slot. The first usable one wins and the second is not even
// loaded; when the first is ignored or unusable, the slot's record is set up anew for the second.
int32_t ProbeLzh(int requested, int32_t mask) {
  const OrvelSettings& st = settings();
  const int32_t bits = kFormatLzh | kFormatLzh2;
  InitializeSlot(kDriverL1);
  ProbeOutcome l1 = CheckSlotVersion(kSlotLzh, requested, st.ignoreUnlzh32, false);
  // Returns before the second candidate, since not being asked about the slot says nothing against
  // the first library.
  if (l1 == ProbeOutcome::kNotExamined) return mask | bits;
  if (l1 == ProbeOutcome::kUsable) {
    AdjustUnlha(Active(kSlotLzh).version, Active(kSlotLzh).subVersion);
    // Probing only gathers facts. The library is freed here and loaded again by LoadSlotLibrary
    // when an archive needs it.
    ReleaseModule(Active(kSlotLzh).module);
    return mask | bits;
  }
  InitializeSlot(kDriverL2);
  if (CheckSlotVersion(kSlotLzh, requested, st.ignoreOvlzh32, false) == ProbeOutcome::kUsable) {
    AdjustOvLzh(Active(kSlotLzh).version);
    ReleaseModule(Active(kSlotLzh).module);
    return mask | bits;
  }
  return mask & ~bits;
}

// zip32.dll's version record.
struct ZpVersionNumber {
  unsigned char major, minor, patchlevel, notUsed;
};
// zip32.dll writes into this layout directly, so the order, types and sizes of the fields must
// match its C structure. Only the zip member is read here.
struct ZpVersionRecord {
  ULONG structlen;
  ULONG flag;
  char betalevel[10];
  char date[20];
  char zlibVersion[10];
  BOOL fEncryption;
  ZpVersionNumber zip;
  ZpVersionNumber os2dll;
  ZpVersionNumber windll;
};
using ZpVersionFn = void(WINAPI*)(ZpVersionRecord*);

// Up to version 30 the data file must be in the system directory itself; from 31 on the normal
// search path is used.
bool FindSfxData(int32_t zip32jVersion) {
  if (zip32jVersion <= 30) {
    wchar_t dir[MAX_PATH + 1];
    UINT n = GetSystemDirectoryW(dir, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return false;
    std::wstring path = std::wstring(dir) + L"\\SFX32GUI.DAT";
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  }
  return !FindOnSearchPath(L"SFX32GUI.DAT").empty();
}

// The ZIP writers of unzip32.dll: zip32j.dll driven by izip32j.dll or
// zip32.dll, else OVZIP32.
int32_t ProbeZipWriters(int32_t mask) {
  LibraryState& lib = S().library;
  const OrvelSettings& st = settings();
  ArchiverDriver& twin = Twin(kSlotZip);
  // Becomes true when at least one engine passes its version test. zip32j.dll is a front end, so
  // without an engine it is not examined.
  bool engineCounts = false;
  lib.zipEngineIsZip32 = false;

  if (HMODULE m = LoadCompanion(lib.izip32j, st.ignoreIzip32)) {
    if (auto getVersion = ProcAs<VersionFn>(m, "IZip32JGetVersion")) {
      int32_t v = getVersion();
      if (v > 3) {
        lib.izip32j.version = v;
        engineCounts = true;
        ReleaseModule(m);
      } else {
        // The 4 is the lowest accepted version, matching the v > 3 test; it is shown to the user
        // as the required one.
        CompanionTooOld(lib.izip32j, m, v, 4);
      }
    } else {
      CompanionMissingFunction(lib.izip32j, m);
    }
  }
  if (HMODULE m = LoadCompanion(lib.zip32, st.ignoreIfzip32)) {
    if (auto zpVersion = ProcAs<ZpVersionFn>(m, "ZpVersion")) {
      // Room beyond the record in case the library's record is longer.
      alignas(8) unsigned char room[512] = {};
      auto* record = reinterpret_cast<ZpVersionRecord*>(room);
      // The caller of ZpVersion states the size of its record through structlen, so this must be
      // set before the call.
      record->structlen = sizeof(ZpVersionRecord);
      zpVersion(record);
      // Packs three parts into one number: major 2, minor 3, patch level 2 gives 2 * 100 + 3 * 10
      // + 2 = 232, which passes the limit of 220.
      int32_t v = record->zip.major * 100 + record->zip.minor * 10 + record->zip.patchlevel;
      if (v >= 220) {
        lib.zip32.version = v;
        engineCounts = true;
        // This engine is examined second and sets the flag whatever the first test gave, so when
        // both are usable zip32.dll counts as the engine.
        lib.zipEngineIsZip32 = true;
        ReleaseModule(m);
      } else {
        CompanionTooOld(lib.zip32, m, v, 220);
      }
    } else {
      CompanionMissingFunction(lib.zip32, m);
    }
  }

  if (engineCounts) {
    if (HMODULE m = LoadCompanion(lib.zip32j, false)) {
      auto getVersion = ProcAs<VersionFn>(m, "ZipGetVersion");
      // The mere presence of an IsFake export marks a substitute; the function is not called.
      auto isFake = ProcAs<BoolFn>(m, "IsFake");
      lib.zip32jIsSubstitute = isFake != nullptr;
      if (!getVersion) {
        CompanionMissingFunction(lib.zip32j, m);
      } else if (isFake) {
        int32_t sevenSub = 0;
        // The substitute needs 7-zip32.dll behind it, so its own version is of no interest until
        // that library is found with at least 313. Otherwise it is refused silently.
        if (SevenZipLibraryVersion(&sevenSub) > 312) {
          lib.zip32j.version = getVersion();
          auto getSub = ProcAs<VersionFn>(m, "ZipGetSubVersion");
          lib.zip32j.subVersion = getSub ? getSub() : 0;
          twin.canCreate = twin.canModify = 1;
          twin.canMove = 0;
          // Only the twin is changed, since these settings describe how files are added. The
          // active record still describes unzip32.dll, which does the reading.
          twin.listsBaseDirectories = 0;
          twin.supportsAbsolutePaths = 0;
          twin.pathsWithoutSwitch = 1;
          SetKind(twin, 20, kSwitchNone);
          SetFixed(twin, 20, 1);
          SetKind(twin, 21, kSwitchWhenTrue);
          if (lib.zip32j.version >= 24) {
            lib.sfxDataFound = FindSfxData(lib.zip32j.version);
            if (lib.sfxDataFound) twin.canMakeSfx = 1;
          }
          // Must follow the test for the data file, because it takes the capability back. Version
          // 24 with sub-version 3 and the file present is first set to 1 here above, then to 0.
          if (lib.zip32j.subVersion < 4) twin.canMakeSfx = 0;
          mask |= kFormatZipWriter;
        } else {
          lib.zip32j.loadStatus = kLoadRefused;
        }
        ReleaseModule(m);
      } else {
        int32_t v = getVersion();
        if (v < 32) {
          CompanionTooOld(lib.zip32j, m, v, 32);
        } else {
          lib.zip32j.version = v;
          if (auto getSub = ProcAs<VersionFn>(m, "ZipGetSubVersion")) lib.zip32j.subVersion = getSub();
          twin.canCreate = twin.canModify = 1;
          bool encryption = lib.zipEngineIsZip32;
          // zip32.dll as engine is taken to encrypt by itself. With the other engine, zcrypt32.dll
          // must be present and report a version whose low 16 bits are not 0; if not, writing
          // still works but switch 21 stays as it was.
          if (!encryption) {
            if (HMODULE z = LoadCompanion(lib.zcrypt32, false)) {
              if (auto zcVersion = ProcAs<DWORD(WINAPI*)()>(z, "ZCrypt32GetVersion")) {
                lib.zcrypt32.version = zcVersion() & 0xFFFF;
                encryption = lib.zcrypt32.version != 0;
              }
              ReleaseModule(z);
            }
          }
          if (encryption) SetKind(twin, 21, kSwitchWhenTrue);
          if (v >= 24) {
            lib.sfxDataFound = FindSfxData(v);
            if (lib.sfxDataFound) twin.canMakeSfx = 1;
          }
          mask |= kFormatZipWriter;
          ReleaseModule(m);
        }
      }
    }
  }

  // The fallback is tried only when zip32j.dll did not earn its bit. This test depends on ProbeZip
  // having removed the ZIP bits from the mask beforehand.
  if (!(mask & kFormatZipWriter)) {
    if (HMODULE m = LoadCompanion(lib.ovzip32, st.ignoreOvzip32)) {
      if (auto getVersion = ProcAs<VersionFn>(m, "UnzipGetVersion")) {
        int32_t v = getVersion();
        if (v >= 120) {
          lib.ovzip32.version = v;
          mask |= kFormatZipOwnWriter;
          // LoadZipWriter looks at this flag first, so it decides which DLL supplies the "Zip"
          // entry later.
          twin.useOwnZipWriter = 1;
          twin.canCreate = twin.canModify = 1;
          SetKind(twin, 15, kSwitchNone);
          SetKind(twin, 20, kSwitchNone);
          SetFixed(twin, 20, 0);
          ReleaseModule(m);
        } else {
          CompanionTooOld(lib.ovzip32, m, v, 120);
        }
      } else {
        CompanionMissingFunction(lib.ovzip32, m);
      }
    }
  }
  return mask;
}

// 7-zip32.dll 3.13 with sub-version 2 is a build refused on Windows 95/98/Me.
bool RefusedSevenZipBuild(int32_t v, int32_t sub) {
  return v == 313 && sub == 2 && S().conditions.windows9x;
}

// Shared by the ZIP and 7z slots. With 313 and sub-version 2 on the NT line, the 7z slot gets
// hasWriteTimeEx, useUtf8 and an explicit file list. The ZIP slot passes false for utf8OnNt, and
// LoadSlotLibrary turns UTF-8 on there from version 442.
void AdjustSevenZip(int slot, int32_t v, int32_t sub, bool utf8OnNt) {
  if (v > 313 || (v == 313 && sub > 1)) {
    SetBoth(slot, &ArchiverDriver::hasWriteTimeEx, 1);
    if (utf8OnNt && S().conditions.ntLine) SetBoth(slot, &ArchiverDriver::useUtf8, 1);
  }
  // Before 4.23 files to add are listed one by one.
  SetBoth(slot, &ArchiverDriver::explicitFileList, v > 422 ? 0 : 1);
  if (v > 422) SetBoth(slot, &ArchiverDriver::supportsVolumes, 1);
}

int32_t ProbeZip(int requested, int32_t mask) {
  const OrvelSettings& st = settings();
  const bool win32s = S().conditions.win32s;
  const int32_t bits = kFormatZip | kFormatZipOwnWriter | kFormatZipWriter;
  // Starts from nothing, so the early returns below can hand back the mask unchanged to say that
  // no ZIP library is usable.
  mask &= ~bits;
  const int s = kSlotZip;
  // With this setting one library both reads and writes, so the branch returns without looking for
  // a separate ZIP writer.
  if (st.use7ZipForZip) {
    InitializeSlot(kDriverZ1);
    ProbeOutcome out = CheckSlotVersion(s, requested, st.ignore7Zip32ForZip, win32s);
    if (out == ProbeOutcome::kNotExamined) return mask | kFormatZip;
    if (out != ProbeOutcome::kUsable) return mask;
    ArchiverDriver& a = Active(s);
    // Refusal has to come before any adjustment, because RefuseSlot frees the module and clears
    // the version.
    if (RefusedSevenZipBuild(a.version, a.subVersion)) {
      RefuseSlot(s, kLoadRefused);
      return mask;
    }
    AdjustSevenZip(s, a.version, a.subVersion, false);
    ReleaseModule(a.module);
    return mask | kFormatZip;
  }

  InitializeSlot(kDriverZ2);
  ProbeOutcome out = CheckSlotVersion(s, requested, st.ignoreUnzip32, win32s);
  if (out == ProbeOutcome::kNotExamined) return mask | kFormatZip;
  if (out != ProbeOutcome::kUsable) return mask;
  ArchiverDriver& a = Active(s);
  const int32_t v = a.version;
  // These lines change the active record alone, as unzip32.dll only reads. ProbeZipWriters takes
  // care of the twin.
  if (v > 0) a.hasPrintCommand = 1;
  // The limit comes from the settings, so the user can keep listing through the open and find
  // functions away from versions that handle it badly.
  if (v >= st.canUnZipFindFirstVer) a.canOpen = a.hasAttributes = a.hasMethod = 1;
  if (v > 540) {
    a.versionStyle = 11;
    a.hasSubVersion = 1;
    SetKind(a, 27, kSwitchWhenTrue);
  }
  if (v >= 96) a.hasExtractMem = 1;
  // This block undoes settings made just above, such as hasPrintCommand and hasExtractMem, so it
  // must stay after them. Sub-versions of 551 below 3 do not reach it, as CheckSlotVersion has
  // turned them away.
  if (v == 551 || v == 552) {
    // A compatible substitute built on 7-zip32.dll.
    a.substitute = 1;
    a.allFilesPattern = L"*";
    a.pathSeparator = L"\\";
    a.ratioInverted = a.subVersion > 5 ? 1 : 0;
    a.hasSubVersion = 1;
    a.hasPrintCommand = 0;
    SetKind(a, 27, kSwitchBuiltIn);
    SetFixed(a, 27, 1);
    a.hasExtractMem = 0;
    a.versionStyle = 11;
    a.listsBaseDirectories = 0;
    SetFixed(a, 16, 1);
    SetKind(a, 17, kSwitchNone);
    SetFixed(a, 28, 1);
    a.pathsWithoutSwitch = 0;
    a.slots[2] = SwitchSlot{kSwitchNone, 0, L"o"};
    int32_t sevenSub = 0;
    int32_t seven = SevenZipLibraryVersion(&sevenSub);
    // The substitute is worth nothing without the library it stands on. 314 and later will do; 313
    // will do unless its sub-version is 2 on a system outside the NT line.
    bool sevenUsable = seven > 313 || (seven == 313 && (sevenSub != 2 || S().conditions.ntLine));
    if (!sevenUsable) {
      RefuseSlot(s, kLoadRefused);
      return mask;
    }
    if (seven == 442) a.responseFileMark = 0;
  }
  ReleaseModule(a.module);
  mask |= kFormatZip;
  // The writers come last, after reading has been settled, since they add bits and capabilities to
  // a slot that is already usable.
  if (requested == kAllSlots || requested == s) mask = ProbeZipWriters(mask);
  return mask;
}

int32_t Probe7z(int requested, int32_t mask) {
  const int s = kSlot7z;
  InitializeSlot(kDriver7z);
  ProbeOutcome out = CheckSlotVersion(s, requested, settings().ignore7Zip32For7z, S().conditions.win32s);
  if (out == ProbeOutcome::kNotExamined) return mask | kFormat7z;
  if (out != ProbeOutcome::kUsable) return mask & ~kFormat7z;
  ArchiverDriver& a = Active(s);
  if (RefusedSevenZipBuild(a.version, a.subVersion)) {
    RefuseSlot(s, kLoadRefused);
    return mask & ~kFormat7z;
  }
  // The local copy of the reference stays valid, and both records are adjusted, because this
  // library handles reading and writing for the slot.
  AdjustSevenZip(s, a.version, a.subVersion, true);
  ReleaseModule(a.module);
  return mask | kFormat7z;
}

int32_t ProbeCab(int requested, int32_t mask) {
  const int s = kSlotCab;
  InitializeSlot(kDriverCab);
  ProbeOutcome out = CheckSlotVersion(s, requested, settings().ignoreCab32, false);
  if (out == ProbeOutcome::kNotExamined) return mask | kFormatCab;
  if (out != ProbeOutcome::kUsable) return mask & ~kFormatCab;
  ArchiverDriver& a = Active(s);
  if (!HasVersionResource(a.module)) {
    a.allFilesPattern = L"*";
    a.substitute = 1;
    SetKind(a, 27, kSwitchBuiltIn);
    SetFixed(a, 27, 1);
    a.responseFileMark = 0;
    // The module must still be loaded here, as its path is taken from the handle. If the path or
    // time cannot be read, the result 0 fails the comparison and the mark stays 0.
    if (PackedDosTime(ModulePath(a.module).c_str()) > 0x311A0000u) a.responseFileMark = L'@';
  }
  ReleaseModule(a.module);
  return mask | kFormatCab;
}

int32_t ProbeTar(int requested, int32_t mask) {
  LibraryState& lib = S().library;
  const int s = kSlotTar;
  const int32_t bits = kFormatTar | kFormatTarBzip2;
  InitializeSlot(kDriverTar);
  // The two flags belong to the library state, not to the driver record, so they are cleared here
  // before a version can set them again.
  lib.tarU2Switch = false;
  lib.tarTrustsCheckArchive = false;
  ProbeOutcome out = CheckSlotVersion(s, requested, settings().ignoreTar32, S().conditions.win32s);
  if (out == ProbeOutcome::kNotExamined) return mask | kFormatTar;
  if (out != ProbeOutcome::kUsable) return mask & ~bits;
  ArchiverDriver& a = Active(s);
  const int32_t v = a.version;
  // Plain tar is certain from here on. The bzip2 bit is removed first and has to be earned below,
  // either through the companion or through the version.
  mask = (mask & ~bits) | kFormatTar;
  if (v > 41) lib.tarU2Switch = true;
  if (v >= 32) lib.tarTrustsCheckArchive = true;
  // Before version 50 bzip2 needs bz2lib.dll. If that is missing or too old, the slot stays usable
  // and just loses kFormatTarBzip2.
  if (v < 50) {
    if (HMODULE m = LoadCompanion(lib.bz2lib, false)) {
      if (auto getVersion = ProcAs<VersionFn>(m, "BZ2GetVersion")) {
        int32_t bv = getVersion();
        if (bv >= 3) {
          lib.bz2lib.version = bv;
          mask |= kFormatTarBzip2;
          ReleaseModule(m);
        } else {
          CompanionTooOld(lib.bz2lib, m, bv, 3);
        }
      } else {
        CompanionMissingFunction(lib.bz2lib, m);
      }
    }
  } else {
    // Marks the companion as unnecessary, so that its absence is not mistaken for a fault of the
    // installation.
    lib.bz2lib.loadStatus = kLoadNotNeeded;
    mask |= kFormatTarBzip2;
  }
  if (v >= 200) {
    for (int i : {19, 20}) {
      SetKindBoth(s, i, kSwitchNone);
      SetFixedBoth(s, i, 0);
    }
    SetKindBoth(s, 12, kSwitchBuiltIn);
  }
  if (v >= 224) {
    SetKindBoth(s, 27, kSwitchSuffixOffWhenTrue);
    SetFixedBoth(s, 27, 1);
    SetFixedBoth(s, 28, 1);
  }
  if (v > 226) SetBoth(s, &ArchiverDriver::hasSizeEx, 1);
  if (v >= 230) a.endOfSwitches = L"-";
  ReleaseModule(a.module);
  return mask;
}

int32_t ProbeBga(int requested, int32_t mask) {
  const int s = kSlotBga;
  InitializeSlot(kDriverBga);
  ProbeOutcome out = CheckSlotVersion(s, requested, settings().ignoreBga32, false);
  if (out == ProbeOutcome::kNotExamined) return mask | kFormatBga;
  if (out != ProbeOutcome::kUsable) return mask & ~kFormatBga;
  ArchiverDriver& a = Active(s);
  if (!HasVersionResource(a.module)) {
    a.responseFileMark = 0;
    a.substitute = 1;
    SetKind(a, 27, kSwitchBuiltIn);
    SetFixed(a, 27, 1);
    // Among the DLLs without a version resource, this export tells which one accepts a response
    // file, so the mark 0 set above is replaced by '@'.
    if (GetProcAddress(a.module, "QBgaGetVersion")) a.responseFileMark = L'@';
  }
  ReleaseModule(a.module);
  return mask | kFormatBga;
}

// Slots without version adjustments.
int32_t ProbePlain(DriverId id, int32_t bit, bool ignore, bool refuse, int requested, int32_t mask) {
  // The slot number is derived from the driver id, so a caller cannot pass a pair that does not
  // match.
  int s = SlotOfDriver(id);
  InitializeSlot(id);
  ProbeOutcome out = CheckSlotVersion(s, requested, ignore, refuse);
  if (out == ProbeOutcome::kNotExamined) return mask | bit;
  if (out != ProbeOutcome::kUsable) return mask & ~bit;
  ReleaseModule(Active(s).module);
  return mask | bit;
}

int32_t ProbeArj(int requested, int32_t mask) {
  const int s = kSlotArj;
  InitializeSlot(kDriverArj);
  ProbeOutcome out = CheckSlotVersion(s, requested, settings().ignoreUnarj32, false);
  if (out == ProbeOutcome::kNotExamined) return mask | kFormatArj;
  if (out != ProbeOutcome::kUsable) return mask & ~kFormatArj;
  ArchiverDriver& a = Active(s);
  const int32_t v = a.version, sub = a.subVersion;
  // As in AdjustUnlha, the steps add up and later ones override. Version 14 sets baseDirSwitch to
  // "hb", and version 99 replaces that by an empty text again.
  if (v > 0) SetBoth(s, &ArchiverDriver::hasPrintCommand, 1);
  if (v > 13) SetBothText(s, &ArchiverDriver::baseDirSwitch, L"hb");
  // Version 27 qualifies from sub-version 2 on; 27 with 1 does not, 28 qualifies with any
  // sub-version.
  if (v > 27 || (v == 27 && sub > 1)) SetKindBoth(s, 5, kSwitchSuffixOnWhenTrue);
  if (v >= 40) {
    SetBoth(s, &ArchiverDriver::hasLanguageSwitch, 1);
    SetKindBoth(s, 7, kSwitchSuffixOnWhenTrue);
  }
  if (v >= 50) {
    SetKindBoth(s, 8, kSwitchSuffixOnWhenTrue);
    SetBoth(s, &ArchiverDriver::hasSizeEx, 1);
    SetBoth(s, &ArchiverDriver::hasOpenArchive2, 1);
    SetBoth(s, &ArchiverDriver::hasArcReadSizeEx, 1);
  }
  if (v > 54) {
    SetKindBoth(s, 27, kSwitchSuffixOnWhenTrue);
    SetFixedBoth(s, 27, 1);
  }
  if (v > 55) SetKindBoth(s, 30, kSwitchSuffixOnWhenTrue);
  if (v >= 64) SetBoth(s, &ArchiverDriver::hasExtractMem, 1);
  if (v >= 70) SetBoth(s, &ArchiverDriver::hasEnumMembersProc, 1);
  if (v > 98) {
    SetBoth(s, &ArchiverDriver::useWideApi, 1);
    SetBothText(s, &ArchiverDriver::endOfSwitches, L"-");
    SetBothText(s, &ArchiverDriver::baseDirSwitch, L"");
  }
  ReleaseModule(a.module);
  return mask | kFormatArj;
}

int32_t ProbeRar(int requested, int32_t mask) {
  LibraryState& lib = S().library;
  const int s = kSlotRar;
  InitializeSlot(kDriverRar);
  ProbeOutcome out = CheckSlotVersion(s, requested, settings().ignoreUnrar32, S().conditions.win32s);
  if (out == ProbeOutcome::kNotExamined) return mask | kFormatRar;
  if (out != ProbeOutcome::kUsable) return mask & ~kFormatRar;
  ArchiverDriver& a = Active(s);
  // unrar32.dll depends on UNRAR.DLL, so the slot counts only if that file loads and exports
  // RAROpenArchive. It is freed again at once; this is just a test.
  if (HMODULE m = LoadCompanion(lib.unrar, false)) {
    if (GetProcAddress(m, "RAROpenArchive")) {
      ReleaseModule(m);
    } else {
      CompanionMissingFunction(lib.unrar, m);
    }
  } else if (lib.unrar.loadStatus == kLoadNotFound) {
    // A missing UNRAR.DLL is reported as a load failure of it.
    ShowLibraryError(LoadStatusMessage(kLoadFailed, lib.unrar.file, ERROR_MOD_NOT_FOUND, 0, 0));
  }
  // Covers the three failures in one place: not found, could not be loaded, and lacking the
  // expected function. LoadCompanion leaves kLoadUsable when nothing went wrong.
  if (lib.unrar.loadStatus != kLoadUsable) {
    RefuseSlot(s, kLoadUnrarMissing);
    return mask & ~kFormatRar;
  }
  if (S().conditions.windows95) {
    std::wstring path = FindOnSearchPath(a.libraryFile);
    // An empty path is refused explicitly. Without that test its time would come back as 0, pass
    // the comparison and let an unidentified file through.
    if (path.empty() || PackedDosTime(path.c_str()) > 0x310E0000u) {
      RefuseSlot(s, kLoadRefused);
      return mask & ~kFormatRar;
    }
  }
  if (a.version > 9) {
    SetKindBoth(s, 13, kSwitchWhenTrue);
    SetKindBoth(s, 14, kSwitchWhenTrue);
    // Switch 15 is changed in the twin alone, unlike its neighbours, which are set in both
    // records.
    SetKind(Twin(s), 15, kSwitchWhenTrue);
    SetKindBoth(s, 26, kSwitchWhenFalse);
    SetFixedBoth(s, 26, 1);
  }
  ReleaseModule(a.module);
  return mask | kFormatRar;
}

int32_t ProbeB2e(int requested, int32_t mask) {
  const int s = kSlotB2e;
  InitializeSlot(kDriverB2e);
  ProbeOutcome out = CheckSlotVersion(s, requested, settings().ignoreB2e32, S().conditions.win32s);
  if (out == ProbeOutcome::kNotExamined) return mask | kFormatB2e;
  if (out != ProbeOutcome::kUsable) return mask & ~kFormatB2e;
  ArchiverDriver& a = Active(s);
  // Replaces the whole switch entry, so kind, fixed value and text change together.
  if (a.version >= 3) a.slots[9] = SwitchSlot{kSwitchWhenFalse, 1, L"g"};
  ReleaseModule(a.module);
  return mask | kFormatB2e;
}

// Hands the mask through the probe of one slot. An unknown slot returns it unchanged, which lets
// ProbeDrivers run over the full range without further tests.
int32_t ProbeOneSlot(int slot, int requested, int32_t mask) {
  const OrvelSettings& st = settings();
  const bool win32s = S().conditions.win32s;
  switch (slot) {
    case kSlotLzh: return ProbeLzh(requested, mask);
    case kSlotZip: return ProbeZip(requested, mask);
    case kSlot7z: return Probe7z(requested, mask);
    case kSlotCab: return ProbeCab(requested, mask);
    case kSlotTar: return ProbeTar(requested, mask);
    case kSlotBga: return ProbeBga(requested, mask);
    case kSlotIsh: return ProbePlain(kDriverIsh, kFormatIsh, st.ignoreIsh32, false, requested, mask);
    case kSlotArj: return ProbeArj(requested, mask);
    case kSlotGca: return ProbePlain(kDriverGca, kFormatGca, st.ignoreUngca32, win32s, requested, mask);
    case kSlotRar: return ProbeRar(requested, mask);
    case kSlotB2e: return ProbeB2e(requested, mask);
    default: return mask;
  }
}

// Gives the companions their file names and clears the results of earlier probes. Handles are set
// to null without being freed, so ProbeDrivers calls UnloadAllLibraries first.
void ResetCompanions() {
  LibraryState& lib = S().library;
  lib.ovzip32 = {L"ovzip32.dll", nullptr, 0, 0, 0};
  lib.zip32j = {L"zip32j.dll", nullptr, 0, 0, 0};
  lib.izip32j = {L"izip32j.dll", nullptr, 0, 0, 0};
  lib.zip32 = {L"zip32.dll", nullptr, 0, 0, 0};
  lib.zcrypt32 = {L"zcrypt32.dll", nullptr, 0, 0, 0};
  lib.bz2lib = {L"bz2lib.dll", nullptr, 0, 0, 0};
  lib.unrar = {L"unrar.dll", nullptr, 0, 0, 0};
  lib.zip32jIsSubstitute = false;
  lib.zipEngineIsZip32 = false;
  lib.sfxDataFound = false;
}

// The same for one slot, so that a new probe of ZIP does not wipe what is known about tar or RAR.
// Slots without companions or library flags have nothing to reset.
void ResetCompanionsOfSlot(int slot) {
  LibraryState& lib = S().library;
  if (slot == kSlotZip) {
    lib.ovzip32 = {L"ovzip32.dll", nullptr, 0, 0, 0};
    lib.zip32j = {L"zip32j.dll", nullptr, 0, 0, 0};
    lib.izip32j = {L"izip32j.dll", nullptr, 0, 0, 0};
    lib.zip32 = {L"zip32.dll", nullptr, 0, 0, 0};
    lib.zcrypt32 = {L"zcrypt32.dll", nullptr, 0, 0, 0};
    lib.zip32jIsSubstitute = lib.zipEngineIsZip32 = lib.sfxDataFound = false;
  } else if (slot == kSlotTar) {
    lib.bz2lib = {L"bz2lib.dll", nullptr, 0, 0, 0};
  } else if (slot == kSlotRar) {
    lib.unrar = {L"unrar.dll", nullptr, 0, 0, 0};
  } else if (slot == kSlotLzh) {
    // The probe only switches these flags on, so without this reset a flag of the previous library
    // would remain after a change to another one.
    lib.lzh = LzhFeatureFlags{};
  }
}

// Tells whether a slot can be offered as a choice: in range and with its own format bit in the
// mask of usable formats.
bool ShouldPreferSlot(int slot, int32_t mask) {
  return slot >= 0 && slot < kSlotCount && (Active(slot).formatBit & mask) != 0;
}

}  // namespace

SystemConditions& systemConditions() { return S().conditions; }

void ClassifySystemConditions() {
  SystemConditions& c = S().conditions;
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  // On failure the function returns before writing anything, so the preset conditions remain.
  if (!GetVersionExW(&info)) return;
#pragma GCC diagnostic pop
  const DWORD platform = info.dwPlatformId, major = info.dwMajorVersion, minor = info.dwMinorVersion;
  c.win32s = platform == VER_PLATFORM_WIN32s;
  c.windows9x = platform == VER_PLATFORM_WIN32_WINDOWS;
  // Version 4.0 gives windows95, while 4.10 has minor 10 and counts as later. The minor number is
  // compared as a whole number, not as a decimal fraction.
  bool win98OrLater = c.windows9x && (major > 4 || (major == 4 && minor > 9));
  c.windows95 = c.windows9x && !win98OrLater;
  c.ntLine = platform == VER_PLATFORM_WIN32_NT;
  bool nt4OrLater = c.ntLine && major >= 4;
  bool win2000OrLater = c.ntLine && major > 4;
  // 5.0 is on the NT line but fails, since minor is 0; 5.1 passes through minor, and 6.0 passes
  // through major although its minor is 0.
  c.windowsXpOrLater = win2000OrLater && (major > 5 || minor > 0);
  c.newShell = c.windows9x || nt4OrLater;
  // CP_THREAD_ACP does not exist before Windows 2000, so older systems convert with CP_ACP.
  // ToLibraryText uses this for drivers that do not take UTF-8.
  c.conversionCodePage = win2000OrLater ? CP_THREAD_ACP : CP_ACP;
}

LibraryState& libraryState() { return S().library; }
BoundFunctions& boundFunctions() { return S().bound; }

// Should run after ClassifySystemConditions, as the branch depends on ntLine, and before the first
// archiver library is loaded.
void PrepareLibrarySearch() {
  LibraryState& lib = S().library;
  lib.searchPathLoading = false;
  if (lib.utf8BufferFactor == 0) lib.utf8BufferFactor = MaxUtf8CharSize();
  if (!S().conditions.ntLine) return;
  using SetDllDirectoryFn = BOOL(WINAPI*)(LPCWSTR);
  // Looked up at run time, because a direct import would keep the program from starting on a
  // system whose kernel32.dll lacks the function. An empty string takes the current folder out of
  // the DLL search order.
  auto setDllDirectory = ProcAs<SetDllDirectoryFn>(GetModuleHandleW(L"kernel32.dll"), "SetDllDirectoryW");
  if (setDllDirectory)
    setDllDirectory(L"");
  else
    lib.searchPathLoading = true;
}

namespace {

// Accepts "C:\Tools", "C:/Tools" and names beginning with two backslashes. "C:" and "tools" fail,
// as they would be resolved against the current folder, which the search list is meant to leave
// out.
bool IsAbsoluteFolder(const std::wstring& d) {
  return (d.size() >= 3 && d[1] == L':' && (d[2] == L'\\' || d[2] == L'/')) || d.rfind(L"\\\\", 0) == 0;
}

void AppendFolder(std::wstring& list, const std::wstring& folder) {
  // Entries that are not absolute are dropped silently. Because the separator is added only to a
  // non-empty list, a dropped entry leaves no empty element behind.
  if (!IsAbsoluteFolder(folder)) return;
  if (!list.empty()) list += L';';
  list += folder;
}

// The loader's folders for a bare library name, without the current folder:
// Wine still searches it after SetDllDirectoryW(L""), and an archive's folder
// is no place to take code from.
std::wstring LibrarySearchFolders() {
  std::wstring list;
  wchar_t buffer[MAX_PATH + 1];
  // The order of the following blocks is the search order: program folder, the folder set through
  // SetDllDirectory, system folder, the System folder, Windows folder and then PATH. An earlier
  // folder hides a file of the same name in a later one.
  DWORD n = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  if (n > 0 && n < MAX_PATH) {
    std::wstring program(buffer, n);
    AppendFolder(list, program.substr(0, program.find_last_of(L"\\/")));
  }
  n = GetDllDirectoryW(MAX_PATH, buffer);
  if (n > 0 && n < MAX_PATH) AppendFolder(list, std::wstring(buffer, n));
  UINT u = GetSystemDirectoryW(buffer, MAX_PATH);
  if (u > 0 && u < MAX_PATH) AppendFolder(list, std::wstring(buffer, u));
  u = GetWindowsDirectoryW(buffer, MAX_PATH);
  if (u > 0 && u < MAX_PATH) {
    AppendFolder(list, std::wstring(buffer, u) + L"\\System");
    AppendFolder(list, std::wstring(buffer, u));
  }
  DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
  if (size > 0) {
    // The first call counts the terminating null, the second returns the length without it, so the
    // resize removes that extra character.
    std::wstring path(size, L'\0');
    path.resize(GetEnvironmentVariableW(L"PATH", path.data(), size));
    size_t start = 0;
    // For "C:\A;;tools" the loop yields "C:\A", an empty entry and "tools", and the last two are
    // dropped by AppendFolder. The final piece sets start to size + 1, which ends the loop.
    while (start <= path.size()) {
      size_t end = path.find(L';', start);
      if (end == std::wstring::npos) end = path.size();
      std::wstring entry = path.substr(start, end - start);
      // PATH entries may be quoted. With the quotes left on, the drive letter test would fail and
      // the folder would be lost.
      if (entry.size() >= 2 && entry.front() == L'"' && entry.back() == L'"') entry = entry.substr(1, entry.size() - 2);
      AppendFolder(list, entry);
      start = end + 1;
    }
  }
  return list;
}

}  // namespace

// Returns a handle that the caller must free, or null with a reason in *error. The code stored
// there decides between kLoadNotFound and kLoadFailed in the probes.
HMODULE LoadArchiverLibrary(const wchar_t* file, DWORD* error) {
  *error = 0;
  if (!file || !*file) {
    *error = ERROR_FILE_NOT_FOUND;
    return nullptr;
  }
  std::wstring found;
  // A name with a separator or a drive colon is loaded as given; only a bare name goes through the
  // search list.
  if (wcspbrk(file, L"\\/:")) {
    found = file;
  } else {
    // Also without SetDllDirectoryW: the full path is loaded, so the current
    // folder never comes first.
    wchar_t path[MAX_PATH + 1];
    // SearchPathW adds ".dll" only when the name has no extension of its own.
    DWORD n = SearchPathW(LibrarySearchFolders().c_str(), file, L".dll", MAX_PATH, path, nullptr);
    if (n == 0 || n >= MAX_PATH) {
      *error = S().library.searchPathLoading ? ERROR_FILE_NOT_FOUND : ERROR_MOD_NOT_FOUND;
      return nullptr;
    }
    found.assign(path, n);
  }
  HMODULE module = LoadLibraryW(found.c_str());
  // Read directly after the failed call, since a later API call may overwrite the thread's error
  // code.
  if (!module) *error = GetLastError();
  return module;
}

std::wstring LoadStatusMessage(int32_t status, const wchar_t* file, DWORD errorCode, int32_t version,
                               int32_t required) {
  // The texts of the interface language.
  switch (status) {
    case kLoadFailed:
      return FormatText(texts().libraryCouldNotLoad, file, static_cast<unsigned long>(errorCode));
    case kLoadNoVersion:
      return FormatText(texts().libraryCannotUse, file);
    case kLoadTooOld:
      // Version numbers hold two decimals: 551 appears as the parts 5 and 51, and a required
      // version of 4 as 0 and 4.
      return FormatText(texts().libraryTooOld, file, static_cast<int>(version / 100), static_cast<int>(version % 100),
                        static_cast<int>(required / 100), static_cast<int>(required % 100));
    // Not found, ignored and refused end here. The empty text keeps ShowLibraryError from opening
    // a box for them.
    default:
      return std::wstring();
  }
}

// Keeps the pointer without copying the text, so the caption must stay valid as long as errors can
// be shown. Null restores the default.
void SetLibraryErrorCaption(const wchar_t* caption) { S().caption = caption ? caption : L"Orvel Error Report"; }

// The bits a slot may contribute, including those for its writers. ReprobeSlot removes exactly
// these before it probes the slot again, so a new bit in a probe must be added here as well.
int32_t FormatBitsOfSlot(int slot) {
  switch (slot) {
    case kSlotLzh: return kFormatLzh | kFormatLzh2;
    case kSlotZip: return kFormatZip | kFormatZipOwnWriter | kFormatZipWriter;
    case kSlot7z: return kFormat7z;
    case kSlotCab: return kFormatCab;
    case kSlotTar: return kFormatTar | kFormatTarBzip2;
    case kSlotBga: return kFormatBga;
    case kSlotIsh: return kFormatIsh;
    case kSlotArj: return kFormatArj;
    case kSlotGca: return kFormatGca;
    case kSlotRar: return kFormatRar;
    case kSlotB2e: return kFormatB2e;
    default: return 0;
  }
}

// Passing kAllSlots examines the full set. With a single slot the others are not loaded, and the
// result for them is an assumption rather than a finding.
int32_t ProbeDrivers(int requestedSlot) {
  DriverState& st = driverState();
  if (!st.activeDrivers[0]) return 0;
  // Must precede the resets and probes, which overwrite module handles without freeing them, and
  // it also restores the cursor mode of a loaded driver.
  UnloadAllLibraries();
  // The error mode applies to the whole process, so the old value is kept and put back once the
  // probes are done.
  UINT oldMode = SetErrorMode(SEM_NOOPENFILEERRORBOX);
  ResetCompanions();
  S().library.lzh = LzhFeatureFlags{};
  if (S().library.utf8BufferFactor == 0) S().library.utf8BufferFactor = MaxUtf8CharSize();
  int32_t mask = 0;
  for (int slot = 0; slot < kSlotCount; ++slot) mask = ProbeOneSlot(slot, requestedSlot, mask);
  SetErrorMode(oldMode);
  st.availableFormats = mask;
  S().library.startupFailed = mask == 0;
  // Without a usable library there is nothing to select: createSlot becomes -1, and the current
  // driver remains null after the unloading above.
  if (mask == 0) {
    st.createSlot = -1;
    return 0;
  }
  int slot = DefaultCreateSlot(settings().makeLzh);
  // If no default slot is available, the lowest slot with its format bit in the mask is taken.
  if (slot < 0)
    for (int s = 0; s < kSlotCount && slot < 0; ++s)
      if (ShouldPreferSlot(s, mask)) slot = s;
  // Stored before the requested slot is considered. A request therefore changes which driver is
  // selected, but not which one creates new archives.
  st.createSlot = slot;
  if (requestedSlot != kAllSlots && ShouldPreferSlot(requestedSlot, mask)) slot = requestedSlot;
  if (slot >= 0) SelectDriver(slot);
  return mask;
}

// Examines one slot again, for instance after its ignore setting changed, and leaves the bits of
// the others alone. A bad slot number returns the current mask.
int32_t ReprobeSlot(int slot) {
  DriverState& st = driverState();
  if (slot < 0 || slot >= kSlotCount || !st.activeDrivers[slot]) return st.availableFormats;
  // If the slot is in use, its library is unloaded first, which also clears currentDriver. Nothing
  // here selects a driver again.
  if (st.currentSlot == slot || st.currentDriver == st.activeDrivers[slot]) UnloadAllLibraries();
  UINT oldMode = SetErrorMode(SEM_NOOPENFILEERRORBOX);
  ResetCompanionsOfSlot(slot);
  // The slot's bits are taken out first, so a library that has become unusable cannot keep a bit
  // from the earlier probe.
  int32_t mask = st.availableFormats & ~FormatBitsOfSlot(slot);
  mask = ProbeOneSlot(slot, kAllSlots, mask);
  SetErrorMode(oldMode);
  st.availableFormats = mask;
  return mask;
}

// Ties a menu command to a setting and to the slot it influences. The ids are not sorted and need
// not be, because lookups scan the table. Several commands may share a slot, as the five for ZIP
// do.
constexpr IgnoreSetting kIgnoreSettings[kIgnoreSettingCount] = {
    {393, &TableSettings::ignoreUnlzh32, kSlotLzh},     {394, &TableSettings::ignoreOvlzh32, kSlotLzh},
    {395, &TableSettings::ignoreUnzip32, kSlotZip},     {396, &TableSettings::ignore7Zip32ForZip, kSlotZip},
    {398, &TableSettings::ignoreIfzip32, kSlotZip},     {397, &TableSettings::ignoreIzip32, kSlotZip},
    {399, &TableSettings::ignoreOvzip32, kSlotZip},     {400, &TableSettings::ignore7Zip32For7z, kSlot7z},
    {401, &TableSettings::ignoreCab32, kSlotCab},       {376, &TableSettings::ignoreTar32, kSlotTar},
    {402, &TableSettings::ignoreBga32, kSlotBga},       {403, &TableSettings::ignoreIsh32, kSlotIsh},
    {404, &TableSettings::ignoreUnarj32, kSlotArj},     {405, &TableSettings::ignoreUngca32, kSlotGca},
    {366, &TableSettings::ignoreUnrar32, kSlotRar},     {406, &TableSettings::ignoreB2e32, kSlotB2e},
};

int SlotOfIgnoreItem(int menuId) {
  for (const IgnoreSetting& i : kIgnoreSettings)
    if (i.menuId == menuId) return i.slot;
  // No such menu command; -1 cannot be confused with a slot, since slots start at 0.
  return -1;
}

bool ToggleIgnoreSetting(int menuId) {
  for (const IgnoreSetting& i : kIgnoreSettings) {
    if (i.menuId != menuId) continue;
    // A reference through the member pointer, so the assignment below changes the live settings
    // before ReprobeSlot reads them.
    int32_t& value = settings().*i.field;
    value = value ? 0 : 1;
    ReprobeSlot(i.slot);
    return true;
  }
  return false;
}

// Fills the function table from the module already loaded in the slot's record. A flag whose
// function is missing is cleared, so the rest of the program can test the flag instead of the
// pointer. Optional functions do not make the result false.
bool BindDriverFunctions(int slot) {
  BoundFunctions& b = S().bound;
  // Cleared before the tests, so that a failed call leaves no pointers of the previous driver.
  // Entries bound outside this function are lost as well, which LoadSlotLibrary has to allow for.
  b = BoundFunctions{};
  if (slot < 0 || slot >= kSlotCount || !driverState().activeDrivers[slot]) return false;
  ArchiverDriver& r = Active(slot);
  HMODULE m = r.module;
  if (!m) return false;
  const char* p = r.apiPrefix;

  if (slot == kSlotIsh) {
    // ISH has its own names.
    b.command = ProcAs<CommandFnA>(m, "Ish");
    b.ishFileList = ProcAs<IshFileListFn>(m, "IshFileList");
    b.configDialog = ProcAs<ConfigDialogFnA>(m, "IshConfigDialog");
    b.getRunning = ProcAs<BoolFn>(m, "IshGetRunning");
    if (r.hasBackgroundMode) {
      b.setBackGroundMode = ProcAs<SetModeFn>(m, "IshSetBackGroundMode");
      if (!b.setBackGroundMode) r.hasBackgroundMode = 0;
    }
    // The configuration dialog is optional here; the other three are needed to list and extract.
    // Returning now skips the prefixed names below, which this library does not follow.
    return b.command && b.ishFileList && b.getRunning;
  }

  if (r.useWideApi) {
    b.commandW = PrefixProc<CommandFnW>(m, p, "W");
    b.checkArchiveW = PrefixProc<CheckArchiveFnW>(m, p, "CheckArchiveW");
    b.configDialogW = PrefixProc<ConfigDialogFnW>(m, p, "ConfigDialogW");
    b.getRunning = PrefixProc<BoolFn>(m, p, "GetRunning");
    b.openArchiveW = PrefixProc<OpenArchiveFnW>(m, p, "OpenArchiveW");
    b.closeArchive = PrefixProc<CloseArchiveFn>(m, p, "CloseArchive");
    b.findFirstW = PrefixProc<FindFirstFnW>(m, p, "FindFirstW");
    b.findNextW = PrefixProc<FindNextFn>(m, p, "FindNextW");
    // The wide functions are accepted as a complete set or not at all. A mixture would send wide
    // text to a narrow function, so one missing export moves both records back to the narrow API.
    bool complete = b.commandW && b.checkArchiveW && b.configDialogW && b.getRunning && b.openArchiveW &&
                    b.closeArchive && b.findFirstW && b.findNextW;
    if (!complete) {
      r.useWideApi = 0;
      Twin(slot).useWideApi = 0;
      b = BoundFunctions{};
    }
  }
  // Taken after the fallback above has had its chance to clear useWideApi; the tests below must
  // see the final choice.
  const bool wide = r.useWideApi;
  if (!wide) {
    // An empty common name makes the prefix itself the name of the export, which is the command
    // entry point.
    b.command = PrefixProc<CommandFnA>(m, p, "");
    b.checkArchive = PrefixProc<CheckArchiveFnA>(m, p, "CheckArchive");
    b.configDialog = PrefixProc<ConfigDialogFnA>(m, p, "ConfigDialog");
    b.getRunning = PrefixProc<BoolFn>(m, p, "GetRunning");
    if (r.canOpen) {
      b.openArchive = PrefixProc<OpenArchiveFnA>(m, p, "OpenArchive");
      b.closeArchive = PrefixProc<CloseArchiveFn>(m, p, "CloseArchive");
      b.findFirst = PrefixProc<FindFirstFnA>(m, p, "FindFirst");
      b.findNext = PrefixProc<FindNextFn>(m, p, "FindNext");
      // Without the whole set the archive is listed by text instead.
      if (!b.openArchive || !b.closeArchive || !b.findFirst || !b.findNext) {
        r.canOpen = 0;
        b.openArchive = nullptr;
        b.closeArchive = nullptr;
        b.findFirst = nullptr;
        b.findNext = nullptr;
      }
    }
  }

  if (r.hasBackgroundMode) {
    b.setBackGroundMode = PrefixProc<SetModeFn>(m, p, "SetBackGroundMode");
    if (!b.setBackGroundMode) r.hasBackgroundMode = 0;
  }
  if (r.hasCursorMode) {
    b.getCursorMode = PrefixProc<BoolFn>(m, p, "GetCursorMode");
    b.setCursorMode = PrefixProc<SetModeFn>(m, p, "SetCursorMode");
    // Reading and setting are useful only as a pair, because the old mode must be saved before it
    // is changed.
    if (!b.getCursorMode || !b.setCursorMode) {
      r.hasCursorMode = 0;
      b.getCursorMode = nullptr;
      b.setCursorMode = nullptr;
    }
  }
  if (r.hasAttributes) {
    b.getAttributes = PrefixProc<HandleIntFn>(m, p, "GetAttributes");
    // Libraries differ in the spelling of this export, so the singular is tried before the feature
    // is given up.
    if (!b.getAttributes) b.getAttributes = PrefixProc<HandleIntFn>(m, p, "GetAttribute");
    if (!b.getAttributes) r.hasAttributes = 0;
  }
  if (r.hasMethod) {
    if (wide)
      b.getMethodW = PrefixProc<GetMethodFnW>(m, p, "GetMethodW");
    else
      b.getMethod = PrefixProc<GetMethodFnA>(m, p, "GetMethod");
    if (!b.getMethod && !b.getMethodW) r.hasMethod = 0;
  }
  if (r.hasWriteTimeEx) {
    b.getWriteTimeEx = PrefixProc<GetTimeExFn>(m, p, "GetWriteTimeEx");
    if (!b.getWriteTimeEx) r.hasWriteTimeEx = 0;
  }
  if (r.hasSizeEx) {
    b.getOriginalSizeEx = PrefixProc<GetSizeExFn>(m, p, "GetOriginalSizeEx");
    b.getCompressedSizeEx = PrefixProc<GetSizeExFn>(m, p, "GetCompressedSizeEx");
    b.getArcFileSizeEx = PrefixProc<GetSizeExFn>(m, p, "GetArcFileSizeEx");
    // The three sizes are dropped together if one is missing, so code that finds hasSizeEx set may
    // use them without further checks.
    if (!b.getOriginalSizeEx || !b.getCompressedSizeEx || !b.getArcFileSizeEx) {
      r.hasSizeEx = 0;
      b.getOriginalSizeEx = b.getCompressedSizeEx = b.getArcFileSizeEx = nullptr;
    }
  }
  if (r.hasOpenArchive2) {
    if (wide)
      b.openArchive2W = PrefixProc<OpenArchive2FnW>(m, p, "OpenArchive2W");
    else
      b.openArchive2 = PrefixProc<OpenArchive2FnA>(m, p, "OpenArchive2");
    if (!b.openArchive2 && !b.openArchive2W) r.hasOpenArchive2 = 0;
  }
  if (r.hasArcReadSizeEx) {
    b.getArcReadSizeEx = PrefixProc<GetSizeExFn>(m, p, "GetArcReadSizeEx");
    if (!b.getArcReadSizeEx) r.hasArcReadSizeEx = 0;
  }
  if (r.hasFileCount) {
    if (wide)
      b.getFileCountW = PrefixProc<FileCountFnW>(m, p, "GetFileCountW");
    else
      b.getFileCount = PrefixProc<FileCountFnA>(m, p, "GetFileCount");
    if (!b.getFileCount && !b.getFileCountW) r.hasFileCount = 0;
  }
  if (r.hasLanguageSwitch) {
    // These exports carry no prefix, so they are looked up by their full names. The interface
    // language is handed over right here, as part of binding.
    b.setLangueJapanese = ProcAs<LanguageFn>(m, "SetLangueJapanese");
    b.setLangueEnglish = ProcAs<LanguageFn>(m, "SetLangueEnglish");
    if (!b.setLangueJapanese || !b.setLangueEnglish) {
      r.hasLanguageSwitch = 0;
      b.setLangueJapanese = b.setLangueEnglish = nullptr;
    } else if (driverState().japaneseInterface) {
      b.setLangueJapanese();
    } else {
      b.setLangueEnglish();
    }
  }
  if (r.hasEnumMembersProc) {
    if (wide)
      b.setEnumMembersProcW = PrefixProc<SetEnumMembersProcFn>(m, p, "SetEnumMembersProcW");
    else
      b.setEnumMembersProc = PrefixProc<SetEnumMembersProcFn>(m, p, "SetEnumMembersProc");
    b.clearEnumMembersProc = PrefixProc<BoolFn>(m, p, "ClearEnumMembersProc");
    // A callback that can be installed but not removed would stay registered after its use, so
    // both functions are required.
    if ((!b.setEnumMembersProc && !b.setEnumMembersProcW) || !b.clearEnumMembersProc) {
      r.hasEnumMembersProc = 0;
      b.setEnumMembersProc = b.setEnumMembersProcW = nullptr;
      b.clearEnumMembersProc = nullptr;
    }
  }
  if (r.hasExtractMem) {
    if (wide)
      b.extractMemW = PrefixProc<ExtractMemFnW>(m, p, "ExtractMemW");
    else
      b.extractMem = PrefixProc<ExtractMemFnA>(m, p, "ExtractMem");
    if (!b.extractMem && !b.extractMemW) r.hasExtractMem = 0;
  }
  // Success rests on the command entry alone, in the width that was finally chosen.
  return wide ? b.commandW != nullptr : b.command != nullptr;
}

namespace {

// Loads the ZIP writer of unzip32.dll and binds its "Zip" entry.
bool LoadZipWriter() {
  // The module must stay loaded as long as bound.zipWriter is in use. It is kept in the companion
  // record, where UnloadAllLibraries and the error path of LoadSlotLibrary release it.
  LibraryState& lib = S().library;
  ArchiverDriver& twin = Twin(kSlotZip);
  CompanionLibrary* writer = nullptr;
  if (twin.useOwnZipWriter)
    writer = &lib.ovzip32;
  else if (driverState().availableFormats & kFormatZipWriter)
    writer = &lib.zip32j;
  if (!writer) return false;
  DWORD error = 0;
  // Lets go of a writer from an earlier load, so repeated loading does not pile up references.
  ReleaseModule(writer->module);
  writer->module = LoadArchiverLibrary(writer->file, &error);
  S().bound.zipWriter = ProcAs<CommandFnA>(writer->module, "Zip");
  if (!S().bound.zipWriter) {
    ReleaseModule(writer->module);
    return false;
  }
  return true;
}

// Switches 7-zip32.dll into Unicode mode where the version and system allow.
void ChooseSevenZipStringMode(int slot) {
  ArchiverDriver& a = Active(slot);
  const int32_t v = a.version, sub = a.subVersion;
  const bool nt = S().conditions.ntLine;
  // Three groups result: 442 and later are newer, 313 with sub-version 2 up to 441 are old, and
  // 313 with 0 or 1 and anything earlier have no mode to switch.
  const bool newer = v > 441;
  const bool old = v >= 313 && v <= 441 && !(v == 313 && sub <= 1);
  BoundFunctions& b = S().bound;
  b.setUnicodeMode = (newer || old) ? PrefixProc<SetModeFn>(a.module, a.apiPrefix, "SetUnicodeMode") : nullptr;
  // Without a mode function the text stays in the system code page, so both flags are put into
  // that state whatever the probe had assumed.
  if (!b.setUnicodeMode) {
    SetBoth(slot, &ArchiverDriver::useUtf8, 0);
    Active(slot).responseFileMark = Twin(slot).responseFileMark = L'@';
    return;
  }
  wchar_t mark = L'@';
  int32_t utf8 = 0;
  if (nt && newer) {
    // Newer versions on the NT line get UTF-8 without asking. The old group needs the user's
    // setting and then gives up the response file mark.
    b.setUnicodeMode(TRUE);
    utf8 = 1;
  } else if (nt && old && settings().use7ZipUtf8) {
    b.setUnicodeMode(TRUE);
    utf8 = 1;
    mark = 0;
  } else {
    // Set explicitly to off, so that the library's mode agrees with useUtf8 = 0 stored below.
    b.setUnicodeMode(FALSE);
  }
  SetBoth(slot, &ArchiverDriver::useUtf8, utf8);
  Active(slot).responseFileMark = Twin(slot).responseFileMark = mark;
}

}  // namespace

// Makes a slot ready for use: load, bind, set the modes, then choose the string form. Either
// everything needed is in place and true is returned, or the library is released and the table
// emptied.
bool LoadSlotLibrary(int slot) {
  if (slot < 0 || slot >= kSlotCount || !driverState().activeDrivers[slot]) return false;
  ArchiverDriver& r = Active(slot);
  DWORD error = 0;
  ReleaseModule(r.module);
  r.module = LoadArchiverLibrary(r.libraryFile, &error);
  if (!r.module) {
    ClearCapabilities(slot);
    return false;
  }
  BoundFunctions& b = S().bound;
  b = BoundFunctions{};
  bool ok = BindDriverFunctions(slot);
  // Remembered after binding, which may itself have cleared useWideApi. The comparison below then
  // detects only a change made by the string mode.
  const int32_t boundWide = r.useWideApi;
  if (ok && r.hasCursorMode) {
    // The previous mode is saved before it is changed. UnloadAllLibraries, or the error path
    // below, hands it back to the library.
    r.savedCursorMode = b.getCursorMode();
    b.setCursorMode(TRUE);
  }
  if (ok && r.hasBackgroundMode) b.setBackGroundMode(settings().backGroundMode);

  if (ok) {
    switch (slot) {
      case kSlotLzh:
        if (r.version > 261) {
          b.setUnicodeMode = PrefixProc<SetModeFn>(r.module, r.apiPrefix, "SetUnicodeMode");
          // UTF-8 and the wide API exclude each other. UTF-8 text travels through the narrow
          // functions, so choosing it switches useWideApi off and the other way round.
          if (S().conditions.ntLine && b.setUnicodeMode && settings().useUnlhaUtf8) {
            b.setUnicodeMode(TRUE);
            SetBoth(slot, &ArchiverDriver::useUtf8, 1);
            SetBoth(slot, &ArchiverDriver::useWideApi, 0);
          } else {
            SetBoth(slot, &ArchiverDriver::useUtf8, 0);
            SetBoth(slot, &ArchiverDriver::useWideApi, 1);
          }
        }
        break;
      case kSlotZip:
        if (r.sevenZipBased) {
          b.getArchiveType = PrefixProc<ArchiveTypeFnA>(r.module, r.apiPrefix, "GetArchiveType");
          ok = b.getArchiveType != nullptr;
          if (ok && r.version > 441) {
            b.setUnicodeMode = PrefixProc<SetModeFn>(r.module, r.apiPrefix, "SetUnicodeMode");
            if (b.setUnicodeMode && S().conditions.ntLine) {
              b.setUnicodeMode(TRUE);
              SetBoth(slot, &ArchiverDriver::useUtf8, 1);
              Active(slot).responseFileMark = Twin(slot).responseFileMark = L'@';
            }
          }
        } else if (Twin(slot).canCreate && !LoadZipWriter()) {
          Twin(slot).canCreate = 0;
        }
        break;
      case kSlot7z:
        b.getArchiveType = PrefixProc<ArchiveTypeFnA>(r.module, r.apiPrefix, "GetArchiveType");
        // For these libraries the archive type is essential, so its absence fails the whole load,
        // unlike the optional functions in BindDriverFunctions.
        ok = b.getArchiveType != nullptr;
        if (ok) ChooseSevenZipStringMode(slot);
        break;
      case kSlotTar:
        b.getArchiveType = PrefixProc<ArchiveTypeFnA>(r.module, r.apiPrefix, "GetArchiveType");
        ok = b.getArchiveType != nullptr;
        break;
      case kSlotB2e:
        b.setScriptDirectory = PrefixProc<ScriptDirectoryFnA>(r.module, r.apiPrefix, "SetScriptDirectory");
        ok = b.setScriptDirectory != nullptr;
        break;
      default:
        break;
    }
  }
  // The string mode chosen after binding may need the other function set.
  if (ok && r.useWideApi != boundWide) {
    // BindDriverFunctions empties the table, so the entries bound in the switch are copied first
    // and put back after. An unlha32.dll of version 262 bound wide, with UTF-8 then chosen,
    // arrives here to have its narrow functions bound.
    BoundFunctions extra = b;
    ok = BindDriverFunctions(slot);
    b.getArchiveType = extra.getArchiveType;
    b.setUnicodeMode = extra.setUnicodeMode;
    b.setScriptDirectory = extra.setScriptDirectory;
    b.zipWriter = extra.zipWriter;
  }
  if (!ok) {
    // Must come before the table is cleared and the module freed. The pointer is tested because a
    // failed rebinding may have left it empty.
    if (r.hasCursorMode && b.setCursorMode) b.setCursorMode(r.savedCursorMode);
    b = BoundFunctions{};
    ReleaseModule(r.module);
    LibraryState& lib = S().library;
    ReleaseModule(lib.zip32j.module);
    ReleaseModule(lib.ovzip32.module);
    return false;
  }
  return true;
}

// Returns to the state before a driver was selected. Besides the slots it frees the companions
// that may be held loaded, and it can be called when nothing is loaded.
void UnloadAllLibraries() {
  DriverState& st = driverState();
  for (int slot = 0; slot < kSlotCount; ++slot) {
    ArchiverDriver* r = st.activeDrivers[slot];
    if (!r || !r->module) continue;
    if (r->hasCursorMode) {
      // Looked up in the module itself, since the shared table describes one driver only and may
      // belong to another slot.
      if (auto setCursor = PrefixProc<SetModeFn>(r->module, r->apiPrefix, "SetCursorMode"))
        setCursor(r->savedCursorMode);
    }
    ReleaseModule(r->module);
  }
  LibraryState& lib = S().library;
  ReleaseModule(lib.zip32j.module);
  ReleaseModule(lib.ovzip32.module);
  ReleaseModule(lib.bz2lib.module);
  // The pointers now lead into unmapped code, so the table and the current driver are cleared
  // together with the modules.
  S().bound = BoundFunctions{};
  st.currentDriver = nullptr;
  st.currentWriter = nullptr;
}

// Converts for the narrow API, in UTF-8 or the system's code page depending on the driver. Null
// text succeeds with an empty result; false means a failed conversion or no memory. Characters the
// code page lacks are replaced without notice.
bool ToLibraryText(const ArchiverDriver& driver, const wchar_t* text, std::string* out) {
  out->clear();
  if (!text) return true;
  const UINT codePage = driver.useUtf8 ? CP_UTF8 : S().conditions.conversionCodePage;
  // With -1 as length the count includes the terminating null: "abc" needs 4 bytes. The last two
  // arguments must be null for CP_UTF8.
  int needed = WideCharToMultiByte(codePage, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return false;
  try {
    out->assign(static_cast<size_t>(needed), '\0');
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (WideCharToMultiByte(codePage, 0, text, -1, out->data(), needed, nullptr, nullptr) <= 0) return false;
  // Drops the terminating null that was converted along, so size() is 3 for "abc".
  out->resize(static_cast<size_t>(needed - 1));
  return true;
}

bool LibraryCheckArchive(const wchar_t* path, int mode) {
  const ArchiverDriver* d = driverState().currentDriver;
  const BoundFunctions& b = S().bound;
  if (!d) return false;
  // The wide function avoids the conversion and its losses, so it is preferred where the driver
  // has it.
  if (d->useWideApi && b.checkArchiveW) return b.checkArchiveW(path, mode) != FALSE;
  if (!b.checkArchive) return false;
  std::string narrow;
  if (!ToLibraryText(*d, path, &narrow)) return false;
  return b.checkArchive(narrow.c_str(), mode) != FALSE;
}

int LibraryGetArchiveType(const wchar_t* path) {
  const ArchiverDriver* d = driverState().currentDriver;
  const BoundFunctions& b = S().bound;
  // 0 stands for no driver or no such function; a path that cannot be converted gives the error
  // code below instead.
  if (!d || !b.getArchiveType) return 0;
  std::string narrow;
  if (!ToLibraryText(*d, path, &narrow)) return 0x801D;
  return b.getArchiveType(narrow.c_str());
}

// True only if the library opens the archive and finds at least one member, which is a stronger
// test than opening alone.
bool LibraryFindsAMember(const wchar_t* path) {
  const ArchiverDriver* d = driverState().currentDriver;
  const BoundFunctions& b = S().bound;
  if (!d) return false;
  // Room for the wide member record.
  alignas(8) unsigned char info[2048] = {};
  // Keeps -1 when neither function set is bound, so the answer is then false.
  int found = -1;
  // Testing openArchiveW is enough, as the wide functions are bound as a complete set.
  if (d->useWideApi && b.openArchiveW) {
    ArchiveHandle h = b.openArchiveW(nullptr, path, 0);
    if (!h) return false;
    found = b.findFirstW(h, L"*.*", info);
    // Closed before the result is judged, so the handle is returned whether or not a member was
    // found.
    b.closeArchive(h);
  } else if (b.openArchive && b.findFirst && b.closeArchive) {
    std::string narrow;
    if (!ToLibraryText(*d, path, &narrow)) return false;
    ArchiveHandle h = b.openArchive(nullptr, narrow.c_str(), 0);
    if (!h) return false;
    found = b.findFirst(h, "*.*", info);
    b.closeArchive(h);
  }
  return found == 0;
}

int LibraryIshFileList(const wchar_t* path) {
  const ArchiverDriver* d = driverState().currentDriver;
  const BoundFunctions& b = S().bound;
  if (!d || !b.ishFileList) return -1;
  std::string narrow;
  if (!ToLibraryText(*d, path, &narrow)) return 0x801D;
  std::vector<char> output;
  try {
    // The list is written to this buffer and thrown away; the caller gets the return code alone.
    // The size is passed along so that the library knows the limit.
    output.assign(32768, '\0');
  } catch (const std::bad_alloc&) {
    return 0x801D;
  }
  return b.ishFileList(narrow.c_str(), output.data(), static_cast<DWORD>(output.size()));
}

SystemLibraries& systemLibraries() { return S().system; }

bool BindSystemLibraries() {
  SystemLibraries& s = S().system;
  // On the NT line the wide shell functions are bound, elsewhere the narrow ones, under the same
  // member names. Whoever calls them must choose the structure and text type by the same
  // condition.
  const bool nt = S().conditions.ntLine;
  s.shell32 = LoadLibraryW(L"SHELL32.DLL");
  s.ole32 = LoadLibraryW(L"OLE32.DLL");
  s.shBrowseForFolder = GetProcAddress(s.shell32, nt ? "SHBrowseForFolderW" : "SHBrowseForFolderA");
  s.shGetPathFromIDList = GetProcAddress(s.shell32, nt ? "SHGetPathFromIDListW" : "SHGetPathFromIDListA");
  s.shGetSpecialFolderPath = GetProcAddress(s.shell32, nt ? "SHGetSpecialFolderPathW" : "SHGetSpecialFolderPathA");
  s.shellExecuteEx = GetProcAddress(s.shell32, nt ? "ShellExecuteExW" : "ShellExecuteExA");
  s.coTaskMemFree = GetProcAddress(s.ole32, "CoTaskMemFree");
  s.coInitialize = GetProcAddress(s.ole32, "CoInitialize");
  s.coUninitialize = GetProcAddress(s.ole32, "CoUninitialize");
  s.oleInitialize = GetProcAddress(s.ole32, "OleInitialize");
  s.oleUninitialize = GetProcAddress(s.ole32, "OleUninitialize");
  s.doDragDrop = GetProcAddress(s.ole32, "DoDragDrop");
  s.oleDuplicateData = GetProcAddress(s.ole32, "OleDuplicateData");
  s.releaseStgMedium = GetProcAddress(s.ole32, "ReleaseStgMedium");
  // GetModuleHandleW adds no reference, so these modules are not freed in ReleaseSystemLibraries,
  // unlike the three loaded with LoadLibraryW.
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  s.getDiskFreeSpaceExA = GetProcAddress(kernel, "GetDiskFreeSpaceExA");
  HMODULE advapi = GetModuleHandleW(L"advapi32.dll");
  s.getFileSecurityW = GetProcAddress(advapi, "GetFileSecurityW");
  s.setFileSecurityW = GetProcAddress(advapi, "SetFileSecurityW");
  s.trackMouseEvent = GetProcAddress(GetModuleHandleW(L"user32.dll"), "TrackMouseEvent");

  s.comctl32 = LoadLibraryW(L"COMCTL32.DLL");
  s.initCommonControls = GetProcAddress(s.comctl32, "InitCommonControls");
  s.imageListLoadImageA = GetProcAddress(s.comctl32, "ImageList_LoadImageA");
  s.imageListDestroy = GetProcAddress(s.comctl32, "ImageList_Destroy");
  s.imageListCreate = GetProcAddress(s.comctl32, "ImageList_Create");
  s.imageListAddMasked = GetProcAddress(s.comctl32, "ImageList_AddMasked");
  s.createStatusWindowW = GetProcAddress(s.comctl32, "CreateStatusWindowW");
  s.commonControls = false;
  // The exports alone are not enough: the file version must be 4 or higher as well. commonControls
  // stays false if the version cannot be read.
  if (s.initCommonControls && s.imageListLoadImageA && s.imageListDestroy && s.imageListCreate &&
      s.imageListAddMasked && s.createStatusWindowW) {
    std::wstring path = ModulePath(s.comctl32);
    DWORD handle = 0;
    DWORD size = path.empty() ? 0 : GetFileVersionInfoSizeW(path.c_str(), &handle);
    std::vector<BYTE> data(size);
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedSize = 0;
    // The size is tested first because an empty vector has no data to pass on. HIWORD of
    // dwFileVersionMS is the major number of the file version.
    if (size && GetFileVersionInfoW(path.c_str(), 0, size, data.data()) &&
        VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedSize) && fixed &&
        HIWORD(fixed->dwFileVersionMS) >= 4)
      s.commonControls = true;
  }

  bool complete = s.shBrowseForFolder && s.shGetPathFromIDList && s.shGetSpecialFolderPath && s.shellExecuteEx &&
                  s.coTaskMemFree && s.coInitialize && s.coUninitialize && s.oleInitialize && s.oleUninitialize &&
                  s.doDragDrop && s.oleDuplicateData && s.releaseStgMedium;
  // A missing shell or OLE function is fatal except under Win32s. There the program goes on, but
  // OLE is not started.
  if (!complete) return S().conditions.win32s;
  using InitFn = HRESULT(WINAPI*)(LPVOID);
  auto coInitialize = reinterpret_cast<InitFn>(reinterpret_cast<void (*)()>(s.coInitialize));
  auto oleInitialize = reinterpret_cast<InitFn>(reinterpret_cast<void (*)()>(s.oleInitialize));
  coInitialize(nullptr);
  // SUCCEEDED also accepts S_FALSE, meaning it was already initialized; that call needs its
  // matching OleUninitialize too.
  s.oleStarted = SUCCEEDED(oleInitialize(nullptr));
  return true;
}

void ReleaseSystemLibraries() {
  SystemLibraries& s = S().system;
  using VoidFn = void(WINAPI*)();
  // Undoes the start in reverse order, OLE before COM, and must come before the libraries are
  // freed, since both functions live in ole32.dll.
  if (s.oleStarted && s.oleUninitialize) reinterpret_cast<VoidFn>(reinterpret_cast<void (*)()>(s.oleUninitialize))();
  if (s.coUninitialize) reinterpret_cast<VoidFn>(reinterpret_cast<void (*)()>(s.coUninitialize))();
  if (s.comctl32) FreeLibrary(s.comctl32);
  if (s.ole32) FreeLibrary(s.ole32);
  if (s.shell32) FreeLibrary(s.shell32);
  // Leaves no pointers into the freed libraries and resets oleStarted, so the shutdown calls are
  // not repeated by a second call.
  s = SystemLibraries{};
}

}  // namespace orvel
