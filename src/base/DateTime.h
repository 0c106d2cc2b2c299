// Date-times as day counts from 1899-12-30 with the time of day as the fraction,
// the form every file format and comparison of the agent is written in.
#pragma once

#include <cstdint>
#include <string>

namespace korvane {

struct TDateTime {
  double Value = 0.0;

  constexpr TDateTime() = default;
  constexpr explicit TDateTime(double v) : Value(v) {}

  friend constexpr bool operator==(TDateTime a, TDateTime b) { return a.Value == b.Value; }
  friend constexpr auto operator<=>(TDateTime a, TDateTime b) { return a.Value <=> b.Value; }
  friend constexpr TDateTime operator+(TDateTime a, double days) {
    return TDateTime(a.Value + days);
  }
  friend constexpr TDateTime operator-(TDateTime a, double days) {
    return TDateTime(a.Value - days);
  }
  friend constexpr double operator-(TDateTime a, TDateTime b) { return a.Value - b.Value; }
};

constexpr double MSecsPerDay = 86400000.0;
constexpr double OneMinute = 1.0 / 1440.0;

struct DateParts {
  int Year = 1899, Month = 12, Day = 30;
  int Hour = 0, Minute = 0, Second = 0, MSec = 0;
};

// Throws EConvertError when a part is out of range.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
TDateTime EncodeDateTime(const DateParts& parts);
bool TryEncodeDateTime(const DateParts& parts, TDateTime& out);
// EConvertError for a day count outside years 1 to 9999 (see InDateTimeRange).
DateParts DecodeDateTime(TDateTime dt);
// True when the day count names an instant of years 1 to 9999, the dates the
// conversions here can give; false for anything else, NaN and infinities too.
bool InDateTimeRange(TDateTime dt);

TDateTime DateOf(TDateTime dt);  // the day at 00:00
TDateTime TimeOf(TDateTime dt);  // the time of day, 0 <= t < 1
int DayOfTheWeek(TDateTime dt);  // 1 = Monday ... 7 = Sunday
int MinuteOfDay(TDateTime dt);   // hours * 60 + minutes, 0 to 1439
// Whole milliseconds since the epoch day, rounded; EConvertError outside years
// 1 to 9999.
int64_t MilliSecondsOf(TDateTime dt);

// The date-time of a Unix time read on the UTC clock, no time zone involved
// (seconds and nanoseconds, the part below a millisecond dropped).
// EConvertError outside years 1 to 9999.
TDateTime UnixToDateTime(int64_t seconds, int64_t nanoseconds = 0);
// The Unix time (whole seconds) of a date-time read on the UTC clock.
int64_t DateTimeToUnix(TDateTime dt);

// The date-time pattern shared by log stamps and file name templates: the letter
// groups yyyy yy mm m dd d hh h nn n ss s zzz z (either case); m after an hour group
// means minutes; "/" and ":" are the date and time separators; all else is copied.
std::string FormatDateTime(const std::string& pattern, TDateTime dt);

// The program's fixed text formats: "yyyy-mm-dd", "hh:nn:ss", and both joined by a
// blank with the time left out when it is exactly midnight.
std::string DateToStr(TDateTime dt);
std::string TimeToStr(TDateTime dt);
std::string DateTimeToStr(TDateTime dt);

// Readers of the fixed formats. A time is "hh:nn" or "hh:nn:ss" (24-hour clock);
// a date-time is "yyyy-mm-dd" optionally followed by a blank and a time.
// They throw EConvertError with the text in the message when it cannot be read.
TDateTime StrToTime(const std::string& text);
TDateTime StrToDateTime(const std::string& text);
bool TryStrToTime(const std::string& text, TDateTime& out);
bool TryStrToDateTime(const std::string& text, TDateTime& out);

}  // namespace korvane
