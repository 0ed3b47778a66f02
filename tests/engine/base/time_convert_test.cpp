/*
 * Checks conversions between FILETIME ticks, packed DOS date-times and Unix seconds, with FILETIME
 * in the middle. DOS values hold local time and pass through TimeZoneHooks; Unix seconds are UTC
 * and need no zone. TimeOptions sets how far the range reaches. Values beyond a limit are moved to
 * that limit, and an optional flag reports it, so the tests put the flag back to false before
 * relying on it again.
 */
#include "engine/base/time_convert.h"

#include <gtest/gtest.h>

namespace ov {
namespace {

uint64_t ft_of(int y, int mo, int d, int h, int mi, int s) { return civil_to_filetime(CivilTime{y, mo, d, h, mi, s}); }

// Packs the year since 1980, month and day into one word, and hour, minute and half the seconds
// into the other. An odd second is lost: 59 becomes 29, which reads back as 58.
uint32_t dos_of(int y, int mo, int d, int h, int mi, int s) {
  return make_dos_datetime(static_cast<uint16_t>(((y - 1980) << 9) | (mo << 5) | d),
                           static_cast<uint16_t>((h << 11) | (mi << 5) | (s / 2)));
}

// Default hooks shift nothing, so the local time equals the FILETIME given.
const TimeZoneHooks kUtc{};
const TimeOptions kNew{};

TEST(TimeConvert, CivilCalendar) {
  EXPECT_EQ(ft_of(1970, 1, 1, 0, 0, 0), kUnixEpochFileTime);
  EXPECT_EQ(ft_of(1601, 1, 1, 0, 0, 0), 0u);
  // 9999999 ticks of 100 ns are one short of a full second, so nothing may carry.
  CivilTime c = filetime_to_civil(ft_of(2000, 2, 29, 23, 59, 59) + 9999999);  // fraction dropped
  EXPECT_EQ(c.year, 2000);
  EXPECT_EQ(c.month, 2);
  EXPECT_EQ(c.day, 29);
  EXPECT_EQ(c.second, 59);
  EXPECT_TRUE(is_leap_year(2000));
  // 2100 divides by 100 but not by 400; 2000 divides by both.
  EXPECT_FALSE(is_leap_year(2100));
  EXPECT_EQ(days_in_month(2100, 2), 28);
  EXPECT_EQ(days_in_month(2096, 2), 29);
}

// The local field is passed as a FILETIME with the UTC hooks, so no zone enters these cases.
struct DosCase {
  const char* what;
  uint64_t local;
  uint32_t dos;
  bool invalid;
};

// An odd second goes up to the next even one, and the carry can run through the whole date:
// 23:59:59 on 28 February 2000 becomes 00:00:00 on the 29th. The last odd second of 2107 has
// nowhere to go and is clamped to :58 with the flag set.
TEST(TimeConvert, FileTimeToDosClampsAndRounds) {
  const DosCase cases[] = {
      {"even second", ft_of(2021, 3, 4, 5, 6, 8), dos_of(2021, 3, 4, 5, 6, 8), false},
      {"odd second rounds up", ft_of(2021, 3, 4, 5, 6, 7), dos_of(2021, 3, 4, 5, 6, 8), false},
      {"fraction dropped before rounding", ft_of(2021, 3, 4, 5, 6, 8) + 9999999, dos_of(2021, 3, 4, 5, 6, 8), false},
      {"carry into leap day", ft_of(2000, 2, 28, 23, 59, 59), dos_of(2000, 2, 29, 0, 0, 0), false},
      {"2100 is no leap year", ft_of(2100, 2, 28, 23, 59, 59), dos_of(2100, 3, 1, 0, 0, 0), false},
      {"carry into new year", ft_of(1999, 12, 31, 23, 59, 59), dos_of(2000, 1, 1, 0, 0, 0), false},
      {"lowest", ft_of(1980, 1, 1, 0, 0, 0), dos_of(1980, 1, 1, 0, 0, 0), false},
      {"before 1980", ft_of(1979, 12, 31, 12, 0, 0), dos_of(1980, 1, 1, 0, 0, 0), true},
      {"year 1601", 0, dos_of(1980, 1, 1, 0, 0, 0), true},
      {"highest", ft_of(2107, 12, 31, 23, 59, 58), dos_of(2107, 12, 31, 23, 59, 58), false},
      {"last odd second is clamped", ft_of(2107, 12, 31, 23, 59, 59), dos_of(2107, 12, 31, 23, 59, 58), true},
      {"after 2107", ft_of(2300, 1, 1, 0, 0, 0), dos_of(2107, 12, 31, 23, 59, 58), true},
  };
  for (const auto& c : cases) {
    // Starts false for each case, so a flag from the case before cannot leak in.
    bool invalid = false;
    EXPECT_EQ(filetime_to_dos(c.local, kNew, kUtc, &invalid), c.dos) << c.what;
    EXPECT_EQ(invalid, c.invalid) << c.what;
  }
  bool invalid = false;
  TimeOptions old;
  old.bNewPlatform = false;
  // With bNewPlatform off the range ends with 2099 instead of 2107.
  EXPECT_EQ(filetime_to_dos(ft_of(2100, 1, 1, 0, 0, 0), old, kUtc, &invalid), dos_of(2099, 12, 31, 23, 59, 58));
  EXPECT_TRUE(invalid);
  EXPECT_EQ(filetime_to_dos(ft_of(2300, 1, 1, 0, 0, 0), kNew, kUtc, nullptr), dos_of(2107, 12, 31, 23, 59, 58));
}

// Bad fields are pulled into range one by one, with no carry: month 14 becomes 12, and the day is
// then cut to the length of the month.
TEST(TimeConvert, DosToFileTimeRepairsFields) {
  // Writes the fields unchecked, with the year counted from 1980 and the seconds already halved.
  auto raw = [](unsigned y, unsigned mo, unsigned d, unsigned h, unsigned mi, unsigned s2) {
    return make_dos_datetime(static_cast<uint16_t>((y << 9) | (mo << 5) | d),
                             static_cast<uint16_t>((h << 11) | (mi << 5) | s2));
  };
  EXPECT_EQ(dos_to_filetime(raw(41, 3, 4, 5, 6, 4), kUtc), ft_of(2021, 3, 4, 5, 6, 8));
  EXPECT_EQ(dos_to_filetime(raw(41, 14, 31, 0, 0, 0), kUtc), ft_of(2021, 12, 31, 0, 0, 0));
  EXPECT_EQ(dos_to_filetime(raw(41, 0, 0, 0, 0, 0), kUtc), ft_of(2021, 1, 1, 0, 0, 0));
  EXPECT_EQ(dos_to_filetime(raw(20, 2, 30, 0, 0, 0), kUtc), ft_of(2000, 2, 29, 0, 0, 0));
  EXPECT_EQ(dos_to_filetime(raw(41, 2, 31, 0, 0, 0), kUtc), ft_of(2021, 2, 28, 0, 0, 0));
  // Day 31 becomes 30, hour 31 becomes 23 and minute 63 becomes 59. Seconds field 31 stands for 62
  // and becomes 58.
  EXPECT_EQ(dos_to_filetime(raw(41, 4, 31, 31, 63, 31), kUtc), ft_of(2021, 4, 30, 23, 59, 58));
  EXPECT_EQ(dos_to_filetime(raw(127, 12, 31, 23, 59, 29), kUtc), ft_of(2107, 12, 31, 23, 59, 58));
  // Every valid DOS value survives the trip through FILETIME.
  for (uint32_t v : {dos_of(1980, 1, 1, 0, 0, 0), dos_of(2038, 1, 19, 3, 14, 8), dos_of(2107, 12, 31, 23, 59, 58)})
    EXPECT_EQ(filetime_to_dos(dos_to_filetime(v, kUtc), kNew, kUtc, nullptr), v);
}

TEST(TimeConvert, LocalTimeThroughHooks) {
  TimeZoneHooks jst;
  // The bias is what is added to local time to get UTC, so it is negative east of Greenwich:
  // 05:06:07 plus 540 minutes is 14:06:07, rounded to :08.
  jst.fixedBiasMinutes = -540;
  const uint64_t utc = ft_of(2021, 3, 4, 5, 6, 7);
  EXPECT_EQ(filetime_to_dos(utc, kNew, jst, nullptr), dos_of(2021, 3, 4, 14, 6, 8));
  // The rounding up to :08 is not undone, so the way back ends one second later than utc.
  EXPECT_EQ(dos_to_filetime(dos_of(2021, 3, 4, 14, 6, 8), jst), utc + kFileTimePerSecond);
  EXPECT_EQ(time_zone_bias_minutes(utc, jst), -540);
  // The range is checked in local time: 1979-12-31 20:00 UTC is 1980 in this zone.
  bool invalid = false;
  EXPECT_EQ(filetime_to_dos(ft_of(1979, 12, 31, 20, 0, 0), kNew, jst, &invalid), dos_of(1980, 1, 1, 5, 0, 0));
  EXPECT_FALSE(invalid);

  TimeZoneHooks fn;
  // Hook functions take the place of the fixed bias. They add 330 minutes to UTC, so the measured
  // bias is -330.
  fn.utc_to_local = [](uint64_t u, uint64_t* l) { *l = u + 330 * 60 * kFileTimePerSecond; return true; };
  fn.local_to_utc = [](uint64_t l, uint64_t* u) { *u = l - 330 * 60 * kFileTimePerSecond; return true; };
  EXPECT_EQ(time_zone_bias_minutes(utc, fn), -330);
  EXPECT_EQ(local_to_utc(utc_to_local(utc, fn), fn), utc);
  TimeZoneHooks failing;
  failing.utc_to_local = [](uint64_t, uint64_t*) { return false; };
  // When the hook reports failure, the time is passed on unshifted.
  EXPECT_EQ(utc_to_local(utc, failing), utc);
  TimeZoneHooks west;
  west.fixedBiasMinutes = 300;
  // Ten ticks minus 300 minutes would go below zero and wrap to a huge unsigned value; the result
  // stops at 0.
  EXPECT_EQ(utc_to_local(10, west), 0u);  // no wrap below 1601
}

TEST(TimeConvert, UnixSeconds) {
  bool invalid = false;
  EXPECT_EQ(filetime_to_unix64(kUnixEpochFileTime, kNew, &invalid), 0);
  // 15000000 ticks are 1.5 seconds, so the result is -1, not -2.
  EXPECT_EQ(filetime_to_unix64(kUnixEpochFileTime - 15000000, kNew, &invalid), -1);  // truncates towards zero
  EXPECT_EQ(filetime_to_unix64(kUnixEpochFileTime + 15000000, kNew, &invalid), 1);
  // The first and last seconds of the range are themselves valid; the flag is still false after
  // both.
  EXPECT_EQ(filetime_to_unix64(ft_of(1752, 9, 14, 0, 0, 0), kNew, &invalid), -6857222400LL);
  EXPECT_EQ(filetime_to_unix64(ft_of(2399, 12, 31, 23, 59, 59), kNew, &invalid), 13569465599LL);
  EXPECT_FALSE(invalid);
  EXPECT_EQ(filetime_to_unix64(ft_of(1700, 1, 1, 0, 0, 0), kNew, &invalid), -6857222400LL);
  EXPECT_TRUE(invalid);
  invalid = false;
  EXPECT_EQ(filetime_to_unix64(UINT64_MAX, kNew, &invalid), 13569465599LL);
  EXPECT_TRUE(invalid);
  TimeOptions old;
  old.bNewPlatform = false;
  invalid = false;
  // 4102444799 is 2099-12-31 23:59:59 UTC, the last second with bNewPlatform off.
  EXPECT_EQ(filetime_to_unix64(ft_of(2200, 1, 1, 0, 0, 0), old, &invalid), 4102444799LL);
  EXPECT_TRUE(invalid);
  invalid = false;
  // One second past the top, so it falls back to the last valid second with the flag set.
  EXPECT_EQ(unix64_to_filetime(13569465600LL, kNew, &invalid), ft_of(2399, 12, 31, 23, 59, 59));
  EXPECT_TRUE(invalid);
  EXPECT_EQ(unix64_to_filetime(-1, kNew, nullptr), kUnixEpochFileTime - kFileTimePerSecond);
}

// The 32-bit field ends at 0x7FFFFFFF, or at 0xFFFFFFFF with bUse2106. A time before 1970 becomes
// 0 without setting the flag. With bNewPlatform off the end of 2099 comes first: 0xF4865700 is
// 2100-01-01, so the result is one less.
TEST(TimeConvert, Unix32Fields) {
  struct Case {
    uint64_t ft;
    bool use2106, newPlatform;
    uint32_t field;
    bool invalid;
  };
  const uint64_t e = kUnixEpochFileTime, s = kFileTimePerSecond;
  const Case cases[] = {
      {e - s, false, true, 0, false},  // negative becomes 0
      {e + 0x7FFFFFFFull * s, false, true, 0x7FFFFFFF, false},
      {e + 0x80000000ull * s, false, true, 0x7FFFFFFF, true},
      {e + 0x80000000ull * s, true, true, 0x80000000, false},
      {e + 0xFFFFFFFFull * s, true, true, 0xFFFFFFFF, false},
      {e + 0x100000000ull * s, true, true, 0xFFFFFFFF, true},
      {e + 0xF4865700ull * s, true, false, 0xF48656FF, true},
  };
  for (const auto& c : cases) {
    TimeOptions o;
    o.bUse2106 = c.use2106;
    o.bNewPlatform = c.newPlatform;
    bool invalid = false;
    EXPECT_EQ(filetime_to_unix32(c.ft, o, &invalid), c.field);
    EXPECT_EQ(invalid, c.invalid);
  }
  bool invalid = false;
  // The field is read as unsigned, so 0xFFFFFFFF is a late date and not -1.
  EXPECT_EQ(unix32_to_filetime(0xFFFFFFFF, kNew, &invalid), e + 0xFFFFFFFFull * s);
  EXPECT_FALSE(invalid);
  TimeOptions old;
  old.bNewPlatform = false;
  EXPECT_EQ(unix32_to_filetime(0xFFFFFFFF, old, &invalid), e + 4102444799ull * s);
  EXPECT_TRUE(invalid);
}

}  // namespace
}  // namespace ov
