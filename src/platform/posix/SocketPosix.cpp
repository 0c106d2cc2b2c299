#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/Win1252.h"
#include "platform/Deadline.h"
#include "platform/Socket.h"
#include "platform/SocketCommon.h"
#include "platform/posix/ErrnoText.h"
#include "platform/posix/UniqueHandle.h"

namespace korvane::platform {

using namespace socket_common;

namespace {

// Waits for `events` on `fd` until `deadline`; false when the time ran out.
bool PollUntil(int fd, short events, SteadyClock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, MillisecondsLeft(deadline));
    if (n > 0) return true;
    if (n == 0) return false;
    if (errno != EINTR) return true;  // the call that follows reports the fault
  }
}

std::vector<IpAddress> AddressesOf(const addrinfo* list) {
  std::vector<IpAddress> out;
  for (const addrinfo* ai = list; ai != nullptr; ai = ai->ai_next) {
    IpAddress a;
    if (ai->ai_family == AF_INET) {
      const auto* sin = reinterpret_cast<const sockaddr_in*>(ai->ai_addr);
      std::memcpy(a.bytes.data(), &sin->sin_addr, 4);
    } else if (ai->ai_family == AF_INET6) {
      const auto* sin6 = reinterpret_cast<const sockaddr_in6*>(ai->ai_addr);
      a.family = IpAddress::Family::IPv6;
      std::memcpy(a.bytes.data(), &sin6->sin6_addr, 16);
    } else {
      continue;
    }
    AddOnce(out, a);
  }
  return out;
}

std::string LookupFailure(int rc, int err) {
  if (rc == EAI_SYSTEM) return ErrnoText(err);
  return Utf8ToWin1252(::gai_strerror(rc));
}

addrinfo HintsFor(AddressWanted wanted, int flags) {
  addrinfo hints{};
  hints.ai_family = wanted == AddressWanted::IPv4Only ? AF_INET : AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;  // one entry per address, not one per socket type
  hints.ai_flags = flags;
  return hints;
}

sockaddr_storage SocketAddress(const IpAddress& a, uint16_t port, socklen_t& len) {
  sockaddr_storage ss{};
  if (a.family == IpAddress::Family::IPv4) {
    auto* sin = reinterpret_cast<sockaddr_in*>(&ss);
    sin->sin_family = AF_INET;
    sin->sin_port = htons(port);
    std::memcpy(&sin->sin_addr, a.bytes.data(), 4);
    len = sizeof(sockaddr_in);
  } else {
    auto* sin6 = reinterpret_cast<sockaddr_in6*>(&ss);
    sin6->sin6_family = AF_INET6;
    sin6->sin6_port = htons(port);
    std::memcpy(&sin6->sin6_addr, a.bytes.data(), 16);
    len = sizeof(sockaddr_in6);
  }
  return ss;
}

}  // namespace

std::string IpAddress::ToString() const {
  char text[INET6_ADDRSTRLEN] = {};
  const int af = family == Family::IPv4 ? AF_INET : AF_INET6;
  if (::inet_ntop(af, bytes.data(), text, sizeof text) == nullptr) return std::string();
  return text;
}

std::vector<IpAddress> ResolveHost(const std::string& host, int timeoutMs, AddressWanted wanted) {
  CheckHostName(host);
  const std::string name = IsAscii(host) ? host : Win1252ToUtf8(host);

  // An address written as digits needs no name server.
  addrinfo* list = nullptr;
  addrinfo hints = HintsFor(wanted, AI_NUMERICHOST);
  if (::getaddrinfo(name.c_str(), nullptr, &hints, &list) == 0) {
    std::vector<IpAddress> out = AddressesOf(list);
    ::freeaddrinfo(list);
    if (!out.empty()) return out;
  }

  return LookUpWithin(host, timeoutMs, [name, wanted] {
    LookupAnswer answer;
    addrinfo* found = nullptr;
    const addrinfo h = HintsFor(wanted, 0);
    const int rc = ::getaddrinfo(name.c_str(), nullptr, &h, &found);
    if (rc != 0) {
      answer.Failure = LookupFailure(rc, errno);
      return answer;
    }
    answer.Found = true;
    answer.Addresses = AddressesOf(found);
    ::freeaddrinfo(found);
    return answer;
  });
}

struct TcpConnection::Impl {
  UniqueFd fd;
  std::string host;  // for messages: "host:port"
  LineBuffer received;
};

TcpConnection::TcpConnection() : impl_(std::make_unique<Impl>()) {}
TcpConnection::~TcpConnection() = default;
TcpConnection::TcpConnection(TcpConnection&&) noexcept = default;
TcpConnection& TcpConnection::operator=(TcpConnection&&) noexcept = default;

bool TcpConnection::IsConnected() const {
  return impl_ && static_cast<bool>(impl_->fd);
}

