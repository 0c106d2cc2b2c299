// Whether a test that passed its run-interval gate may run now: waiting date,
// holidays, week days, fixed run time or daily window.
#pragma once

#include <pugixml.hpp>
#include <string>

namespace korvane {

struct TRunState;

// True when the test may run now; when false, run.ScheduleNote tells why.
bool IsTestScheduled(TRunState& run, pugi::xml_node test);

// Raises the test's error (EConvertError) for a day range the schedule cannot
// read: shorter than three characters, or no digit first or third.
void CheckDayRange(const std::string& dayRange);

// Empty for the whole week ("1" first, "7" third); otherwise
// " du(des) jour(s) =>" + first character + " À " + third character.
std::string DayRangeText(const std::string& dayRange);

}  // namespace korvane
