// The one source of "now" for the whole agent. Tests install a FakeClock and move
// it by hand, so a simulated day of ticks runs without any waiting.
#pragma once

#include "support/DateTime.h"

namespace korvane::platform {

class IClock {
 public:
  virtual ~IClock() = default;
  // The local wall-clock date-time.
  virtual TDateTime Now() = 0;
};

// The operating system's clock.
IClock& SystemClock();

// The clock the agent reads; the system clock unless a test installed another.
IClock& Clock();
// Installs a clock (nullptr restores the system clock); returns the previous one.
IClock* SetClock(IClock* clock);

inline TDateTime Now() { return Clock().Now(); }

// A clock that only moves when told to.
class FakeClock : public IClock {
 public:
  explicit FakeClock(TDateTime start = TDateTime()) : now_(start) {}
  TDateTime Now() override { return now_; }
  void Set(TDateTime t) { now_ = t; }
  void AdvanceSeconds(double s) { now_ = now_ + s / 86400.0; }
  void AdvanceMinutes(double m) { now_ = now_ + m / 1440.0; }

 private:
  TDateTime now_;
};

// Installs a clock for the life of a scope (tests).
class ScopedClock {
 public:
  explicit ScopedClock(IClock& clock) : previous_(SetClock(&clock)) {}
  ~ScopedClock() { SetClock(previous_); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  IClock* previous_;
};

}  // namespace korvane::platform
