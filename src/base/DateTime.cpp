/*
 * Converts between day counts (1899-12-30 is day 0, the time of day is the fraction), calendar
 * parts, Unix seconds and the program's text forms. Decoding goes through SplitDayCount, which
 * bounds the value to years 1 to 9999 and rounds the fraction to the millisecond, then through
 * CivilFromDays on a count of days since 1970-01-01; encoding goes back through DaysFromCivil. The
 * formatters decode once and then write letter groups, and the readers parse digits by hand and
 * leave range checks to EncodeTime and TryEncodeDateTime. Bad values throw EConvertError with a
 * French message.
 */
#include "base/DateTime.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "base/Exceptions.h"

namespace korvane {
namespace {

bool IsLeapYear(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeapYear(y) ? 29 : days[m - 1];
}

// Days from 0001-01-01 to the given date (proleptic Gregorian), as Delphi counts.
int64_t DaysFromCivil(int y, int m, int d) {
  // Counts years from March, so February is the last month and a leap day falls at the end of the
  // year; January and February belong to the previous year. Worked case: 1970-01-01 gives y=1969,
  // era=4, yoe=369, doy=306, doe=135080, and 4*146097+135080-719468 = 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;  // days since 1970-01-01
}

constexpr int64_t kUnixEpochDay = 25569;  // 1970-01-01 as a day count from 1899-12-30

// The inverse of DaysFromCivil: z is a day count since 1970-01-01, and 719468 moves it to an epoch
// on 0000-03-01, so that leap days again come last.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes out the leap days of the 400-year era (one every 1460 days, none at 36524, one again at
  // 146096) before dividing by 365.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // Months 1 and 2 belong to the year after the March-based one.
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

std::string Pad(int value, int width) {
  char buf[16];
  // The value is zero-padded to the width and printed in full when it is wider.
  std::snprintf(buf, sizeof buf, "%0*d", width, value);
  return buf;
}

}  // namespace

TDateTime EncodeDate(int year, int month, int day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month))
    throw EConvertError("Date incorrecte: " + std::to_string(year) + "-" + std::to_string(month) +
                        "-" + std::to_string(day));
  // DaysFromCivil counts from 1970-01-01, so adding 25569 makes 1899-12-30 day 0. Worked case:
  // 1970-01-01 gives 0 + 25569 = 25569.
  return TDateTime(static_cast<double>(DaysFromCivil(year, month, day) + kUnixEpochDay));
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 ||
      msec > 999)
    throw EConvertError("Heure incorrecte: " + std::to_string(hour) + ":" + std::to_string(minute) +
                        ":" + std::to_string(second));
  // Worked case: 12:00:00.000 gives 43200000 / 86400000 = 0.5.
  return TDateTime((((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + msec) / MSecsPerDay);
}

TDateTime EncodeDateTime(const DateParts& p) {
  const TDateTime date = EncodeDate(p.Year, p.Month, p.Day);
  const TDateTime time = EncodeTime(p.Hour, p.Minute, p.Second, p.MSec);
  // Before the epoch day the fraction counts away from zero, as the format has it.
  return TDateTime(date.Value >= 0 ? date.Value + time.Value : date.Value - time.Value);
}

// Only EConvertError is turned into false; any other exception passes through.
bool TryEncodeDateTime(const DateParts& parts, TDateTime& out) {
  try {
    out = EncodeDateTime(parts);
    return true;
  } catch (const EConvertError&) {
    return false;
  }
}

namespace {

constexpr int64_t kFirstDay = -693593;  // 0001-01-01
constexpr int64_t kLastDay = 2958465;   // 9999-12-31

// The day and the milliseconds of its time of day of a day count, the fraction
// rounded to the millisecond; false when that day lies outside years 1 to 9999.
// A value is bounded before any conversion to a whole number, so that no day
// count (1e300, an infinity, NaN) reaches one that cannot hold it.
bool SplitDayCount(double value, int64_t& days, int64_t& ms) {
  // The negated comparison also fails for NaN. One day is allowed beyond kLastDay so that the
  // check after the rounding decides.
  if (!(std::fabs(value) < static_cast<double>(kLastDay + 2))) return false;
  // Truncation goes toward zero, so for a negative value the fraction is the time counted away
  // from zero, as EncodeDateTime writes it.
  days = static_cast<int64_t>(std::trunc(value));
  ms = std::llround(std::fabs(value - static_cast<double>(days)) * MSecsPerDay);
  // Worked case: 0.99999999999 rounds to 86400000 ms, which becomes day 1 at 0 ms.
  if (ms >= 86400000LL) {  // a fraction that rounds up to the next day
    ms -= 86400000LL;
    days += value >= 0 ? 1 : -1;
  }
  // The range is tested after the carry, so a time just before midnight on 9999-12-31 that rounds
  // into day kLastDay+1 is refused.
  return days >= kFirstDay && days <= kLastDay;
}

[[noreturn]] void RefuseOutOfRange(TDateTime dt) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", dt.Value);
  throw EConvertError(std::string("Date hors limites: ") + text);
}

}  // namespace

