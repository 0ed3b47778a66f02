// Conversions between the time forms of LZH headers (MS-DOS date and time in
// local time, Unix seconds in UTC) and FILETIME (100 ns units since
// 1601-01-01 UTC). Pure arithmetic: the UTC/local step comes in through
// TimeZoneHooks. A value that has to be clamped sets *invalid (when given);
// the caller records "Invalid time." as the last error and carries on.
#pragma once
#include <cstdint>

namespace ov {

inline constexpr uint64_t kFileTimePerSecond = 10000000;
inline constexpr uint64_t kUnixEpochFileTime = 116444736000000000ULL;  // 1970-01-01 in FILETIME

// The platform facts the limits depend on.
struct TimeOptions {
  bool bNewPlatform = true;  // Windows 98 / 2000 and later: ranges reach 2107 (DOS), 2399 (Unix)
  bool bUse2106 = false;     // 32-bit Unix fields may use the full unsigned range
};

// UTC <-> local time. When a function is null the fixed bias is used
// (local = UTC - bias), which is how the native core runs.
struct TimeZoneHooks {
  bool (*utc_to_local)(uint64_t utc, uint64_t* local) = nullptr;
  bool (*local_to_utc)(uint64_t local, uint64_t* utc) = nullptr;
  int32_t fixedBiasMinutes = 0;  // UTC minus local, in minutes
};

// The hooks in force (the DLL installs the system's conversion at load).
const TimeZoneHooks& time_zone_hooks();
void install_time_zone_hooks(const TimeZoneHooks& hooks);

// A broken-down calendar time (proleptic Gregorian, as the system uses).
struct CivilTime {
  int year = 1601, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

bool is_leap_year(int year);
int days_in_month(int year, int month);
// FILETIME (whole seconds; the fraction is dropped) <-> calendar fields.
CivilTime filetime_to_civil(uint64_t ft);
uint64_t civil_to_filetime(const CivilTime& c);  // fields must be valid, year >= 1601

uint64_t utc_to_local(uint64_t utc, const TimeZoneHooks& tz);
uint64_t local_to_utc(uint64_t local, const TimeZoneHooks& tz);
// UTC minus local time at the given UTC time, in whole minutes.
int32_t time_zone_bias_minutes(uint64_t utc, const TimeZoneHooks& tz);

// MS-DOS date and time packed as in levels 0 and 1: time in the low 16 bits,
// date in the high 16 bits.
inline constexpr uint32_t make_dos_datetime(uint16_t date, uint16_t time) {
  return (static_cast<uint32_t>(date) << 16) | time;
}
// FILETIME (UTC) -> local DOS date/time, clamped to 1980-01-01 00:00:00 ..
// 2107-12-31 23:59:58 (2099 on old platforms), odd seconds rounded up.
uint32_t filetime_to_dos(uint64_t utc, const TimeOptions& opt, const TimeZoneHooks& tz, bool* invalid);
// Local DOS date/time -> FILETIME (UTC); out-of-range fields are repaired first.
uint64_t dos_to_filetime(uint32_t dosDateTime, const TimeZoneHooks& tz);

// Unix seconds (64-bit) <-> FILETIME, both clamped to 1752-09-14 ..
// 2399-12-31 23:59:59 (2099 on old platforms).
int64_t filetime_to_unix64(uint64_t ft, const TimeOptions& opt, bool* invalid);
uint64_t unix64_to_filetime(int64_t seconds, const TimeOptions& opt, bool* invalid);
// 32-bit Unix field of a header: negative becomes 0; the top is 0x7FFFFFFF,
// or with Use2106 0xFFFFFFFF (0xF48656FF on old platforms).
uint32_t filetime_to_unix32(uint64_t ft, const TimeOptions& opt, bool* invalid);
uint64_t unix32_to_filetime(uint32_t seconds, const TimeOptions& opt, bool* invalid);

}  // namespace ov
