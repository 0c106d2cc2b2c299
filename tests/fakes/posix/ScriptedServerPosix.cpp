// The scripted server's socket calls on POSIX.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "fakes/ScriptedServerSystem.h"

namespace korvane::testkit::server_system {

namespace {

// Socket holds the descriptor itself here, so the conversion is a plain cast.
int Fd(Socket s) {
  return static_cast<int>(s);
}

// Reads errno at once, giving for example "bind: Address already in use".
std::runtime_error Failed(const char* step) {
  return std::runtime_error(std::string(step) + ": " + std::strerror(errno));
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
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw Failed("socket");
  // Port 0 lets the system choose a free port, and getsockname then reads back the one it picked.
  sockaddr_in sa = LoopbackAddress(0);
  socklen_t len = sizeof sa;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), len) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
    // The error is built before close, which could change errno.
    const std::runtime_error why = Failed("bind");
    ::close(fd);
    throw why;
  }
  port = ntohs(sa.sin_port);
  return fd;
}

void Listen(Socket listener, int backlog) {
  if (::listen(Fd(listener), backlog) != 0) throw Failed("listen");
}

Socket Accept(Socket listener) {
  // With no flags, the accepted socket blocks and lacks SOCK_CLOEXEC. A failure returns -1 as the
  // Socket.
  return ::accept4(Fd(listener), nullptr, nullptr, 0);
}

void Close(Socket s) {
  ::close(Fd(s));
}

bool WaitReadable(Socket s, int ms) {
  pollfd p{Fd(s), POLLIN, 0};
  // True only when poll reports the socket readable before ms runs out; a timeout or error gives
  // false.
  return ::poll(&p, 1, ms) > 0;
}

void WaitWritable(Socket s, int ms) {
  pollfd p{Fd(s), POLLOUT, 0};
  (void)::poll(&p, 1, ms);
}

// MSG_NOSIGNAL keeps a send to a closed peer from raising SIGPIPE, and the result is dropped,
// short sends included.
void Send(Socket s, const std::string& bytes) {
  (void)::send(Fd(s), bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

long Receive(Socket s, char* bytes, size_t size) {
  return static_cast<long>(::recv(Fd(s), bytes, size, 0));
}

Socket RequestConnection(uint16_t port) {
  // Non-blocking, so connect returns at once while the connection is still being made; its result
  // is left unchecked.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return kNoSocket;
  const sockaddr_in sa = LoopbackAddress(port);
  (void)::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
  return fd;
}

}  // namespace korvane::testkit::server_system
