// The system's log of events, where an administrator looks for the program's
// errors and warnings: the Windows event log, syslog on POSIX.
#pragma once

#include <memory>
#include <string>

namespace korvane::platform {

enum class EventType { Error, Warning, Information };

class IEventSource {
 public:
  virtual ~IEventSource() = default;
  // Reports one event; a failure is silent (the event log is the last resort
  // for diagnostics, so there is nowhere left to report it).
  virtual void Report(EventType type, const std::string& text) = 0;
};

// Registers the program as a source of events under `sourceName`
// (Windows-1252); null when the system refuses.
std::unique_ptr<IEventSource> RegisterEventSource(const std::string& sourceName);

}  // namespace korvane::platform
