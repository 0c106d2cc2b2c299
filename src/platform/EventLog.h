// The system's log of events, where an administrator looks for the program's
// errors and warnings: the Windows event log, syslog on POSIX.
#pragma once

#include <memory>
#include <string>

#include "platform/Outcome.h"

namespace korvane::platform {

enum class EventType { Error, Warning, Information };

class IEventSource {
 public:
  virtual ~IEventSource() = default;
  // Reports one event; a failure when the system did not take it (the
  // caller, for whom the event log is often the last resort, decides whether
  // anybody is left to tell).
  virtual Outcome Report(EventType type, const std::string& text) = 0;
};

// Registers the program as a source of events under `sourceName`
// (Windows-1252) into `source`; a failure, with `source` null, when the system
// refuses.
Outcome RegisterEventSource(const std::string& sourceName, std::unique_ptr<IEventSource>& source);

}  // namespace korvane::platform
