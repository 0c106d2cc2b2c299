// What the POSIX event log adds to its interface, for tests of this platform
// only: events are syslog datagrams, and a test can receive them itself.
#pragma once

#include <string>

namespace korvane::platform {

// The syslog socket the events go to, /dev/log unless a test points them at a
// socket of its own; empty restores the default.
void SetEventLogTarget(const std::string& socketPath);

}  // namespace korvane::platform
