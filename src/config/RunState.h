// The run state: what the report run, the scheduling rules and the check
// routines read and write about the group and the test under way. The model of
// the main window builds on it; the layers below the application only see this.
#pragma once

#include <cstdint>
#include <string>

#include "base/DateTime.h"
#include "base/StringList.h"

namespace korvane {

struct TRunState {
  std::string ConfigFileName;
  // Until a group is read, the group defaults hold.
  TDateTime RunStart{0.0}, RunStop{(86400.0 - 1.0) / 86400.0};
  std::string RunDays = "1-7", RunAt, RunHolidays = "false";
  bool ForceGreen = false;
  bool PreTestPassed = false;
  TStringList Holidays;
  std::string ScheduleNote;
  TDateTime PreviousRunTime{-1.0};  // the sentinel: time of day 00:00:00
  TDateTime RunTime;
  TStringList LastResults;
  uint32_t LimitYellow = 0;
  uint32_t LimitRed = 0;
};

}  // namespace korvane
