// What the station-identity helpers need of the system: the computer's name and
// the remote session the program may run in. On Windows a remote session is a
// remote desktop session; on POSIX it is an SSH session, whose client is the
// address the session came from.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Installed.h"

namespace korvane::platform {

class IStation {
 public:
  virtual ~IStation() = default;
  // The computer's own name (Windows-1252) in upper case, as Windows reports
  // it, without any domain part: on POSIX the host name up to its first ".".
  virtual std::string ComputerName() = 0;
  // True when the program runs inside a remote session.
  [[nodiscard]] virtual bool IsRemoteSession() = 0;
  // One text item of the current remote session, by the terminal services class
  // number (5 user name, 10 client name, ...), as the system gives it (on
  // Windows with its terminating NUL: the callers trim it); false when the
  // system cannot tell it.
  [[nodiscard]] virtual bool QuerySessionInformation(uint8_t infoClass, std::string& text) = 0;
};

// The running system.
IStation& SystemStation();

// The station the program reads; the system's unless a test installed another.
inline IStation& Station() {
  return TInstalled<IStation, SystemStation>::Get();
}
// Installs a station (nullptr restores the system's); returns the previous one.
inline IStation* SetStation(IStation* station) {
  return TInstalled<IStation, SystemStation>::Set(station);
}

// Terminal services class numbers the helpers use.
constexpr uint8_t kSessionUserName = 5;
constexpr uint8_t kSessionClientName = 10;

}  // namespace korvane::platform
