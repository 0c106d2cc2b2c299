// A POSIX program keeps the terminal and the streams of whoever started it.
#include <cstdio>

#include "platform/Console.h"

namespace korvane::platform {

void UseStartingConsole() {}

bool WriteStandardOutputBytes(std::string_view bytes) {
  const bool whole = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
  return std::fflush(stdout) == 0 && whole;
}

}  // namespace korvane::platform
