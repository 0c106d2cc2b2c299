#include <windows.h>

#include "platform/Clock.h"
#include "platform/LocalTime.h"
#include "platform/win32/Win32Common.h"

namespace korvane::platform {
namespace {

// The system time as GetLocalTime reads it (same source, same resolution),
// taken as an instant and made local by the one conversion every local time
// of the agent goes through.
class WindowsClock : public IClock {
 public:
  TDateTime Now() override {
    FILETIME ft;
    ::GetSystemTimeAsFileTime(&ft);
    int64_t seconds = 0, nanoseconds = 0;
    FileTimeToUnix(ft, seconds, nanoseconds);
    return UnixToLocalDateTime(seconds, nanoseconds);
  }
  void Sleep(int ms) override {
    if (ms > 0) ::Sleep(static_cast<DWORD>(ms));
  }
};

}  // namespace

IClock& SystemClock() {
  static WindowsClock clock;
  return clock;
}

}  // namespace korvane::platform
