/*
 * Moves the recent lists between one static record and numbered string values of the settings
 * store. Each list has a fixed ten slots, and an unused slot is an empty string. The program
 * history is loaded and saved by its own pair of functions.
 */
#include "frontend/shell/recent_lists.h"

#include <cwchar>
#include <new>

#include "frontend/shell/settings.h"

namespace orvel {
namespace {

// Value names "<first>" .. "<first + 9>".
void LoadNumbered(RecentList& list, int first) {
  for (int i = 0; i < kRecentEntries; ++i) {
    wchar_t name[16];
    // A first of 11 gives the names "11" to "20", so the ranges of the lists do not overlap.
    swprintf(name, 16, L"%d", first + i);
    list[i] = ReadSettingString(kSectionRecentFiles, name, L"", kRecentEntryChars);
  }
}

void SaveNumbered(const RecentList& list, int first) {
  for (int i = 0; i < kRecentEntries; ++i) {
    wchar_t name[16];
    swprintf(name, 16, L"%d", first + i);
    // With an empty default, an empty slot that has no stored value writes nothing.
    WriteSettingString(kSectionRecentFiles, name, list[i].c_str(), L"");
  }
}

}  // namespace

RecentLists& recentLists() {
  static RecentLists lists;
  return lists;
}

bool LoadRecentLists() {
  RecentLists& r = recentLists();
  try {
    LoadNumbered(r.archives, 1);
    LoadNumbered(r.addHistory1, 11);
    LoadNumbered(r.addHistory2, 21);
  } catch (const std::bad_alloc&) {
    // Drops lists that were already read, so the caller never sees a partly loaded set; programs
    // is left alone.
    r.archives = {};
    r.addHistory1 = {};
    r.addHistory2 = {};
    return false;
  }
  return true;
}

void SaveRecentLists() {
  const RecentLists& r = recentLists();
  SaveNumbered(r.addHistory2, 21);
  SaveNumbered(r.addHistory1, 11);
  SaveNumbered(r.archives, 1);
}

void LoadProgramHistory() {
  RecentLists& r = recentLists();
  for (int i = 0; i < kRecentEntries; ++i) {
    wchar_t name[16];
    swprintf(name, 16, L"Prog%d", i);
    r.programs[i] = ReadSettingString(kSectionRecentFiles, name, L"", kRecentEntryChars);
  }
}

void SaveProgramHistory() {
  const RecentLists& r = recentLists();
  for (int i = 0; i < kRecentEntries; ++i) {
    wchar_t name[16];
    swprintf(name, 16, L"Prog%d", i);
    WriteSettingString(kSectionRecentFiles, name, r.programs[i].c_str(), L"");
  }
}

}  // namespace orvel
