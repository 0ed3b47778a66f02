// The recent-archive list as the File menu shows it: adding a path to the top
// and the item texts after the File menu's first seven items.
#pragma once
#include <string>

#include "frontend/shell/recent_lists.h"

namespace orvel {

inline constexpr int kFileMenuFixedItems = 7;
inline constexpr unsigned kRecentFirstCommand = 111;

// Names compare as the system does (case ignored); given by the caller.
using SameName = bool (*)(const std::wstring& a, const std::wstring& b);

// Puts path at the top: the entry it already has (searched up to the first
// empty one), else the first empty entry, else the last, is freed by moving
// every earlier entry down one place.
void AddRecentArchive(RecentList& list, const std::wstring& path, SameName same);

// "&1 c:\work\a.lzh" ... "1&0 ...": the position's digit as the mnemonic,
// the path with its ASCII letters in lower case.
std::wstring RecentItemText(int position, const std::wstring& path);

// Entries the menu shows: those before the first empty one.
int RecentItemCount(const RecentList& list);

}  // namespace orvel
