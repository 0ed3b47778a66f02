#include "engine/base/time_convert.h"

#include <limits>

namespace ov {
namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kDaysFrom1601To1970 = 134774;
constexpr int64_t kTicksPerMinute = 60 * static_cast<int64_t>(kFileTimePerSecond);

constexpr int64_t kUnixMin = -6857222400LL;        // 1752-09-14 00:00:00
constexpr int64_t kUnixMaxNew = 13569465599LL;     // 2399-12-31 23:59:59
constexpr int64_t kUnixMaxOld = 4102444799LL;      // 2099-12-31 23:59:59
constexpr uint32_t kUnix32Max = 0x7FFFFFFF;        // 2038-01-19 03:14:07
constexpr uint32_t kUnix32Max2106 = 0xFFFFFFFF;    // 2106-02-07 06:28:15
constexpr uint32_t kUnix32Max2106Old = 0xF48656FF; // 2099-12-31 23:59:59

TimeZoneHooks g_time_zone;

// Days since 1970-01-01 of a proleptic Gregorian date.
constexpr int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

constexpr void civil_from_days(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (month <= 2));
}

// Whole seconds since 1601 of a calendar time.
constexpr int64_t civil_seconds(int y, int mo, int d, int h, int mi, int s) {
  return (days_from_civil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) + kDaysFrom1601To1970) *
             kSecondsPerDay +
         h * 3600 + mi * 60 + s;
}

constexpr int64_t kDosMin = civil_seconds(1980, 1, 1, 0, 0, 0);
constexpr int64_t kDosMaxNew = civil_seconds(2107, 12, 31, 23, 59, 58);
constexpr int64_t kDosMaxOld = civil_seconds(2099, 12, 31, 23, 59, 58);

uint64_t shift(uint64_t ft, int64_t ticks) {
  if (ticks < 0 && ft < static_cast<uint64_t>(-ticks)) return 0;
  return ft + static_cast<uint64_t>(ticks);
}

}  // namespace

const TimeZoneHooks& time_zone_hooks() { return g_time_zone; }
void install_time_zone_hooks(const TimeZoneHooks& hooks) { g_time_zone = hooks; }

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && is_leap_year(year)) return 29;
  return kDays[(month - 1) % 12];
}

CivilTime filetime_to_civil(uint64_t ft) {
  const uint64_t secs = ft / kFileTimePerSecond;
  const int64_t days = static_cast<int64_t>(secs / kSecondsPerDay);
  const int64_t rem = static_cast<int64_t>(secs % kSecondsPerDay);
  CivilTime c;
  civil_from_days(days - kDaysFrom1601To1970, c.year, c.month, c.day);
  c.hour = static_cast<int>(rem / 3600);
  c.minute = static_cast<int>(rem / 60 % 60);
  c.second = static_cast<int>(rem % 60);
  return c;
}

uint64_t civil_to_filetime(const CivilTime& c) {
  const int64_t secs = civil_seconds(c.year, c.month, c.day, c.hour, c.minute, c.second);
  return secs < 0 ? 0 : static_cast<uint64_t>(secs) * kFileTimePerSecond;
}

uint64_t utc_to_local(uint64_t utc, const TimeZoneHooks& tz) {
  if (tz.utc_to_local) {
    uint64_t local;
    return tz.utc_to_local(utc, &local) ? local : utc;
  }
  return shift(utc, -static_cast<int64_t>(tz.fixedBiasMinutes) * kTicksPerMinute);
}

uint64_t local_to_utc(uint64_t local, const TimeZoneHooks& tz) {
  if (tz.local_to_utc) {
    uint64_t utc;
    return tz.local_to_utc(local, &utc) ? utc : local;
  }
  return shift(local, static_cast<int64_t>(tz.fixedBiasMinutes) * kTicksPerMinute);
}

int32_t time_zone_bias_minutes(uint64_t utc, const TimeZoneHooks& tz) {
  const uint64_t local = utc_to_local(utc, tz);
  const int64_t diff = utc >= local ? static_cast<int64_t>(utc - local) : -static_cast<int64_t>(local - utc);
  return static_cast<int32_t>(diff / kTicksPerMinute);
}

