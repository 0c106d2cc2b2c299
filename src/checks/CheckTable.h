// The dispatch table: the check families this build has, one line each, and
// the test types they measure.
#pragma once

#include <cstdint>

#include "checks/CheckFamily.h"

namespace korvane {

// The entry of a type, or nullptr when this build has no check for it.
const CheckEntry* FindCheck(int32_t type);

// Hands each family its settings from the station's settings file.
void ReadCheckSettings(TCheckRun& run, const TIniFile& ini);

}  // namespace korvane
