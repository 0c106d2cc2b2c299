// The dispatch table of test types: the label handed to fCheck and the check
// routine that measures. Each check family enters its own types.
#pragma once

#include <cstdint>
#include <string>

#include "checks/fCheck.h"

namespace korvane {

struct CheckEntry {
  std::string TypeLabel;
  TCheckRoutine Routine;
};

// The entry of a type, or nullptr when this build has no check for it.
const CheckEntry* FindCheck(int32_t type);

}  // namespace korvane
