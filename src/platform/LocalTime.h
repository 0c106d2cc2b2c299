// The station's time zone: the local wall-clock date-time of an instant and
// back. Every local date-time of the agent (the clock, file dates) comes from
// here, so one instant reads the same wherever the agent meets it.
#pragma once

#include <cstdint>

#include "base/DateTime.h"

namespace korvane::platform {

// The local date-time of a Unix time (seconds and nanoseconds, the part below
// a millisecond dropped), with the offset from UTC that the station's zone had
// at that instant. EConvertError when the result lies outside what a date-time
// holds (before year 1, after year 9999).
TDateTime UnixToLocalDateTime(int64_t seconds, int64_t nanoseconds = 0);

// The Unix time (whole seconds) of a local date-time. A local time that occurs
// twice (the hour repeated when summer time ends) gives one of its two
// instants; one that never occurs (the hour skipped) gives an instant next to it.
int64_t LocalDateTimeToUnix(TDateTime localTime);

}  // namespace korvane::platform
