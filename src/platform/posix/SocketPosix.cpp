// The socket calls of POSIX systems: non-blocking descriptors, waits through
// poll().
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "base/Win1252.h"
#include "platform/SocketAddressing.h"
#include "platform/SocketSystem.h"
#include "platform/posix/ErrnoText.h"

namespace korvane::platform::socket_system {

using namespace socket_addressing;

namespace {

// EAI_SYSTEM means the cause is in errno; any other code has its own text from gai_strerror, which
// is UTF-8 and is turned into the agent's Windows-1252.
std::string LookupFailure(int rc, int err) {
  if (rc == EAI_SYSTEM) return ErrnoText(err);
  return Utf8ToWin1252(::gai_strerror(rc));
}

// The handle is the descriptor itself, as Open and Accept return it.
int Fd(SocketHandle socket) {
  return static_cast<int>(socket);
}

// The two names may share one value or differ; either means the non-blocking call could do nothing
// yet.
bool WouldBlock(int err) {
  return err == EAGAIN || err == EWOULDBLOCK;
}

}  // namespace

// POSIX sockets need no setup, so there is never a failure text.
bool Start(std::string&) {
  return true;
}

bool LookUp(const std::string& host, AddressWanted wanted, bool numericOnly,
            std::vector<IpAddress>& found, std::string& failure) {
  // ASCII text reads the same in both encodings, so only other text is converted.
  const std::string name = IsAscii(host) ? host : Win1252ToUtf8(host);
  const int rc = LookUpAddresses<addrinfo>(::getaddrinfo, ::freeaddrinfo, name.c_str(), wanted,
                                           numericOnly, found);
  // errno is read at once, before another call can change it; LookupFailure uses it only for
  // EAI_SYSTEM.
  if (rc != 0) failure = LookupFailure(rc, errno);
  return rc == 0;
}

std::string AddressText(const IpAddress& address) {
  return NumericText(address);
}

SocketHandle Open(IpAddress::Family family, std::string& error) {
  // Non-blocking and close-on-exec from the start: no later call on the socket waits, and the
  // waiting is done by WaitFor and WaitAny.
  const int fd =
      ::socket(SocketFamily(family), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) {
    error = ErrnoText(errno);
    return kNoSocket;
  }
  return fd;
}

void Close(SocketHandle socket) {
  ::close(Fd(socket));
}

Status Connect(SocketHandle socket, const IpAddress& address, uint16_t port, int& code) {
  socklen_t len = 0;
  const sockaddr_storage sa = SocketAddress(address, port, len);
  // A return of 0 means already connected; EINPROGRESS means still underway, and the caller waits
  // for writing, then asks ConnectResult.
  if (::connect(Fd(socket), reinterpret_cast<const sockaddr*>(&sa), len) == 0) return Status::Done;
  code = errno;
  return code == EINPROGRESS ? Status::WouldBlock : Status::Failed;
}

int ConnectResult(SocketHandle socket) {
  int err = 0;
  socklen_t errLen = sizeof err;
  // SO_ERROR holds the outcome of the pending connect, 0 on success; if getsockopt itself fails,
  // its own errno is given instead.
  if (::getsockopt(Fd(socket), SOL_SOCKET, SO_ERROR, &err, &errLen) != 0) err = errno;
  return err;
}

bool WaitFor(SocketHandle socket, Wait what, SteadyClock::time_point deadline) {
  const short events = what == Wait::Read ? POLLIN : POLLOUT;
  for (;;) {
    pollfd p{Fd(socket), events, 0};
    // The time left is asked again on each pass, so a wait cut by a signal resumes against the
    // same deadline.
    const int n = ::poll(&p, 1, MillisecondsLeft(deadline));
    if (n > 0) return true;
    if (n == 0) return false;
    if (errno != EINTR) return true;  // the call that follows reports the fault
  }
}

Status Send(SocketHandle socket, const char* bytes, size_t size, size_t& sent, int& code) {
  // MSG_NOSIGNAL: a peer that closed gives EPIPE here, not a signal that ends the agent.
  const ssize_t n = ::send(Fd(socket), bytes, size, MSG_NOSIGNAL);
  // A partial send is Done with sent below size; the caller sends the rest.
  if (n >= 0) {
    sent = static_cast<size_t>(n);
    return Status::Done;
  }
  code = errno;
  if (code == EINTR) return Status::Retry;
  return WouldBlock(code) ? Status::WouldBlock : Status::Failed;
}

bool ShutdownSend(SocketHandle socket, int& code) {
  if (::shutdown(Fd(socket), SHUT_WR) == 0) return true;
  code = errno;
  return false;
}

Status Receive(SocketHandle socket, char* bytes, size_t size, size_t& received, int& code) {
  const ssize_t n = ::recv(Fd(socket), bytes, size, 0);
  // A result of 0 with a nonzero size means the peer closed its side; it is still Done.
  if (n >= 0) {
    received = static_cast<size_t>(n);
    return Status::Done;
  }
  code = errno;
  if (code == EINTR) return Status::Retry;
  return WouldBlock(code) ? Status::WouldBlock : Status::Failed;
}

std::string ErrorText(int code) {
  return ErrnoText(code);
}

SocketHandle Listen(const IpAddress& address, uint16_t port, std::string& error, int& code) {
  // Opened through Open, the listener is non-blocking, so Accept gives kNoSocket when no
  // connection is waiting.
  const SocketHandle s = Open(address.family, error);
  if (s == kNoSocket) return kNoSocket;
  const int fd = Fd(s);
  // Another listener on the port still makes bind fail; only the connections
  // of an earlier run that linger after their end do not.
  const int on = 1;
  (void)::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  // An IPv6 listener then takes IPv6 only, leaving the port's IPv4 side to a listener of its own.
  if (address.family == IpAddress::Family::IPv6)
    (void)::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
  socklen_t len = 0;
  const sockaddr_storage sa = SocketAddress(address, port, len);
  // errno is kept before Close, which may change it.
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&sa), len) != 0 || ::listen(fd, 16) != 0) {
    code = errno;
    error = ErrnoText(code);
    Close(s);
    return kNoSocket;
  }
  return s;
}

uint16_t LocalPort(SocketHandle socket) {
  sockaddr_storage sa{};
  socklen_t len = sizeof sa;
  // With port 0 asked of Listen, the port the system chose is read back here; 0 means the query
  // failed.
  if (::getsockname(Fd(socket), reinterpret_cast<sockaddr*>(&sa), &len) != 0) return 0;
  return PortOf(sa);
}

SocketHandle Accept(SocketHandle listener) {
  for (;;) {
    // The accepted socket gets the same non-blocking and close-on-exec flags as Open gives.
    const int fd = ::accept4(Fd(listener), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) return fd;
    if (errno != EINTR) return kNoSocket;
  }
}

void WaitAny(std::vector<SocketWaitSet::Item>& items, int timeoutMs) {
  std::vector<pollfd> polled;
  polled.reserve(items.size());
  for (const SocketWaitSet::Item& item : items)
    polled.push_back({Fd(item.handle), static_cast<short>(item.write ? POLLOUT : POLLIN), 0});
  const int n = ::poll(polled.data(), polled.size(), timeoutMs);
  for (size_t i = 0; i < items.size(); ++i)
    items[i].ready = n < 0 ? errno != EINTR : polled[i].revents != 0;
}

}  // namespace korvane::platform::socket_system
