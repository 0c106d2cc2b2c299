// A client of the status page for its tests: one request over a real
// connection to 127.0.0.1, and everything the server sent until it closed.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Socket.h"
#include "platform/SocketServer.h"

namespace korvane::testkit {

inline platform::TcpConnection ConnectLocal(uint16_t port) {
  platform::TcpConnection c;
  c.Connect("127.0.0.1", {*platform::NumericAddress("127.0.0.1")}, port, 2000);
  return c;
}

// All the server sends on `c` until it closes, within `timeoutMs` for each
// part.
inline std::string ReadToEnd(platform::TcpConnection& c, int timeoutMs = 3000) {
  std::string all;
  for (std::string part = c.Receive(timeoutMs, 65536); !part.empty();
       part = c.Receive(timeoutMs, 65536))
    all += part;
  return all;
}

inline std::string Fetch(uint16_t port, const std::string& request) {
  platform::TcpConnection c = ConnectLocal(port);
  c.Send(request, 2000);
  return ReadToEnd(c);
}

inline std::string Get(uint16_t port, const std::string& path, const std::string& extra = "") {
  return Fetch(port, "GET " + path + " HTTP/1.1\r\nHost: x\r\n" + extra + "\r\n");
}

// The body of a whole answer.
inline std::string BodyOf(const std::string& answer) {
  const size_t end = answer.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

}  // namespace korvane::testkit