uint32_t filetime_to_dos(uint64_t utc, const TimeOptions& opt, const TimeZoneHooks& tz, bool* invalid) {
  int64_t secs = static_cast<int64_t>(utc_to_local(utc, tz) / kFileTimePerSecond);
  const int64_t hi = opt.bNewPlatform ? kDosMaxNew : kDosMaxOld;
  if (secs < kDosMin || secs > hi) {
    secs = secs < kDosMin ? kDosMin : hi;
    if (invalid) *invalid = true;
  }
  // Two-second resolution: an odd second rounds up, carrying into the date.
  if (secs & 1) ++secs;
  const CivilTime c = filetime_to_civil(static_cast<uint64_t>(secs) * kFileTimePerSecond);
  const uint16_t date = static_cast<uint16_t>(((c.year - 1980) << 9) | (c.month << 5) | c.day);
  const uint16_t time = static_cast<uint16_t>((c.hour << 11) | (c.minute << 5) | (c.second / 2));
  return make_dos_datetime(date, time);
}

uint64_t dos_to_filetime(uint32_t dosDateTime, const TimeZoneHooks& tz) {
  const unsigned date = dosDateTime >> 16, time = dosDateTime & 0xFFFF;
  CivilTime c;
  c.year = 1980 + static_cast<int>(date >> 9);
  c.month = static_cast<int>((date >> 5) & 15);
  c.day = static_cast<int>(date & 31);
  c.hour = static_cast<int>(time >> 11);
  c.minute = static_cast<int>((time >> 5) & 63);
  int sec2 = static_cast<int>(time & 31);
  if (c.month == 0) c.month = 1;
  if (c.month > 12) c.month = 12;
  if (c.day == 0) c.day = 1;
  if (c.day > days_in_month(c.year, c.month)) c.day = days_in_month(c.year, c.month);
  if (c.hour > 23) c.hour = 23;
  if (c.minute > 59) c.minute = 59;
  if (sec2 > 29) sec2 = 29;
  c.second = sec2 * 2;
  return local_to_utc(civil_to_filetime(c), tz);
}

int64_t filetime_to_unix64(uint64_t ft, const TimeOptions& opt, bool* invalid) {
  const int64_t hi = opt.bNewPlatform ? kUnixMaxNew : kUnixMaxOld;
  int64_t s;
  if (ft > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
    s = hi + 1;
  } else {
    s = (static_cast<int64_t>(ft) - static_cast<int64_t>(kUnixEpochFileTime)) / static_cast<int64_t>(kFileTimePerSecond);
  }
  if (s < kUnixMin || s > hi) {
    s = s < kUnixMin ? kUnixMin : hi;
    if (invalid) *invalid = true;
  }
  return s;
}

uint64_t unix64_to_filetime(int64_t seconds, const TimeOptions& opt, bool* invalid) {
  const int64_t hi = opt.bNewPlatform ? kUnixMaxNew : kUnixMaxOld;
  if (seconds < kUnixMin || seconds > hi) {
    seconds = seconds < kUnixMin ? kUnixMin : hi;
    if (invalid) *invalid = true;
  }
  return static_cast<uint64_t>(seconds * static_cast<int64_t>(kFileTimePerSecond) +
                               static_cast<int64_t>(kUnixEpochFileTime));
}

uint32_t filetime_to_unix32(uint64_t ft, const TimeOptions& opt, bool* invalid) {
  const int64_t s = filetime_to_unix64(ft, opt, invalid);
  if (s < 0) return 0;
  const uint32_t top = !opt.bUse2106 ? kUnix32Max : opt.bNewPlatform ? kUnix32Max2106 : kUnix32Max2106Old;
  if (s > static_cast<int64_t>(top)) {
    if (invalid) *invalid = true;
    return top;
  }
  return static_cast<uint32_t>(s);
}

uint64_t unix32_to_filetime(uint32_t seconds, const TimeOptions& opt, bool* invalid) {
  return unix64_to_filetime(static_cast<int64_t>(seconds), opt, invalid);
}

}  // namespace ov
