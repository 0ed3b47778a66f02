// The recent lists of the "RecentFiles" section: the recent archives ("1" to
// "10"), two histories of the adding dialogs ("11" to "20", "21" to "30"),
// and the history of programs chosen for viewing ("Prog0", the newest, to "Prog9").
#pragma once
#include <array>
#include <string>

namespace orvel {

inline constexpr int kRecentEntries = 10;
inline constexpr size_t kRecentEntryChars = 513;  // 512 characters and the terminator

using RecentList = std::array<std::wstring, kRecentEntries>;

struct RecentLists {
  RecentList archives;      // "1" to "10"
  RecentList addHistory1;   // "11" to "20"
  RecentList addHistory2;   // "21" to "30"
  RecentList programs;      // "Prog0" to "Prog9"
};

RecentLists& recentLists();

// The three recent lists; false (lists left empty) when memory runs out.
bool LoadRecentLists();
// Written "21" to "30", then "11" to "20", then "1" to "10".
void SaveRecentLists();

void LoadProgramHistory();
void SaveProgramHistory();

}  // namespace orvel
