/*
 * Finds the archiver library that accepts a file and makes it current. The extension gives a
 * guess, the guess picks a row of kCheckOrder, and the checks of that row run one by one until a
 * library says yes. A check asks its library through SelectDriver, which swaps the loaded library
 * and writes the result to the shared driverState(), so merely asking can change the current
 * driver. The last functions pick the record used for writing and the slot for a new archive.
 */
#include "frontend/drivers/driver_choice.h"

#include <windows.h>

#include <cwchar>

#include "frontend/drivers/driver_table.h"
#include "frontend/drivers/library_binding.h"
#include "frontend/shell/settings.h"

namespace orvel {
namespace {

// The TAR check as the first check of TAR's own row (not skipped by "Ignore Tar32.dll").
constexpr int kOwnTarCheck = 11;

// The guessed slot comes first in its row, the rest follow in ascending order, and ISH goes last
// except in its own row. Each row names each slot once; the TAR row has 11 in place of 4.
constexpr int kCheckOrder[kSlotCount][kSlotCount] = {
    /* LZH */ {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 6},
    /* ZIP */ {1, 0, 2, 3, 4, 5, 7, 8, 9, 10, 6},
    /* 7z  */ {2, 0, 1, 3, 4, 5, 7, 8, 9, 10, 6},
    /* CAB */ {3, 0, 1, 2, 4, 5, 7, 8, 9, 10, 6},
    /* TAR */ {kOwnTarCheck, 0, 1, 2, 3, 5, 7, 8, 9, 10, 6},
    /* BGA */ {5, 0, 1, 2, 3, 4, 7, 8, 9, 10, 6},
    /* ISH */ {6, 0, 1, 2, 3, 4, 5, 7, 8, 9, 10},
    /* ARJ */ {7, 0, 1, 2, 3, 4, 5, 8, 9, 10, 6},
    /* GCA */ {8, 0, 1, 2, 3, 4, 5, 7, 9, 10, 6},
    /* RAR */ {9, 0, 1, 2, 3, 4, 5, 7, 8, 10, 6},
    /* B2E */ {10, 0, 1, 2, 3, 4, 5, 7, 8, 9, 6},
};

// Only aLength characters of a count, so GuessArchiveType can compare an extension in the middle
// of a name. A failed comparison returns 0 and counts as different.
bool SameTextIgnoringCase(const wchar_t* a, int aLength, const wchar_t* b) {
  return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a, aLength, b, -1) == CSTR_EQUAL;
}

bool SlotAvailable(int slot) {
  const DriverState& st = driverState();
  return st.activeDrivers[slot] && (st.availableFormats & st.activeDrivers[slot]->formatBit) != 0;
}

// The library must be selected before it is asked, and it stays current after a refusal;
// ChooseDriver deals with that at the end.
bool GenericCheck(int slot, const wchar_t* path) {
  if (!SlotAvailable(slot) || !SelectDriver(slot)) return false;
  int mode = slot == kSlotLzh && settings().recovery ? 4 : 0;
  return LibraryCheckArchive(path, mode);
}

bool TarCheck(const wchar_t* path) {
  DriverState& st = driverState();
  if (!(st.availableFormats & kFormatTar) || !SelectDriver(kSlotTar)) return false;
  bool accepted = libraryState().tarTrustsCheckArchive ? LibraryCheckArchive(path, 0) : LibraryFindsAMember(path);
  if (accepted) st.tarArchiveType = LibraryGetArchiveType(path);
  return accepted;
}

bool RunCheck(int check, const wchar_t* path) {
  switch (check) {
    case kSlotZip:
      if (!GenericCheck(kSlotZip, path)) return false;
      // With use7ZipForZip, ZIP and 7z files go to the same 7-zip32.dll, so acceptance alone does
      // not tell them apart; type 1 is required for ZIP here and type 2 for 7z below.
      return !settings().use7ZipForZip || LibraryGetArchiveType(path) == 1;
    case kSlot7z:
      return GenericCheck(kSlot7z, path) && LibraryGetArchiveType(path) == 2;
    case kSlotTar:
      if (settings().ignoreTar32) return false;
      return TarCheck(path);
    case kOwnTarCheck:
      return TarCheck(path);
    case kSlotIsh:
      return (driverState().availableFormats & kFormatIsh) && SelectDriver(kSlotIsh) &&
             LibraryIshFileList(path) == 0;
    default:
      return GenericCheck(check, path);
  }
}

}  // namespace

