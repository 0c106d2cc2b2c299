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

}  // namespace korvane::platform
