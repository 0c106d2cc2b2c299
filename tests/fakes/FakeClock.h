// A clock that only moves when told to, and a scope that installs one, so that
// tests drive time by hand instead of sleeping.
#pragma once

#include <vector>

#include "platform/Clock.h"

namespace korvane::platform {

// A clock that only moves when told to.
class FakeClock : public IClock {
 public:
  explicit FakeClock(TDateTime start = TDateTime()) : now_(start) {}
  TDateTime Now() override { return now_; }
  // Moves the time on instead of waiting, and keeps the wait for the test.
  void Sleep(int ms) override {
    Slept.push_back(ms);
    AdvanceSeconds(ms / 1000.0);
  }
  std::vector<int> Slept;  // every wait asked for, in order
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
