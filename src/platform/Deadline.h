// Bounds in time for the waits of the platform layer: a deadline set once,
// then what is left of it for each wait on the way.
#pragma once

#include <algorithm>
#include <chrono>

namespace korvane::platform {

using SteadyClock = std::chrono::steady_clock;

inline SteadyClock::time_point DeadlineIn(int timeoutMs) {
  return SteadyClock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
}

// What is left of a bound that ends at `deadline`, in whole milliseconds
// rounded up, so that a wait never returns a hair early and loops.
inline int MillisecondsLeft(SteadyClock::time_point deadline) {
  const auto left = deadline - SteadyClock::now();
  if (left <= SteadyClock::duration::zero()) return 0;
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

// The pace of something done at regular steps during a wait (the window's
// events while a tool runs): due once a step; a step that the work itself
// overran is not made up for with a burst.
class StepPace {
 public:
  explicit StepPace(int stepMs)
      : step_(std::chrono::milliseconds(stepMs)), next_(SteadyClock::now() + step_) {}
  [[nodiscard]] bool Due() const { return SteadyClock::now() >= next_; }
  // Call after the step's work: sets the next step.
  void Done() {
    next_ += step_;
    const auto now = SteadyClock::now();
    if (next_ <= now) next_ = now + step_;
  }
  SteadyClock::time_point Next() const { return next_; }

 private:
  SteadyClock::duration step_;
  SteadyClock::time_point next_;
};

}  // namespace korvane::platform
