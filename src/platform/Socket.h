// What the network checks need of the system's sockets: names resolved within
// a bound, and one TCP connection that reads lines. Nothing here waits without
// a bound, so a peer that never answers costs a check its time-outs, never the
// agent's tick. Host names and every message are Windows-1252 text.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Exceptions.h"

namespace korvane::platform {

// Errors of the network layer. The kinds name what went wrong, as error lines
// show them; every one of them is an ESocketError.
class ESocketError : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "ESocketError"; }
};
// A host name that does not resolve, or whose resolution did not end in time.
class EHostNotFound : public ESocketError {
 public:
  using ESocketError::ESocketError;
  const char* ClassName() const override { return "EHostNotFound"; }
};
// No connection within the time allowed for setting it up.
class EConnectTimeout : public ESocketError {
 public:
  using ESocketError::ESocketError;
  const char* ClassName() const override { return "EConnectTimeout"; }
};
// The peer did not send what was awaited within the time allowed for it.
class EReadTimeout : public ESocketError {
 public:
  using ESocketError::ESocketError;
  const char* ClassName() const override { return "EReadTimeout"; }
};
// The peer closed the connection while an answer was awaited.
class EConnectionClosed : public ESocketError {
 public:
  using ESocketError::ESocketError;
  const char* ClassName() const override { return "EConnectionClosed"; }
};

// One IPv4 or IPv6 address, in network byte order.
struct IpAddress {
  enum class Family { IPv4, IPv6 };
  Family family = Family::IPv4;
  std::array<uint8_t, 16> bytes{};  // IPv4 uses the first four

  // The numeric form: "127.0.0.1", "::1".
  std::string ToString() const;
  friend bool operator==(const IpAddress&, const IpAddress&) = default;
};

// Which addresses a resolution should give.
enum class AddressWanted { Any, IPv4Only };

// The addresses of `host` (a name, or an address written as digits), in the
// order the system prefers for connecting; never empty. A numeric address is
// read at once. A name is looked up within `timeoutMs` milliseconds: a look-up
// that is still going on then is abandoned (left to end on its own, its answer
// dropped), so a dead name server holds the caller no longer than the bound.
// Raises EHostNotFound when the name does not resolve, holds a NUL byte, or
// the bound passes first.
std::vector<IpAddress> ResolveHost(const std::string& host, int timeoutMs,
                                   AddressWanted wanted = AddressWanted::Any);

// A TCP connection to a server, closed when the object goes. Move-only.
class TcpConnection {
 public:
  TcpConnection();  // connected to nothing
  ~TcpConnection();
  TcpConnection(TcpConnection&&) noexcept;
  TcpConnection& operator=(TcpConnection&&) noexcept;
  TcpConnection(const TcpConnection&) = delete;
  TcpConnection& operator=(const TcpConnection&) = delete;

  // Connects to `port` of the first address of `addresses` that accepts, trying
  // them in order, all within `timeoutMs` milliseconds in total. `host` names
  // the server in messages. A connection already open is closed first. Raises
  // EConnectTimeout when the time runs out, ESocketError when every address
  // refused or could not be reached.
  void Connect(const std::string& host, const std::vector<IpAddress>& addresses, uint16_t port,
               int timeoutMs);
  [[nodiscard]] bool IsConnected() const;

  // Sends all of `bytes` within `timeoutMs` milliseconds. Raises ESocketError
  // when the connection broke or took nothing in that time; it is then closed.
  void Send(std::string_view bytes, int timeoutMs);

  // Tells the peer that nothing more will be sent (a half-close: the peer
  // reads the end of the data, and what it sends back can still be received),
  // for protocols whose message ends with the sender's side of the
  // connection. Raises ESocketError when the connection broke; it is then
  // closed.
  void ShutdownSend();

  // The next line the peer sends, without its LF and a CR before it. The whole
  // line must come within `timeoutMs` milliseconds, however the peer spreads
  // it out, and hold at most `maxLength` bytes. Raises EReadTimeout,
  // EConnectionClosed (the peer closed first) or ESocketError (a line too
  // long, a broken connection); after any of them the connection is closed,
  // since what the peer sends next can no longer be matched to a request.
  std::string ReadLine(int timeoutMs, size_t maxLength);

  // The bytes that have come from the peer and were not handed out yet, at
  // most `maxBytes` (at least 1) of them, waiting at most `timeoutMs`
  // milliseconds for the first of them. Empty when the peer closed the
  // connection in good order (an answer that ends with its connection); the
  // connection is then closed. Raises EReadTimeout or ESocketError as
  // ReadLine does, closing the connection too.
  std::string Receive(int timeoutMs, size_t maxBytes);

  // Closes the connection without a word to the peer; does nothing when none
  // is open.
  void Close();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace korvane::platform
