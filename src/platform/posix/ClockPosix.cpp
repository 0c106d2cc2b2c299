#include <errno.h>
#include <time.h>

#include "platform/Clock.h"
#include "platform/LocalTime.h"

namespace korvane::platform {
namespace {

class PosixClock : public IClock {
 public:
  TDateTime Now() override {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return UnixToLocalDateTime(ts.tv_sec, ts.tv_nsec);
  }
  void Sleep(int ms) override {
    if (ms <= 0) return;
    timespec left{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    // A signal cuts the wait short; the rest is waited out.
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
  }
};

}  // namespace

IClock& SystemClock() {
  static PosixClock clock;
  return clock;
}

}  // namespace korvane::platform
