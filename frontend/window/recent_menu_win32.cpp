/*
 * Rebuilds the File menu's tail from the recent list and supplies the name comparison that finds
 * duplicates.
 */
#include "frontend/window/recent_menu_win32.h"

namespace orvel {

// Deletes at the same position each time, since the later items move up into it.
void RebuildFileMenu(HMENU fileMenu, const RecentList& list, bool noHistory) {
  while (GetMenuItemCount(fileMenu) > kFileMenuFixedItems) DeleteMenu(fileMenu, kFileMenuFixedItems, MF_BYPOSITION);
  int count = RecentItemCount(list);
  if (noHistory || count == 0) return;
  AppendMenuW(fileMenu, MF_SEPARATOR, 0, nullptr);
  for (int i = 0; i < count; ++i)
    AppendMenuW(fileMenu, MF_STRING, kRecentFirstCommand + i, RecentItemText(i, list[i]).c_str());
}

// CompareStringW returns 0 on failure, which is not CSTR_EQUAL, so a failed comparison counts as
// different names.
bool SameArchiveName(const std::wstring& a, const std::wstring& b) {
  return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.c_str(), static_cast<int>(a.size()), b.c_str(),
                        static_cast<int>(b.size())) == CSTR_EQUAL;
}

}  // namespace orvel
