// Local time as Windows gives it: the active time zone with the summer time
// rule that applies on the date converted, so that the current instant reads
// exactly as GetLocalTime and a file date as Explorer shows it.
#include <windows.h>

#include <string>

#include "base/Exceptions.h"
#include "platform/LocalTime.h"
#include "platform/win32/Win32Common.h"

namespace korvane::platform {
namespace {

// The system converts from 1601 on; two days of margin keep a local time in
// any zone inside its range. Earlier instants (no file or clock gives one)
// take the zone's standard offset.
constexpr int64_t kFirstConverted = -kUnixEpochInFileTimeSeconds + 2 * 86400;
// Two days past the last instant of year 9999: no zone makes that a date-time.
constexpr int64_t kPastLastDate = 253402300800 + 2 * 86400;

// Seconds to add to UTC for standard time in the active zone.
int64_t StandardOffsetSeconds() {
  TIME_ZONE_INFORMATION zone{};
  if (::GetTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID) return 0;
  return -static_cast<int64_t>(zone.Bias) * 60;
}

[[noreturn]] void OutOfRange(int64_t seconds) {
  throw EConvertError("Date hors limites: " + std::to_string(seconds));
}

}  // namespace

TDateTime UnixToLocalDateTime(int64_t seconds, int64_t nanoseconds) {
  if (seconds >= kPastLastDate) OutOfRange(seconds);
  if (seconds < kFirstConverted) {
    if (seconds < -62135596800 - 2 * 86400) OutOfRange(seconds);
    return UnixToDateTime(seconds + StandardOffsetSeconds(), nanoseconds);
  }
  const FILETIME instant = UnixToFileTime(seconds, nanoseconds);
  SYSTEMTIME utc, local;
  if (!::FileTimeToSystemTime(&instant, &utc) ||
      !::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
    OutOfRange(seconds);
  return EncodeDateTime({local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute,
                         local.wSecond, local.wMilliseconds});
}

int64_t LocalDateTimeToUnix(TDateTime localTime) {
  const DateParts p = DecodeDateTime(localTime);
  if (p.Year <= 1601) return DateTimeToUnix(localTime) - StandardOffsetSeconds();
  SYSTEMTIME local{};
  local.wYear = static_cast<WORD>(p.Year);
  local.wMonth = static_cast<WORD>(p.Month);
  local.wDay = static_cast<WORD>(p.Day);
  local.wHour = static_cast<WORD>(p.Hour);
  local.wMinute = static_cast<WORD>(p.Minute);
  local.wSecond = static_cast<WORD>(p.Second);
  SYSTEMTIME utc;
  FILETIME instant;
  if (!::TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc) ||
      !::SystemTimeToFileTime(&utc, &instant))
    return DateTimeToUnix(localTime) - StandardOffsetSeconds();
  int64_t seconds = 0, nanoseconds = 0;
  FileTimeToUnix(instant, seconds, nanoseconds);
  return seconds;
}

}  // namespace korvane::platform
