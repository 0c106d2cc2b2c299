/*
 * Clock returns the clock installed by SetClock, or the system clock while none is installed.
 */
#include "platform/Clock.h"

namespace korvane::platform {
namespace {
IClock* g_clock = nullptr;
}

IClock& Clock() {
  return g_clock ? *g_clock : SystemClock();
}

IClock* SetClock(IClock* clock) {
  IClock* previous = g_clock;
  g_clock = clock;
  return previous;
}

}  // namespace korvane::platform
