// The File menu's recent-archive items.
#pragma once
#include <windows.h>

#include "frontend/window/recent_menu.h"

namespace orvel {

// Deletes every item after the first seven and, unless "NoArcHistory" is on,
// appends a separator and one item (111 to 120) per entry.
void RebuildFileMenu(HMENU fileMenu, const RecentList& list, bool noHistory);

// CompareString with case ignored, for AddRecentArchive.
bool SameArchiveName(const std::wstring& a, const std::wstring& b);

}  // namespace orvel
