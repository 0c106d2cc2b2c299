// What every implementation of the file system shares.
#include "platform/FileSystem.h"

#include "base/Exceptions.h"
#include "platform/LocalTime.h"

namespace korvane::platform {

TDateTime FileTimeToLocal(int64_t seconds, int64_t nanoseconds) {
  try {
    return UnixToLocalDateTime(seconds, nanoseconds);
  } catch (const EConvertError&) {
    // Out of range: any Unix time after 1970 that no date-time holds lies past
    // year 9999, any one before lies before year 1.
    return seconds > 0 ? EncodeDateTime({9999, 12, 31, 23, 59, 59, 999})
                       : EncodeDateTime({1, 1, 1, 0, 0, 0, 0});
  }
}

}  // namespace korvane::platform
