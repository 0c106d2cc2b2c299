// Stop requests on Windows come from the console (Ctrl+C, Ctrl+Break, the
// window closed, logoff, shutdown). A test cannot send one: the event would
// reach every process of the console, the test runner too, and under Wine a
// process started without a terminal has no console at all. What is tested
// here is the side the program sees without a request.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/StopSignals.h"

namespace korvane::platform {
namespace {

TEST(StopSignalsWin32, WithoutARequestAWaitLastsItsTime) {
  StopSignals stop;
  EXPECT_FALSE(stop.Requested());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(stop.Wait(200));
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(150));
  EXPECT_LT(waited, std::chrono::seconds(5));
  EXPECT_FALSE(stop.Requested());
}

// No handle for an event loop to watch: the window's loop asks Requested().
TEST(StopSignalsWin32, NoWakeDescriptor) {
  StopSignals stop;
  EXPECT_EQ(stop.WakeDescriptor(), -1);
  StopSignals second;  // holders may live side by side
  EXPECT_FALSE(second.Requested());
}

}  // namespace
}  // namespace korvane::platform
