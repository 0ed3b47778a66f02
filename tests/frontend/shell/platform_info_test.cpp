/*
 * Feeds version triples and a Wine flag to ClassifyPlatform and turns each result into a string of
 * twelve ones and zeros, so one comparison covers those flags together. A mismatch prints both
 * strings in full. win32s is checked apart and must be true exactly for platform 0.
 */
#include "frontend/shell/platform_info.h"

#include <gtest/gtest.h>

namespace {

TEST(Platform, ClassifiesEveryLine) {
  struct Case {
    orvel::SystemVersion v;
    bool wine;
    const char* expected;  // 9x, 98+, Me, NT, 3.51+, NT4+, 2000+, XP+, Vista+, new shell, Wine, code page 3
  } cases[] = {
      {{0, 3, 11}, true, "000000000000"},
      {{1, 4, 0}, false, "100000000100"},
      {{1, 4, 10}, false, "110000000100"},
      {{1, 4, 90}, false, "111000000100"},
      {{2, 3, 51}, false, "000110000000"},
      {{2, 4, 0}, false, "000111000100"},
      {{2, 5, 0}, false, "000111100101"},
      {{2, 5, 1}, true, "000111110111"},
      {{2, 6, 1}, true, "000111111111"},
  };
  for (const Case& c : cases) {
    orvel::PlatformInfo p = orvel::ClassifyPlatform(c.v, c.wine);
    // The order must follow the expected strings, leftmost first.
    bool bits[] = {p.windows9x,         p.windows98OrLater, p.windowsMe,    p.ntLine,
                   p.nt351OrLater,      p.nt4OrLater,       p.windows2000OrLater, p.windowsXpOrLater,
                   p.vistaOrLater,      p.newShell,         p.wine,         p.conversionCodePage == 3};
    std::string got;
    for (bool b : bits) got += b ? '1' : '0';
    EXPECT_EQ(got, c.expected) << c.v.platformId << " " << c.v.major << "." << c.v.minor;
    EXPECT_EQ(p.win32s, c.v.platformId == 0);
  }
}

}  // namespace