int GuessArchiveType(const wchar_t* path) {
  if (!path) return kGuessNoMatch;
  const wchar_t* name = path;
  for (const wchar_t* p = path; *p; ++p)
    if (*p == L'\\' || *p == L'/' || *p == L':') name = p + 1;
  int length = static_cast<int>(wcslen(name));
  const DriverState& st = driverState();
  // Tries the last extension first, then the one before it. For "a.lzh.001", length 9 gives "001";
  // with no match length becomes 5 and "lzh" matches slot 0.
  while (length > 0) {
    int dot = length - 1;
    while (dot >= 0 && name[dot] != L'.') --dot;
    if (dot < 0) return kGuessNoMatch;
    const wchar_t* ext = name + dot + 1;
    int extLength = length - dot - 1;
    for (int slot = 0; slot < kSlotCount; ++slot) {
      const ArchiverDriver* d = st.activeDrivers[slot];
      if (!d || !d->extensions) continue;
      for (const wchar_t* e = d->extensions; *e; e += wcslen(e) + 1)
        if (SameTextIgnoringCase(ext, extLength, e)) return slot;
    }
    if (SameTextIgnoringCase(ext, extLength, L"BMP")) return kGuessPicture;
    if (settings().useJpeg &&
        (SameTextIgnoringCase(ext, extLength, L"JPG") || SameTextIgnoringCase(ext, extLength, L"JPEG")))
      return kGuessPicture;
    length = dot;
  }
  return kGuessNoMatch;
}

bool ChooseDriver(const wchar_t* path) {
  DriverState& st = driverState();
  st.tarArchiveType = -1;
  // Saved before the checks, since each SelectDriver that succeeds can overwrite currentSlot.
  const int remembered = st.currentSlot;
  const int guess = GuessArchiveType(path);
  // No match (100) and picture (200) are not rows, so both use the LZH order.
  const int row = guess < kSlotCount ? guess : 0;
  for (int check : kCheckOrder[row])
    if (RunCheck(check, path)) return true;
  if (remembered >= 0 && remembered < kSlotCount) {
    if (SelectDriver(remembered)) st.currentSlot = remembered;
  } else {
    UnloadAllLibraries();
    st.currentSlot = -1;
  }
  return false;
}

bool SelectDriver(int slot) {
  DriverState& st = driverState();
  if (slot < 0 || slot >= kSlotCount || !st.activeDrivers[slot]) return false;
  if (st.currentDriver && st.currentDriver == st.activeDrivers[slot]) return true;
  UnloadAllLibraries();
  if (!LoadSlotLibrary(slot)) return false;
  ArchiverDriver* d = st.activeDrivers[slot];
  st.currentDriver = d;
  st.currentWriter = d->writerTwin;
  st.currentSlot = slot;
  if (d->hasBackgroundMode && boundFunctions().setBackGroundMode)
    boundFunctions().setBackGroundMode(settings().backGroundMode);
  swprintf(st.optionValueName, sizeof st.optionValueName / sizeof(wchar_t), L"%lsOption", d->driverName);
  if (driverRoutines().resetFolderFilter) driverRoutines().resetFolderFilter();
  return true;
}

ArchiverDriver* WriterFor(wchar_t operation) {
  DriverState& st = driverState();
  ArchiverDriver* d = st.currentDriver;
  // The test for zero matters: wcschr also finds the terminator and would report a match for
  // operation 0.
  if (st.currentSlot == kSlotZip && d && !d->sevenZipBased && operation && wcschr(L"djnsuy", operation))
    return d->writerTwin;
  return d;
}

int CreatableType(const wchar_t* name) {
  int slot = GuessArchiveType(name);
  const DriverState& st = driverState();
  if (slot < kSlotCount && st.writerDrivers[slot] && st.writerDrivers[slot]->canCreate) return slot;
  return -1;
}

int DefaultCreateSlot(int requestedSlot) {
  const DriverState& st = driverState();
  auto creatable = [&](int s) { return st.writerDrivers[s] && st.writerDrivers[s]->canCreate; };
  if (requestedSlot >= 0 && requestedSlot < kSlotCount && creatable(requestedSlot)) return requestedSlot;
  for (int s = 0; s < kSlotCount; ++s)
    if (creatable(s)) return s;
  return -1;
}

}  // namespace orvel
