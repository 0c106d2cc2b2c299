// The system's text for an error number, as the agent's Windows-1252.
#pragma once

#include <cstring>
#include <string>

#include "base/Win1252.h"

namespace korvane::platform {

inline std::string ErrnoText(int err) {
  return Utf8ToWin1252(std::strerror(err));
}

}  // namespace korvane::platform
