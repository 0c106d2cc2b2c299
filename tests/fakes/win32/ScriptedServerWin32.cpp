// The scripted server's socket calls on Winsock.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <stdexcept>
#include <string>

#include "fakes/ScriptedServerSystem.h"

namespace korvane::testkit::server_system {

namespace {

SOCKET Sock(Socket s) {
  return static_cast<SOCKET>(s);
}

std::string WinsockError(const char* step) {
  return std::string(step) + ": Winsock error " + std::to_string(::WSAGetLastError());
}

void EnsureWinsock() {
  // The static initialiser runs WSAStartup once per process. Its result is kept, so a failed start
  // is reported again on each later call instead of being retried.
  static const int rc = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data);
  }();
  if (rc != 0) throw std::runtime_error("WSAStartup: error " + std::to_string(rc));
}

sockaddr_in LoopbackAddress(uint16_t port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sa.sin_port = htons(port);
  return sa;
}

}  // namespace

Socket BoundSocket(uint16_t& port) {
  // Winsock must be started before socket(); only the first call starts it.
  EnsureWinsock();
  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) throw std::runtime_error(WinsockError("socket"));
  sockaddr_in sa = LoopbackAddress(0);
  int len = sizeof sa;
  if (::bind(s, reinterpret_cast<sockaddr*>(&sa), len) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
    // The message is built before closesocket, which could change WSAGetLastError.
    const std::string why = WinsockError("bind");
    ::closesocket(s);
    throw std::runtime_error(why);
  }
  port = ntohs(sa.sin_port);
  return static_cast<Socket>(s);
}

void Listen(Socket listener, int backlog) {
  if (::listen(Sock(listener), backlog) != 0) throw std::runtime_error(WinsockError("listen"));
}

Socket Accept(Socket listener) {
  // A failure returns INVALID_SOCKET, cast to Socket.
  return static_cast<Socket>(::accept(Sock(listener), nullptr, nullptr));
}

void Close(Socket s) {
  ::closesocket(Sock(s));
}

bool WaitReadable(Socket s, int ms) {
  fd_set ready;
  FD_ZERO(&ready);
  FD_SET(Sock(s), &ready);
  // ms is split into seconds and microseconds, so 1500 gives 1 s and 500000 us.
  timeval tv{ms / 1000, (ms % 1000) * 1000};
  // Winsock ignores the first argument of select. True only when the socket became readable before
  // the timeout.
  return ::select(0, &ready, nullptr, nullptr, &tv) > 0;
}

void WaitWritable(Socket s, int ms) {
  fd_set ready;
  FD_ZERO(&ready);
  FD_SET(Sock(s), &ready);
  timeval tv{ms / 1000, (ms % 1000) * 1000};
  (void)::select(0, nullptr, &ready, nullptr, &tv);
}

void Send(Socket s, const std::string& bytes) {
  (void)::send(Sock(s), bytes.data(), static_cast<int>(bytes.size()), 0);
}

long Receive(Socket s, char* bytes, size_t size) {
  // recv gives the byte count, 0 when the peer closed the connection, or SOCKET_ERROR.
  return ::recv(Sock(s), bytes, static_cast<int>(size), 0);
}

Socket RequestConnection(uint16_t port) {
  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return kNoSocket;
  // FIONBIO makes the socket non-blocking, so connect returns at once while the connection is
  // still being made; both results go unchecked.
  u_long nonBlocking = 1;
  ::ioctlsocket(s, FIONBIO, &nonBlocking);
  const sockaddr_in sa = LoopbackAddress(port);
  (void)::connect(s, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
  return static_cast<Socket>(s);
}

}  // namespace korvane::testkit::server_system
