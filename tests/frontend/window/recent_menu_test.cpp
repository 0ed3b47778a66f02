#include "frontend/window/recent_menu.h"

#include <gtest/gtest.h>

#include <cwctype>

namespace orvel {
namespace {

bool SameIgnoringCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

std::wstring Name(int i) { return L"C:\\Arc\\" + std::to_wstring(i) + L".LZH"; }

TEST(RecentMenu, NewestOnTopOldestPushedOutNoDuplicates) {
  RecentList list{};
  for (int i = 1; i <= 11; ++i) AddRecentArchive(list, Name(i), SameIgnoringCase);
  EXPECT_EQ(list[0], Name(11));
  EXPECT_EQ(list[9], Name(2));  // the first one was pushed out
  EXPECT_EQ(RecentItemCount(list), 10);

  AddRecentArchive(list, L"c:\\arc\\5.lzh", SameIgnoringCase);
  EXPECT_EQ(list[0], L"c:\\arc\\5.lzh");
  EXPECT_EQ(list[1], Name(11));
  EXPECT_EQ(list[9], Name(2));
  int fives = 0;
  for (const auto& e : list) fives += SameIgnoringCase(e, Name(5));
  EXPECT_EQ(fives, 1);

  // A gap ends the search: the entry behind it is not found and the gap is used.
  RecentList gap{};
  gap[0] = Name(1);
  gap[2] = Name(3);
  AddRecentArchive(gap, Name(3), SameIgnoringCase);
  EXPECT_EQ(gap[0], Name(3));
  EXPECT_EQ(gap[1], Name(1));
  EXPECT_EQ(RecentItemCount(gap), 3);
}

TEST(RecentMenu, ItemTexts) {
  EXPECT_EQ(RecentItemText(0, L"C:\\Work\\A.LZH"), L"&1 c:\\work\\a.lzh");
  EXPECT_EQ(RecentItemText(8, L"x"), L"&9 x");
  EXPECT_EQ(RecentItemText(9, L"\u00C4.LZH"), L"1&0 \u00C4.lzh");  // only ASCII letters change
}

}  // namespace
}  // namespace orvel