bool InDateTimeRange(TDateTime dt) {
  int64_t days = 0, ms = 0;
  return SplitDayCount(dt.Value, days, ms);
}

int64_t MilliSecondsOf(TDateTime dt) {
  // Day part and time part are rounded apart so that negative dates keep their time.
  if (!InDateTimeRange(dt)) RefuseOutOfRange(dt);
  const double whole = std::trunc(dt.Value);
  // Worked case: -1.25 gives -86400000 + 21600000 = -64800000.
  return static_cast<int64_t>(whole) * 86400000LL +
         std::llround(std::fabs(dt.Value - whole) * MSecsPerDay);
}

DateParts DecodeDateTime(TDateTime dt) {
  int64_t days = 0, ms = 0;
  if (!SplitDayCount(dt.Value, days, ms)) RefuseOutOfRange(dt);
  DateParts p;
  // CivilFromDays takes days since 1970-01-01. Worked case: day 25569 gives 0, which is
  // 1970-01-01.
  CivilFromDays(days - kUnixEpochDay, p.Year, p.Month, p.Day);
  p.Hour = static_cast<int>(ms / 3600000);
  p.Minute = static_cast<int>(ms / 60000 % 60);
  p.Second = static_cast<int>(ms / 1000 % 60);
  p.MSec = static_cast<int>(ms % 1000);
  return p;
}

TDateTime DateOf(TDateTime dt) {
  // Truncates without a range check. A negative value keeps its day because its fraction counts
  // away from zero.
  return TDateTime(std::trunc(dt.Value));
}

TDateTime TimeOf(TDateTime dt) {
  // Decoding first means an out-of-range value throws, and the result always lies between 0 and 1.
  const DateParts p = DecodeDateTime(dt);
  return EncodeTime(p.Hour, p.Minute, p.Second, p.MSec);
}

int DayOfTheWeek(TDateTime dt) {
  const DateParts p = DecodeDateTime(dt);
  const int64_t unixDays = DaysFromCivil(p.Year, p.Month, p.Day);  // 1970-01-01 was a Thursday
  // Worked case: 1970-01-01 gives (0+3)%7+1 = 4, Thursday with Monday as 1. The added 7 keeps
  // earlier days non-negative: day -1 gives 3, Wednesday.
  return static_cast<int>(((unixDays + 3) % 7 + 7) % 7) + 1;
}

int MinuteOfDay(TDateTime dt) {
  const DateParts p = DecodeDateTime(dt);
  return p.Hour * 60 + p.Minute;
}

TDateTime UnixToDateTime(int64_t seconds, int64_t nanoseconds) {
  constexpr int64_t kFirst = -62135596800;  // 0001-01-01 00:00:00
  constexpr int64_t kEnd = 253402300800;    // 10000-01-01 00:00:00
  if (seconds < kFirst || seconds >= kEnd)
    throw EConvertError("Date hors limites: " + std::to_string(seconds));
  // Floor division, so negative times land on the day before. Worked case: -1 gives day -1 and
  // second 86399, which is 1969-12-31 23:59:59.
  const int64_t days = (seconds >= 0 ? seconds : seconds - 86399) / 86400;
  const int64_t secondOfDay = seconds - days * 86400;
  DateParts p;
  CivilFromDays(days, p.Year, p.Month, p.Day);
  p.Hour = static_cast<int>(secondOfDay / 3600);
  p.Minute = static_cast<int>(secondOfDay / 60 % 60);
  p.Second = static_cast<int>(secondOfDay % 60);
  // A nanosecond count of 1000000000 or more, or below -999999, gives a millisecond outside 0 to
  // 999, and EncodeTime then throws.
  p.MSec = static_cast<int>(nanoseconds / 1000000);
  return EncodeDateTime(p);
}

