// What the socket implementations of every system share: the name that
// messages give a server, the bounded wait for a name look-up, the framing of
// received bytes into lines, and the texts of the errors. Only the calls to
// the system's sockets differ from one system to the other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Socket.h"

namespace korvane::platform::socket_common {

// "host:port", with an IPv6 address in brackets so that its port stands apart.
std::string Endpoint(const std::string& host, uint16_t port);

// Raises EHostNotFound for a host name that no look-up may be asked for: an
// empty one, or one holding a NUL byte (the system would read a shorter name).
void CheckHostName(const std::string& host);

// Adds `address` to `list` unless it is there already: a look-up may give one
// address several times.
void AddOnce(std::vector<IpAddress>& list, const IpAddress& address);

// What one look-up of the system found: the addresses, or why none.
struct LookupAnswer {
  bool Found = false;
  std::vector<IpAddress> Addresses;
  std::string Failure;  // the system's reason when not found
};

// Runs `lookup` on a thread of its own and waits for it at most `timeoutMs`
// milliseconds. A look-up still going on then is abandoned: it ends on its
// own and its answer is dropped. Returns the addresses; raises EHostNotFound
// naming `host` when the look-up failed, found nothing or did not end in time.
std::vector<IpAddress> LookUpWithin(const std::string& host, int timeoutMs,
                                    std::function<LookupAnswer()> lookup);

// Bytes received from a peer and not handed out yet, cut into lines.
class LineBuffer {
 public:
  enum class Take { Line, NeedMore, TooLong };
  // The next whole line, without its LF and a CR before it, when one is there
  // and holds at most `maxLength` bytes. TooLong as soon as the line under way
  // is known to be longer, even before its end has come.
  Take TakeLine(size_t maxLength, std::string& line);
  // Up to `maxBytes` of the bytes received, taken out of the buffer.
  std::string TakeBytes(size_t maxBytes);
  [[nodiscard]] bool Empty() const { return buffer_.empty(); }
  void Append(const char* bytes, size_t size) { buffer_.append(bytes, size); }
  void Clear() {
    buffer_.clear();
    scanned_ = 0;
  }

 private:
  std::string buffer_;
  size_t scanned_ = 0;  // bytes known to hold no LF
};

// The errors of a connection to `endpoint`, as the implementations raise them.
EConnectTimeout ConnectTimedOut(const std::string& endpoint, int timeoutMs);
ESocketError ConnectFailed(const std::string& endpoint, const std::string& reason);
ESocketError SendBlocked(const std::string& endpoint, int timeoutMs);
ESocketError SendFailed(const std::string& endpoint, const std::string& reason);
ESocketError LineTooLong(const std::string& endpoint, size_t maxLength);
EReadTimeout ReadTimedOut(const std::string& endpoint, int timeoutMs);
EConnectionClosed ClosedByPeer(const std::string& endpoint);
ESocketError ReadFailed(const std::string& endpoint, const std::string& reason);
ESocketError NotConnected();

// The reason given when a connection had no address to try.
inline const char* const kNoAddress = "aucune adresse";

}  // namespace korvane::platform::socket_common
