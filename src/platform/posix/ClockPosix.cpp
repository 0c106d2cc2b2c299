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
};

}  // namespace

IClock& SystemClock() {
  static PosixClock clock;
  return clock;
}

}  // namespace korvane::platform