int64_t DateTimeToUnix(TDateTime dt) {
  const DateParts p = DecodeDateTime(dt);
  // The milliseconds of the date-time are dropped.
  return DaysFromCivil(p.Year, p.Month, p.Day) * 86400 + p.Hour * 3600 + p.Minute * 60 + p.Second;
}

namespace {

// One letter group: how many pattern characters it takes and the text it gives.
// `afterHour` tells whether the nearest preceding letter group was an hour group.
size_t FormatGroup(char letter, size_t run, const DateParts& p, bool& afterHour, std::string& out) {
  // Groups of one letter write the number as it is; groups of two pad to two digits.
  const auto oneOrTwo = [&](int value) {
    // At most two letters are taken, so the rest of a longer run starts a new group. Worked case:
    // "ddd" writes "05" then "5".
    const size_t len = run >= 2 ? 2 : 1;
    out += len == 2 ? Pad(value, 2) : std::to_string(value);
    return len;
  };
  const bool wasAfterHour = afterHour;
  // Only letter groups clear the flag. Literals never reach this function, so in "hh:mm" the m
  // still means minutes.
  afterHour = false;
  switch (letter) {
    case 'y':
      // Every letter of a y run is taken. Worked case: two letters give the year modulo 100 padded
      // to 2, and three or more give 4 digits.
      out += run <= 2 ? Pad(p.Year % 100, 2) : Pad(p.Year, 4);
      return run;
    case 'm':
      return oneOrTwo(wasAfterHour ? p.Minute : p.Month);
    case 'd':
      return oneOrTwo(p.Day);
    case 'h':
      afterHour = true;
      return oneOrTwo(p.Hour);
    case 'n':
      return oneOrTwo(p.Minute);
    case 's':
      return oneOrTwo(p.Second);
    default: {  // 'z'
      // A run of two z takes one letter, so "zz" writes the milliseconds twice, unpadded.
      const size_t len = run >= 3 ? 3 : 1;
      out += len == 3 ? Pad(p.MSec, 3) : std::to_string(p.MSec);
      return len;
    }
  }
}

bool IsGroupLetter(char c) {
  return c == 'y' || c == 'm' || c == 'd' || c == 'h' || c == 'n' || c == 's' || c == 'z';
}

}  // namespace

std::string FormatDateTime(const std::string& pattern, TDateTime dt) {
  const DateParts p = DecodeDateTime(dt);
  std::string out;
  bool afterHour = false;
  const size_t n = pattern.size();
  for (size_t i = 0; i < n;) {
    // Setting bit 0x20 lowers an ASCII capital letter, so "YYYY" and "yyyy" form the same group.
    const char c = static_cast<char>(pattern[i] | 0x20);  // letter groups in either case
    if (!IsGroupLetter(c) || !std::isalpha(static_cast<unsigned char>(pattern[i]))) {
      // ":" and every other non-group character are copied unchanged.
      out += pattern[i] == '/' ? '-' : pattern[i];  // "/" is the date separator
      ++i;
      continue;
    }
    size_t run = 1;
    // The run counts the same letter in either case. Worked case: "yYyy" is one group of four.
    while (i + run < n && static_cast<char>(pattern[i + run] | 0x20) == c &&
           std::isalpha(static_cast<unsigned char>(pattern[i + run])))
      ++run;
    i += FormatGroup(c, run, p, afterHour, out);
  }
  return out;
}

std::string DateToStr(TDateTime dt) {
  return FormatDateTime("yyyy/mm/dd", dt);
}

std::string TimeToStr(TDateTime dt) {
  return FormatDateTime("hh:nn:ss", dt);
}

