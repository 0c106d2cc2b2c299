/*
 * Tests for the day-count date-time type: encoding from parts, fixed and pattern-driven text,
 * weekday and minute extraction, reading text, Unix time conversion, and refusal of counts outside
 * years 1 to 9999. Values are built with the At helper, and most checks compare text, so a
 * rounding slip in the fractional day would show.
 */
#include "base/DateTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "base/Exceptions.h"

namespace korvane {
namespace {

// Hour, minute, second and millisecond default to zero, so a call with only a year, month and day
// gives midnight.
TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  return EncodeDateTime({y, mo, d, h, mi, s, ms});
}

// EncodeDate gives whole days counted from the epoch day, which is 0; a negative count such as −1
// still decodes, to the day before at midnight.
TEST(DateTime, DayCountsFromTheEpochDay) {
  EXPECT_DOUBLE_EQ(EncodeDate(1899, 12, 30).Value, 0.0);
  EXPECT_DOUBLE_EQ(EncodeDate(1900, 1, 1).Value, 2.0);
  EXPECT_DOUBLE_EQ(EncodeDate(2024, 3, 5).Value, 45356.0);
  EXPECT_EQ(DateTimeToStr(TDateTime(-1.0)), "1899-12-29");
  EXPECT_EQ(TimeToStr(TDateTime(-1.0)), "00:00:00");
}

TEST(DateTime, FixedTextFormats) {
  EXPECT_EQ(DateTimeToStr(At(2024, 3, 5, 14, 7, 9)), "2024-03-05 14:07:09");
  EXPECT_EQ(DateTimeToStr(At(2024, 3, 5)), "2024-03-05");  // midnight: no time part
  // One millisecond past midnight is enough to bring back the time part, although it prints as
  // 00:00:00.
  EXPECT_EQ(DateTimeToStr(At(2024, 3, 5, 0, 0, 0, 1)), "2024-03-05 00:00:00");
  EXPECT_EQ(TimeToStr(At(2024, 3, 5, 9, 5, 1)), "09:05:01");
}

// Letter groups select a field in either case; doubled letters pad to two digits, and m reads as
// minutes when an hour group comes before it, otherwise as the month.
TEST(DateTime, PatternLetterGroups) {
  const TDateTime t = At(2024, 3, 5, 14, 7, 9, 123);
  struct Case {
    const char* pattern;
    const char* text;
  } cases[] = {
      {"yyyy-mm-dd hh:nn:ss.zzz", "2024-03-05 14:07:09.123"},
      {"YYYY/MM/DD", "2024-03-05"},
      {"yy m d h n s z", "24 3 5 14 7 9 123"},
      {"hh:mm", "14:07"},       // m after an hour group is minutes
      {"hh'h'mm", "14'14'07"},  // quotes are plain characters; h inside is an hour
      {"hh x mm", "14 x 07"},   // m still follows the hour group
      {"dd-mm", "05-03"},
      {"[x]", "[x]"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.pattern, t), c.text) << c.pattern;
}

TEST(DateTime, WeekDaysAndMinutes) {
  EXPECT_EQ(DayOfTheWeek(At(2024, 3, 4)), 1);  // a Monday
  // This date is six days after the Monday above, so the week runs from Monday as 1 to Sunday as
  // 7.
  EXPECT_EQ(DayOfTheWeek(At(2024, 3, 10, 23, 59)), 7);
  // 10 × 60 + 5 = 605: the 50 seconds are dropped, not rounded up.
  EXPECT_EQ(MinuteOfDay(At(2024, 3, 4, 10, 5, 50)), 605);
  EXPECT_EQ(MinuteOfDay(TDateTime(-1.0)), 0);
}

TEST(DateTime, ReadsTimesAndDateTimes) {
  EXPECT_DOUBLE_EQ(StrToTime("07:00").Value, 7.0 / 24);
  EXPECT_EQ(TimeToStr(StrToTime("22:30:15")), "22:30:15");
  EXPECT_EQ(DateTimeToStr(StrToDateTime("2024-12-25 08:15")), "2024-12-25 08:15:00");
  EXPECT_EQ(DateTimeToStr(StrToDateTime("2024-12-25")), "2024-12-25");
  for (const char* bad : {"", "7h00", "25:00", "12:60", "12:00:00x", "abc"})
    EXPECT_THROW(StrToTime(bad), EConvertError) << bad;
  for (const char* bad : {"2024-02-30", "2024/12/25", "2024-12-25 8h"})
    EXPECT_THROW(StrToDateTime(bad), EConvertError) << bad;
}

// Unix times read on the UTC clock: pure arithmetic, the same on every station.
TEST(DateTime, UnixTimesOnTheUtcClock) {
  const struct {
    int64_t seconds;
    int64_t nanoseconds;
    TDateTime expected;
  } cases[] = {
      {0, 0, At(1970, 1, 1)},
      {1700000000, 987654321, At(2023, 11, 14, 22, 13, 20, 987)},
      {951825600, 0, At(2000, 2, 29, 12)},
      {-1, 0, At(1969, 12, 31, 23, 59, 59)},
      {-11644473600, 0, At(1601, 1, 1)},
      {-62135596800, 0, At(1, 1, 1)},
      {253402300799, 999999999, At(9999, 12, 31, 23, 59, 59, 999)},
  };
  // Each row is checked both ways; nanoseconds are cut to milliseconds, so 987654321 becomes 987.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(UnixToDateTime(c.seconds, c.nanoseconds), c.expected);
    EXPECT_EQ(DateTimeToUnix(c.expected), c.seconds);
  }
  // Outside years 1 to 9999 there is no date-time to give.
  for (const int64_t outside : {int64_t{-62135596801}, int64_t{253402300800}, INT64_MIN, INT64_MAX})
    EXPECT_THROW(UnixToDateTime(outside), EConvertError) << outside;
}

// A day count outside years 1 to 9999 names no date: it is refused, never
// turned into a whole number that cannot hold it.
TEST(DateTime, ADayCountOutsideTheYearsIsAConvertError) {
  EXPECT_EQ(DateTimeToStr(TDateTime(-693593.5)), "0001-01-01 12:00:00");
  EXPECT_EQ(DateTimeToStr(TDateTime(2958465.99999)), "9999-12-31 23:59:59");
  EXPECT_TRUE(InDateTimeRange(TDateTime(-693593.5)));
  EXPECT_TRUE(InDateTimeRange(TDateTime(2958465.99999)));
  // 2958465.999999999 is refused while 2958465.99999 is accepted: it lies less than a millisecond
  // before day 2958466, the first day outside the range.
  for (const double outside : {1e300, -1e300, 1e20, -1e20, 2958466.0, -693594.0, 2958465.999999999,
                               std::nan(""), HUGE_VAL}) {
    SCOPED_TRACE(outside);
    EXPECT_FALSE(InDateTimeRange(TDateTime(outside)));
    EXPECT_THROW(DecodeDateTime(TDateTime(outside)), EConvertError);
    EXPECT_THROW(MilliSecondsOf(TDateTime(outside)), EConvertError);
  }
}

}  // namespace
}  // namespace korvane
