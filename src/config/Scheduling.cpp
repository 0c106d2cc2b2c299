#include "config/Scheduling.h"

#include "base/Exceptions.h"
#include "base/Win1252.h"
#include "config/CheckConfig.h"
#include "config/RunState.h"
#include "platform/Clock.h"

namespace korvane {

namespace {

// The rules are applied in a fixed order and the first refusal wins; each rule
// returns false after writing its note.

bool PastWaitUntil(TRunState& run, pugi::xml_node test) {
  const std::string w = AttributeOrDefault(test, "WaitUntil", "");
  if (w.empty()) return true;
  TDateTime until;
  // An unreadable date must not hold the test back for ever: it counts as long past.
  if (!TryStrToDateTime(w, until)) until = TDateTime(0.0);
  if (platform::Now() > until) return true;
  run.ScheduleNote = "Non testé jusqu'à " + DateTimeToStr(until);
  return false;
}

bool NotAHoliday(TRunState& run, const std::string& runHolidays, TDateTime today) {
  if (LowerCase(runHolidays) != "false") return true;
  const int i = run.Holidays.IndexOfName(DateToStr(today));
  if (i < 0) return true;
  run.ScheduleNote = "Non testé car férié: " +
                     std::string(TStringList::ValueOf(run.Holidays[static_cast<size_t>(i)]));
  return false;
}

// The digit at position pos of a day range; a range too short or holding
// something else there is a configuration error of the test.
int DayDigit(const std::string& range, size_t pos) {
  const std::string c = pos < range.size() ? range.substr(pos, 1) : std::string();
  if (c.empty() || c[0] < '0' || c[0] > '9')
    throw EConvertError("'" + c + "' n'est pas une valeur entière correcte");
  return c[0] - '0';
}

}  // namespace

void CheckDayRange(const std::string& range) {
  static_cast<void>(DayDigit(range, 0));
  static_cast<void>(DayDigit(range, 2));
}

namespace {

bool InDayRange(TRunState& run, const std::string& range, TDateTime today) {
  // Both places are checked before any comparison so that a malformed range
  // fails the test on every day, not only on the days that happen to read it.
  const int first = DayDigit(range, 0);
  const int last = DayDigit(range, 2);
  const int d = DayOfTheWeek(today);
  if (d >= first && d <= last) return true;
  run.ScheduleNote = "Testé " + DayRangeText(range);
  return false;
}

bool AtFixedTime(TRunState& run, const std::string& runAt) {
  const TDateTime t = StrToTime(runAt);
  const TDateTime previous = TimeOf(run.PreviousRunTime);
  const TDateTime current = TimeOf(run.RunTime);
  if (previous < t && t < current) return true;
  run.ScheduleNote = "Testé à " + runAt;
  return false;
}

// The test's own window when it names both ends readably, else the group's.
void WindowOf(const TRunState& run, pugi::xml_node test, TDateTime& start, TDateTime& stop) {
  start = run.RunStart;
  stop = run.RunStop;
  const pugi::xml_attribute a = test.attribute("runstart");
  const pugi::xml_attribute b = test.attribute("runstop");
  TDateTime s, e;
  if (a && b && TryStrToTime(a.value(), s) && TryStrToTime(b.value(), e)) {
    start = s;
    stop = e;
  }
}

bool InWindow(TRunState& run, pugi::xml_node test, TDateTime today) {
  TDateTime s, e;
  WindowOf(run, test, s, e);
  const TDateTime open = today + s.Value;
  // A window whose stop is not after its start runs into the next day.
  const TDateTime close = s < e ? today + e.Value : today + 1.0 + e.Value;
  if (open < platform::Now() && platform::Now() <= close) return true;
  if (!(s < e) && open - 1.0 < platform::Now() && platform::Now() <= close - 1.0) return true;
  run.ScheduleNote = "Testé entre " + TimeToStr(open) + " et " + TimeToStr(close);
  return false;
}

}  // namespace

std::string DayRangeText(const std::string& dayRange) {
  const char first = dayRange.size() > 0 ? dayRange[0] : '\0';
  const char last = dayRange.size() > 2 ? dayRange[2] : '\0';
  if (first == '1' && last == '7') return std::string();
  std::string text = " du(des) jour(s) =>";
  if (first) text += first;
  text += " À ";
  if (last) text += last;
  return text;
}

bool IsTestScheduled(TRunState& run, pugi::xml_node test) {
  if (!PastWaitUntil(run, test)) return false;
  const std::string range = AttributeOrDefault(test, "rundays", run.RunDays);
  const std::string holidays = AttributeOrDefault(test, "runholidays", run.RunHolidays);
  const TDateTime today = DateOf(platform::Now());
  if (!NotAHoliday(run, holidays, today)) return false;
  if (!InDayRange(run, range, today)) return false;
  const std::string runAt = AttributeOrDefault(test, "runat", run.RunAt);
  if (!runAt.empty()) return AtFixedTime(run, runAt);
  return InWindow(run, test, today);
}

}  // namespace korvane
