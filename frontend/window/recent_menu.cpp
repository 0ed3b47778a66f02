/*
 * Keeps the recent archives as a list packed from the front, newest first, whose first empty
 * string ends it, and makes the menu text of an entry.
 */
#include "frontend/window/recent_menu.h"

namespace orvel {

int RecentItemCount(const RecentList& list) {
  int n = 0;
  while (n < kRecentEntries && !list[n].empty()) ++n;
  return n;
}

void AddRecentArchive(RecentList& list, const std::wstring& path, SameName same) {
  int used = RecentItemCount(list);
  int freed = used < kRecentEntries ? used : kRecentEntries - 1;
  for (int i = 0; i < used; ++i) {
    if (same(list[i], path)) {
      freed = i;
      break;
    }
  }
  // Goes from the freed place back to the top so no entry is overwritten before it has moved: a,
  // b, c with c added again becomes c, a, b.
  for (int i = freed; i > 0; --i) list[i] = list[i - 1];
  list[0] = path;
}

std::wstring RecentItemText(int position, const std::wstring& path) {
  std::wstring text = position == 9 ? L"1" : L"";
  text += L'&';
  text += static_cast<wchar_t>(L'0' + (position + 1) % 10);
  text += L' ';
  for (wchar_t c : path) text += (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
  return text;
}

}  // namespace orvel