std::string DateTimeToStr(TDateTime dt) {
  const DateParts p = DecodeDateTime(dt);
  // The test is on the decoded parts, which are rounded to the millisecond. Worked case: a value
  // rounding up to the next midnight prints as the next date alone.
  if (p.Hour == 0 && p.Minute == 0 && p.Second == 0 && p.MSec == 0) return DateToStr(dt);
  return DateToStr(dt) + " " + TimeToStr(dt);
}

namespace {

// Reads a run of 1 to 4 digits at pos; returns -1 when there is none.
int ReadNumber(const std::string& s, size_t& pos, size_t maxDigits) {
  size_t start = pos;
  int v = 0;
  // Stops after maxDigits, so a longer run leaves digits for the caller's separator test to
  // refuse. Worked case: year "12345" reads 1234, then '5' is not '-'.
  while (pos < s.size() && pos - start < maxDigits && s[pos] >= '0' && s[pos] <= '9')
    v = v * 10 + (s[pos++] - '0');
  return pos == start ? -1 : v;
}

void SkipBlanks(const std::string& s, size_t& pos) {
  while (pos < s.size() && s[pos] == ' ') ++pos;
}

// hh:nn or hh:nn:ss (optionally .zzz) from pos; pos ends after it.
bool ParseTime(const std::string& s, size_t& pos, DateParts& p) {
  // Only the digit counts are checked here; the ranges are left to the callers.
  p.Hour = ReadNumber(s, pos, 2);
  if (p.Hour < 0 || pos >= s.size() || s[pos] != ':') return false;
  ++pos;
  p.Minute = ReadNumber(s, pos, 2);
  if (p.Minute < 0) return false;
  p.Second = 0;
  p.MSec = 0;
  if (pos < s.size() && s[pos] == ':') {
    ++pos;
    p.Second = ReadNumber(s, pos, 2);
    if (p.Second < 0) return false;
    if (pos < s.size() && s[pos] == '.') {
      ++pos;
      // The digits are read as a count, not as a fraction. Worked case: ".5" gives 5 ms, not 500.
      p.MSec = ReadNumber(s, pos, 3);
      if (p.MSec < 0) return false;
    }
  }
  return true;
}

}  // namespace

bool TryStrToTime(const std::string& text, TDateTime& out) {
  size_t pos = 0;
  SkipBlanks(text, pos);
  DateParts p;
  if (!ParseTime(text, pos, p)) return false;
  SkipBlanks(text, pos);
  if (pos != text.size()) return false;
  // Checked here because EncodeTime would throw. MSec cannot exceed 999 since at most three digits
  // are read.
  if (p.Hour > 23 || p.Minute > 59 || p.Second > 59) return false;
  out = EncodeTime(p.Hour, p.Minute, p.Second, p.MSec);
  return true;
}

bool TryStrToDateTime(const std::string& text, TDateTime& out) {
  size_t pos = 0;
  SkipBlanks(text, pos);
  DateParts p;
  p.Year = ReadNumber(text, pos, 4);
  if (p.Year < 0 || pos >= text.size() || text[pos] != '-') return false;
  ++pos;
  p.Month = ReadNumber(text, pos, 2);
  if (p.Month < 0 || pos >= text.size() || text[pos] != '-') return false;
  ++pos;
  p.Day = ReadNumber(text, pos, 2);
  if (p.Day < 0) return false;
  p.Hour = p.Minute = p.Second = p.MSec = 0;
  SkipBlanks(text, pos);
  // Whatever follows the date after the blanks has to read as a time.
  if (pos < text.size() && !ParseTime(text, pos, p)) return false;
  SkipBlanks(text, pos);
  if (pos != text.size()) return false;
  // Month, day, year 0 and an hour of 24 are all refused here, when EncodeDate or EncodeTime
  // throws inside TryEncodeDateTime.
  return TryEncodeDateTime(p, out);
}

TDateTime StrToTime(const std::string& text) {
  TDateTime t;
  // The message quotes the text unchanged.
  if (!TryStrToTime(text, t)) throw EConvertError("'" + text + "' n'est pas une heure correcte");
  return t;
}

TDateTime StrToDateTime(const std::string& text) {
  TDateTime t;
  if (!TryStrToDateTime(text, t))
    throw EConvertError("'" + text + "' n'est pas une date et heure correcte");
  return t;
}

}  // namespace korvane
