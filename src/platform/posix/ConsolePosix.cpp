// A POSIX program keeps the terminal and the streams of whoever started it.
#include "platform/Console.h"

namespace korvane::platform {

void UseStartingConsole() {}

}  // namespace korvane::platform
