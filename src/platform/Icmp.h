// ICMP echo: one request at a time, each answered by what came back for it
// within a time-out. The ping check sends its series through this; tests
// install an ICMP of their own. Only IPv4 is pinged.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Installed.h"
#include "platform/Socket.h"  // IpAddress, ESocketError

namespace korvane::platform {

// What came back for one echo request. The numbers of the first four are the
// ones the ping check writes in its reply messages.
enum class EchoStatus : uint8_t {
  Reply = 0,        // an echo reply arrived
  TimedOut = 2,     // nothing came within the time-out
  Unreachable = 3,  // destination unreachable
  TtlExceeded = 4,  // time to live exceeded in transit
  // An answer to this request of another ICMP type, or one too short to read;
  // the series cannot go on as an echo series.
  NotEcho = 255,
};

struct EchoReply {
  EchoStatus Status = EchoStatus::TimedOut;
  uint8_t Type = 0;       // ICMP type of the answer (0 with no answer)
  uint8_t Code = 0;       // its code
  uint16_t Sequence = 0;  // the request's sequence number
  uint32_t Bytes = 0;     // size of the ICMP message received (0 with no answer)
  // Who answered: the pinged host, or a router on the way for an error;
  // "0.0.0.0" when nothing came.
  std::string From = "0.0.0.0";
  uint8_t Ttl = 0;      // time to live of the answer as it arrived (0 when unknown)
  uint32_t TimeMs = 0;  // from the request to its answer; the time waited when none came
};

// A series of echo requests to one address, with sequence numbers 1, 2, ...
// Answers are matched to this series' own requests (identifier, sequence and
// the request's data), so another program's echo traffic never counts.
class IEchoClient {
 public:
  virtual ~IEchoClient() = default;
  // Sends the next request and waits up to `timeoutMs` milliseconds for its
  // answer; an answer to an earlier request of the series is passed over.
  // Raises ESocketError when the request cannot be sent (no route, ...).
  virtual EchoReply Echo(uint32_t timeoutMs) = 0;
};

class IIcmp {
 public:
  virtual ~IIcmp() = default;
  // A series of echo requests to `to` (an IPv4 address). Raises ESocketError
  // when the system lets this process send no ICMP echo at all; the message
  // says what would allow it.
  virtual std::unique_ptr<IEchoClient> OpenEchoClient(const IpAddress& to) = 0;
};

// The system's ICMP.
IIcmp& SystemIcmp();

// The ICMP the checks use; the system's unless a test installed another.
inline IIcmp& Icmp() {
  return TInstalled<IIcmp, SystemIcmp>::Get();
}
// Installs an ICMP (nullptr restores the system's); returns the previous one.
inline IIcmp* SetIcmp(IIcmp* icmp) {
  return TInstalled<IIcmp, SystemIcmp>::Set(icmp);
}

}  // namespace korvane::platform
