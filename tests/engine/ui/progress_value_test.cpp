#include "engine/ui/progress_value.h"

#include <gtest/gtest.h>

namespace ov {
namespace {

TEST(ProgressValue, CommandGroups) {
  for (char16_t c : u"EXPTI") if (c) EXPECT_EQ(progress_group(c), 1) << char(c);
  for (char16_t c : u"AUMJ") if (c) EXPECT_EQ(progress_group(c), 2) << char(c);
  EXPECT_EQ(progress_group(u'F'), 3);
  for (char16_t c : u"DSNCY") if (c) EXPECT_EQ(progress_group(c), 4) << char(c);
  // Listing and the engine's own lower-case commands show nothing.
  for (char16_t c : u"LVWZex") if (c) EXPECT_EQ(progress_group(c), 0) << char(c);
}

TEST(ProgressValue, TenthsOfAPercent) {
  struct Case {
    uint64_t total, done;
    int value;
  } cases[] = {
      {0, 0, 0},          {0, 123, 0},         {1000, 453, 453},  {3, 1, 333},
      {400, 200, 500},    {100, 100, 1000},    {100, 250, 1000},  // never above full
      {UINT64_MAX, UINT64_MAX / 2, 499},  // no overflow in done × 1000
      {UINT64_MAX, UINT64_MAX - 1, 999},
  };
  for (const Case& c : cases) EXPECT_EQ(progress_value(c.total, c.done), c.value) << c.total << " " << c.done;
}

TEST(ProgressValue, WholeCommandTotalOnlyWhereAsked) {
  EXPECT_TRUE(whole_command_bar(1, u'E', true));
  EXPECT_TRUE(whole_command_bar(1, u'T', true));
  EXPECT_FALSE(whole_command_bar(1, u'E', false));
  EXPECT_TRUE(whole_command_bar(2, u'A', true));
  EXPECT_TRUE(whole_command_bar(2, u'M', true));
  EXPECT_FALSE(whole_command_bar(2, u'J', true));
  EXPECT_FALSE(whole_command_bar(4, u'D', true));
  // Two members of 100 and 300 bytes: the first done, 100 bytes of the second.
  EXPECT_EQ(progress_value(100 + 300, 100 + 100), 500);
}

TEST(ProgressValue, BarMovesAtMostEvery50msAndOnlyUpwards) {
  ProgressBar bar;
  bar.lastBarTime = 1000;
  // 400 more than 50 ms after the last move, then 420 only 10 ms later.
  BarStep s = progress_bar_step(bar, 400, true, 1060);
  EXPECT_TRUE(s.draw);
  EXPECT_EQ(s.value, 400);
  s = progress_bar_step(bar, 420, true, 1070);
  EXPECT_FALSE(s.draw);
  EXPECT_EQ(bar.value, 420);
  EXPECT_EQ(bar.lastSent, 400);
  // Full is drawn at once, without renewing the time.
  s = progress_bar_step(bar, 1000, true, 1080);
  EXPECT_TRUE(s.draw);
  EXPECT_EQ(bar.lastBarTime, 1060u);
  // Exactly 50 ms is not more than 50 ms.
  ProgressBar fresh;
  fresh.lastBarTime = 1000;
  EXPECT_FALSE(progress_bar_step(fresh, 10, true, 1050).draw);
  EXPECT_TRUE(progress_bar_step(fresh, 10, true, 1051).draw);
  // A lower value later is not drawn but becomes the last sent.
  s = progress_bar_step(bar, 300, true, 1200);
  EXPECT_FALSE(s.draw);
  EXPECT_EQ(bar.lastSent, 300);
  s = progress_bar_step(bar, 350, true, 1300);
  EXPECT_TRUE(s.draw);
}

TEST(ProgressValue, ZeroClearsLastSentSoALowerValueIsDrawn) {
  ProgressBar bar;
  ASSERT_TRUE(progress_bar_step(bar, 1000, true, 100).draw);  // the previous member ended
  // A report with total 0 does not move the bar...
  BarStep s = progress_bar_step(bar, progress_value(0, 0), true, 500);
  EXPECT_FALSE(s.draw);
  EXPECT_EQ(bar.lastSent, 0);
  // ...so the next member's first value is drawn though it is lower.
  EXPECT_TRUE(progress_bar_step(bar, 120, true, 600).draw);
  // update 0 only stores the value (and a 0 still clears the last sent).
  s = progress_bar_step(bar, 0, false, 700);
  EXPECT_FALSE(s.draw);
  EXPECT_EQ(bar.lastSent, 0);
  s = progress_bar_step(bar, 900, false, 800);
  EXPECT_FALSE(s.draw);
  EXPECT_EQ(bar.value, 900);
  EXPECT_EQ(bar.lastBarTime, 600u);
}

TEST(ProgressValue, ClockWrapAround) {
  ProgressBar bar;
  bar.lastBarTime = 0xFFFFFFF0u;
  EXPECT_FALSE(progress_bar_step(bar, 10, true, 0x00000010u).draw);  // 32 ms
  EXPECT_TRUE(progress_bar_step(bar, 20, true, 0x00000030u).draw);   // 64 ms
}

TEST(ProgressValue, Texts) {
  EXPECT_EQ(grouped_number(0, u','), u"0");
  EXPECT_EQ(grouped_number(999, u','), u"999");
  EXPECT_EQ(grouped_number(1000, u','), u"1,000");
  EXPECT_EQ(grouped_number(1234567, u'.'), u"1.234.567");
  EXPECT_EQ(grouped_number(18446744073709551615ull, u','), u"18,446,744,073,709,551,615");
  EXPECT_EQ(counter_text(3, 12, true, u','), u"[3/12]");
  EXPECT_EQ(counter_text(1200, 0, false, u','), u"[1,200/-]");
  EXPECT_EQ(bar_percent_text(453, u'.'), u"45.3%");
  EXPECT_EQ(bar_percent_text(1000, u','), u"100,0%");
  EXPECT_EQ(bar_percent_text(7, 0), u"0.7%");
}

TEST(ProgressValue, CounterForm) {
  EXPECT_TRUE(counter_shows_total(1, u'E', true));
  EXPECT_FALSE(counter_shows_total(1, u'E', false));
  EXPECT_TRUE(counter_shows_total(2, u'A', false));
  EXPECT_FALSE(counter_shows_total(2, u'J', true));  // J: "[n/-]"
  EXPECT_FALSE(counter_shows_total(4, u'D', true));
}

}  // namespace
}  // namespace ov
