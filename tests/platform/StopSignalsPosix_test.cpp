#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>

#include <cstdlib>
#include <initializer_list>
#include <string>

#include "platform/StopSignals.h"

namespace korvane::platform {
namespace {

// Each case runs in a child process of its own: a stop signal that got through
// would end the test program.
struct PendingCase {
  const char* name;
  std::initializer_list<int> signals;
  int waits;  // requests read before the holder ends
};

const PendingCase kPending[] = {
    {"SIGTERM", {SIGTERM}, 0},
    {"SIGINT", {SIGINT}, 0},
    {"SIGHUP", {SIGHUP}, 0},
    {"all three", {SIGTERM, SIGINT, SIGHUP}, 0},
    {"SIGTERM and SIGINT, one read", {SIGTERM, SIGINT}, 1},
    {"all three, one read", {SIGTERM, SIGINT, SIGHUP}, 1},
};

// A request still pending when the holder ends (one that came during the last
// piece of work, or a second one after the request that ended the run) is
// taken, not let through: the program then ends its own way, loggers included.
TEST(StopSignalsDeathTest, RequestsPendingAtTheEndDoNotEndTheProcess) {
  for (const PendingCase& c : kPending) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          {
            StopSignals stop;
            for (int sig : c.signals) raise(sig);
            for (int i = 0; i < c.waits; ++i)
              if (!stop.Wait(0)) std::_Exit(5);
          }
          std::fputs("ended normally", stderr);
          std::exit(0);
        },
        ::testing::ExitedWithCode(0), "ended normally");
  }
}

TEST(StopSignalsDeathTest, HangUpIsAStopRequest) {
  EXPECT_EXIT(
      {
        StopSignals stop;
        raise(SIGHUP);
        std::_Exit(stop.Requested() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// What an event loop watches: ready once a request came, and the request is
// then read through Requested().
TEST(StopSignals, WakeDescriptorIsReadyOnARequest) {
  StopSignals stop;
  const int fd = stop.WakeDescriptor();
  ASSERT_GE(fd, 0);
  pollfd p{fd, POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 0), 0);
  ASSERT_EQ(raise(SIGTERM), 0);
  EXPECT_EQ(poll(&p, 1, 0), 1);
  EXPECT_TRUE(stop.Requested());
}

}  // namespace
}  // namespace korvane::platform
