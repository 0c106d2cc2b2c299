#include "platform/LocalTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

#include "base/DateTime.h"
#include "base/Exceptions.h"
#include "platform/Clock.h"

namespace korvane::platform {
namespace {

TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  return EncodeDateTime({y, mo, d, h, mi, s, ms});
}

// Instants from 1500 to 9999, none near a change of summer time anywhere.
constexpr int64_t kInstants[] = {
    -14679662400,  // 1504-10-27 12:00 UTC, before any time Windows' own calls take
    -11643955200,  // 1601-01-07 00:00 UTC
    0,             // 1970-01-01 00:00 UTC
    963662400,     // 2000-07-15 12:00 UTC
    1700000000,    // 2023-11-14 22:13:20 UTC
    1705320000,    // 2024-01-15 12:00 UTC
    253402041600,  // 9999-12-29 00:00 UTC
};

// Whatever the station's zone, local time is UTC moved by at most 14 hours,
// in this century by whole quarter hours (zones kept odd offsets, the mean
// time of a city, into the 1990s), with the milliseconds kept; and it reads
// back as the same instant.
TEST(LocalTime, UtcMovedByTheZoneOffsetAndBack) {
  constexpr int64_t kYear2000 = 946684800;
  for (const int64_t seconds : kInstants) {
    SCOPED_TRACE(seconds);
    const TDateTime local = UnixToLocalDateTime(seconds, 456789012);
    const TDateTime utc = UnixToDateTime(seconds, 456789012);
    const double offsetMinutes = (MilliSecondsOf(local) - MilliSecondsOf(utc)) / 60000.0;
    if (seconds >= kYear2000) {
      EXPECT_EQ(std::fmod(offsetMinutes, 15.0), 0.0) << offsetMinutes;
    }
    EXPECT_LE(std::fabs(offsetMinutes), 14 * 60.0);
    EXPECT_EQ(DecodeDateTime(local).MSec, 456);
    EXPECT_EQ(LocalDateTimeToUnix(local), seconds);
  }
}

// An instant whose local date-time falls outside years 1 to 9999 has none.
TEST(LocalTime, InstantsOutsideTheDateRangeAreRefused) {
  const int64_t day = 86400;
  for (const int64_t seconds :
       {int64_t{-62135596800} - 2 * day, int64_t{253402300800} + 2 * day, INT64_MIN, INT64_MAX})
    EXPECT_THROW(UnixToLocalDateTime(seconds), EConvertError) << seconds;
}

// The system clock's "now" is the local date-time of the current instant.
TEST(LocalTime, TheSystemClockReadsTheSameLocalTime) {
  const std::time_t before = std::time(nullptr);
  const TDateTime now = SystemClock().Now();
  const std::time_t after = std::time(nullptr);
  EXPECT_GE(now, UnixToLocalDateTime(before));
  EXPECT_LT(now, UnixToLocalDateTime(after + 1));
}

// In a zone with summer time (Central European, the stations' own), each
// instant takes the offset of its date. Run with TZ=Europe/Paris (the test
// "platform.LocalTimeInParis"); elsewhere the zone is unknown and it skips.
TEST(LocalTime, CentralEuropeanSummerAndWinterTime) {
  const char* zone = std::getenv("TZ");
  if (zone == nullptr || std::string(zone) != "Europe/Paris")
    GTEST_SKIP() << "needs TZ=Europe/Paris (run as platform.LocalTimeInParis)";
  const struct {
    int64_t seconds;
    TDateTime local;
  } cases[] = {
      {1700000000, At(2023, 11, 14, 23, 13, 20)},  // winter: UTC + 1
      {1690000000, At(2023, 7, 22, 6, 26, 40)},    // summer: UTC + 2
      {1711846799, At(2024, 3, 31, 1, 59, 59)},    // the last second of winter time
      {1711846800, At(2024, 3, 31, 3, 0, 0)},      // 02:00 is skipped
      {1729990800, At(2024, 10, 27, 2, 0, 0)},     // 03:00 summer time becomes 02:00
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(UnixToLocalDateTime(c.seconds), c.local);
  }
  EXPECT_EQ(LocalDateTimeToUnix(At(2023, 11, 14, 23, 13, 20)), 1700000000);
  EXPECT_EQ(LocalDateTimeToUnix(At(2023, 7, 22, 6, 26, 40)), 1690000000);
}

}  // namespace
}  // namespace korvane::platform
