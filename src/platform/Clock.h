// The one source of "now" for the whole agent. Tests install a clock of their
// own and move it by hand, so a simulated day of ticks runs without any waiting.
#pragma once

#include "base/DateTime.h"
#include "platform/Installed.h"

namespace korvane::platform {

class IClock {
 public:
  virtual ~IClock() = default;
  // The local wall-clock date-time.
  virtual TDateTime Now() = 0;
  // Blocks the calling thread for about `ms` milliseconds (a fake clock moves
  // on by that much instead).
  virtual void Sleep(int ms) = 0;
};

// The operating system's clock.
IClock& SystemClock();

// The clock the agent reads; the system clock unless a test installed another.
inline IClock& Clock() {
  return TInstalled<IClock, SystemClock>::Get();
}
// Installs a clock (nullptr restores the system clock); returns the previous one.
inline IClock* SetClock(IClock* clock) {
  return TInstalled<IClock, SystemClock>::Set(clock);
}

inline TDateTime Now() {
  return Clock().Now();
}

}  // namespace korvane::platform
