#include <time.h>

#include <string>

#include "base/Exceptions.h"
#include "platform/LocalTime.h"

namespace korvane::platform {

TDateTime UnixToLocalDateTime(int64_t seconds, int64_t nanoseconds) {
  const time_t t = static_cast<time_t>(seconds);
  tm parts{};
  // The system cannot split a time whose year does not fit its calendar.
  if (::localtime_r(&t, &parts) == nullptr)
    throw EConvertError("Date hors limites: " + std::to_string(seconds));
  const DateParts p{parts.tm_year + 1900,
                    parts.tm_mon + 1,
                    parts.tm_mday,
                    parts.tm_hour,
                    parts.tm_min,
                    parts.tm_sec > 59 ? 59 : parts.tm_sec,  // a leap second
                    static_cast<int>(nanoseconds / 1000000)};
  return EncodeDateTime(p);
}

int64_t LocalDateTimeToUnix(TDateTime localTime) {
  const DateParts p = DecodeDateTime(localTime);
  tm parts{};
  parts.tm_year = p.Year - 1900;
  parts.tm_mon = p.Month - 1;
  parts.tm_mday = p.Day;
  parts.tm_hour = p.Hour;
  parts.tm_min = p.Minute;
  parts.tm_sec = p.Second;
  parts.tm_isdst = -1;  // the zone's rule for that date decides
  return static_cast<int64_t>(::mktime(&parts));
}

}  // namespace korvane::platform
