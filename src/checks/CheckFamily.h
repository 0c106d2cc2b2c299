// What a check family brings to the dispatch table (checks/CheckTable.cpp):
// the test types it measures, each with its label and routine, and the
// reading of the station's settings it needs. A family keeps its state in
// the run's FamilyStates; nothing outside its folder names that state.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "checks/fCheck.h"

namespace korvane {

class TIniFile;

// The label handed to fCheck and the check routine that measures.
struct CheckEntry {
  std::string TypeLabel;
  TCheckRoutine Routine;
};

struct TCheckFamily {
  std::vector<std::pair<int32_t, CheckEntry>> Types;
  // Reads the family's settings from the station's settings file into its
  // state in `run`; empty when the family has none.
  std::function<void(TCheckRun& run, const TIniFile& ini)> ReadSettings;
};

}  // namespace korvane