void TcpConnection::Close() {
  if (!impl_) return;
  impl_->fd.Close();
  impl_->received.Clear();
}

void TcpConnection::Connect(const std::string& host, const std::vector<IpAddress>& addresses,
                            uint16_t port, int timeoutMs) {
  if (!impl_) impl_ = std::make_unique<Impl>();
  Close();
  impl_->host = Endpoint(host, port);
  const auto deadline = DeadlineIn(timeoutMs);
  std::string lastFailure = kNoAddress;
  bool timedOut = false;

  for (const IpAddress& address : addresses) {
    if (MillisecondsLeft(deadline) == 0) {
      timedOut = true;
      break;
    }
    const int af = address.family == IpAddress::Family::IPv4 ? AF_INET : AF_INET6;
    UniqueFd fd(::socket(af, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP));
    if (!fd) {
      lastFailure = ErrnoText(errno);
      continue;
    }
    socklen_t len = 0;
    const sockaddr_storage sa = SocketAddress(address, port, len);
    int err = 0;
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&sa), len) != 0) {
      err = errno;
      if (err == EINPROGRESS) {
        if (!PollUntil(fd.get(), POLLOUT, deadline)) {
          timedOut = true;
          break;
        }
        socklen_t errLen = sizeof err;
        if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &err, &errLen) != 0) err = errno;
      }
    }
    if (err == 0) {
      impl_->fd = std::move(fd);
      return;
    }
    lastFailure = ErrnoText(err);
  }
  if (timedOut) throw ConnectTimedOut(impl_->host, timeoutMs);
  throw ConnectFailed(impl_->host, lastFailure);
}

void TcpConnection::Send(std::string_view bytes, int timeoutMs) {
  if (!IsConnected()) throw NotConnected();
  const auto deadline = DeadlineIn(timeoutMs);
  size_t done = 0;
  while (done < bytes.size()) {
    // MSG_NOSIGNAL: a peer that closed gives EPIPE here, not a signal that ends the agent.
    const ssize_t n =
        ::send(impl_->fd.get(), bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n >= 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    const int err = errno;
    if (err == EINTR) continue;
    if ((err == EAGAIN || err == EWOULDBLOCK) && PollUntil(impl_->fd.get(), POLLOUT, deadline))
      continue;
    Close();
    if (err == EAGAIN || err == EWOULDBLOCK) throw SendBlocked(impl_->host, timeoutMs);
    throw SendFailed(impl_->host, ErrnoText(err));
  }
}

std::string TcpConnection::ReadLine(int timeoutMs, size_t maxLength) {
  if (!IsConnected()) throw NotConnected();
  const auto deadline = DeadlineIn(timeoutMs);
  for (;;) {
    std::string line;
    const LineBuffer::Take taken = impl_->received.TakeLine(maxLength, line);
    if (taken == LineBuffer::Take::Line) return line;
    if (taken == LineBuffer::Take::TooLong) {
      Close();
      throw LineTooLong(impl_->host, maxLength);
    }
    if (!PollUntil(impl_->fd.get(), POLLIN, deadline)) {
      Close();
      throw ReadTimedOut(impl_->host, timeoutMs);
    }
    char chunk[1024];
    const ssize_t n = ::recv(impl_->fd.get(), chunk, sizeof chunk, 0);
    if (n > 0) {
      impl_->received.Append(chunk, static_cast<size_t>(n));
      continue;
    }
    if (n == 0) {
      Close();
      throw ClosedByPeer(impl_->host);
    }
    const int err = errno;
    if (err == EINTR || err == EAGAIN || err == EWOULDBLOCK) continue;
    Close();
    throw ReadFailed(impl_->host, ErrnoText(err));
  }
}

std::string TcpConnection::Receive(int timeoutMs, size_t maxBytes) {
  if (!IsConnected()) throw NotConnected();
  if (maxBytes == 0) maxBytes = 1;
  if (!impl_->received.Empty()) return impl_->received.TakeBytes(maxBytes);
  const auto deadline = DeadlineIn(timeoutMs);
  std::string bytes(std::min<size_t>(maxBytes, 16384), '\0');
  for (;;) {
    if (!PollUntil(impl_->fd.get(), POLLIN, deadline)) {
      Close();
      throw ReadTimedOut(impl_->host, timeoutMs);
    }
    const ssize_t n = ::recv(impl_->fd.get(), bytes.data(), bytes.size(), 0);
    if (n > 0) {
      bytes.resize(static_cast<size_t>(n));
      return bytes;
    }
    if (n == 0) {
      Close();
      return {};
    }
    const int err = errno;
    if (err == EINTR || err == EAGAIN || err == EWOULDBLOCK) continue;
    Close();
    throw ReadFailed(impl_->host, ErrnoText(err));
  }
}

}  // namespace korvane::platform
