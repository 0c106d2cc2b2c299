// Sockets over Winsock 2. Winsock is started once, at the first call that
// needs it, and left running for the life of the process. Waits go through
// select() on non-blocking sockets, so every one of them ends at its bound;
// a failed connection attempt shows in select's set of exceptions, as
// Windows reports it.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/Deadline.h"
#include "platform/Socket.h"
#include "platform/SocketCommon.h"
#include "platform/win32/Win32Common.h"

namespace korvane::platform {

using namespace socket_common;

namespace {

// Starts Winsock the first time; raises ESocketError when the system has none.
void EnsureWinsock() {
  static const int rc = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data);
  }();
  if (rc != 0)
    throw ESocketError("Initialisation de Winsock impossible : " +
                       SystemErrorText(static_cast<DWORD>(rc)));
}

std::string LastSocketError() {
  return SystemErrorText(static_cast<DWORD>(::WSAGetLastError()));
}

// Sole owner of one socket.
class UniqueSocket {
 public:
  UniqueSocket() = default;
  explicit UniqueSocket(SOCKET s) : s_(s) {}
  ~UniqueSocket() { Close(); }
  UniqueSocket(UniqueSocket&& other) noexcept : s_(std::exchange(other.s_, INVALID_SOCKET)) {}
  UniqueSocket& operator=(UniqueSocket&& other) noexcept {
    if (this != &other) {
      Close();
      s_ = std::exchange(other.s_, INVALID_SOCKET);
    }
    return *this;
  }
  UniqueSocket(const UniqueSocket&) = delete;
  UniqueSocket& operator=(const UniqueSocket&) = delete;

  SOCKET get() const { return s_; }
  explicit operator bool() const { return s_ != INVALID_SOCKET; }
  void Close() {
    if (s_ != INVALID_SOCKET) ::closesocket(std::exchange(s_, INVALID_SOCKET));
  }

 private:
  SOCKET s_ = INVALID_SOCKET;
};

enum class Wait { Read, Write, Connect };

// Waits until `s` can be read, written, or its connection attempt ended (set
// up or failed), at most until `deadline`; false when the time ran out.
bool WaitUntil(SOCKET s, Wait what, SteadyClock::time_point deadline) {
  fd_set ready;
  fd_set failed;
  FD_ZERO(&ready);
  FD_ZERO(&failed);
  FD_SET(s, &ready);
  FD_SET(s, &failed);
  const int ms = MillisecondsLeft(deadline);
  timeval tv{ms / 1000, (ms % 1000) * 1000};
  const int n =
      ::select(0, what == Wait::Read ? &ready : nullptr, what == Wait::Read ? nullptr : &ready,
               what == Wait::Connect ? &failed : nullptr, &tv);
  return n != 0;  // on a failure of select, the call that follows reports the fault
}

std::vector<IpAddress> AddressesOf(const ADDRINFOW* list) {
  std::vector<IpAddress> out;
  for (const ADDRINFOW* ai = list; ai != nullptr; ai = ai->ai_next) {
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

ADDRINFOW HintsFor(AddressWanted wanted, int flags) {
  ADDRINFOW hints{};
  hints.ai_family = wanted == AddressWanted::IPv4Only ? AF_INET : AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;  // one entry per address, not one per socket type
  hints.ai_flags = flags;
  return hints;
}

// A Windows-1252 host name as the wide-character name look-up takes it.
std::wstring WideName(const std::string& host) {
  const int n =
      ::MultiByteToWideChar(1252, 0, host.data(), static_cast<int>(host.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  ::MultiByteToWideChar(1252, 0, host.data(), static_cast<int>(host.size()), wide.data(), n);
  return wide;
}

sockaddr_storage SocketAddress(const IpAddress& a, uint16_t port, int& len) {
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

bool WouldBlock(int err) {
  return err == WSAEWOULDBLOCK || err == WSAEINPROGRESS;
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
  try {
    EnsureWinsock();
  } catch (const ESocketError& e) {
    throw EHostNotFound("Résolution du nom " + host + " impossible : " + e.what());
  }
  const std::wstring name = WideName(host);

  // An address written as digits needs no name server.
  ADDRINFOW* list = nullptr;
  ADDRINFOW hints = HintsFor(wanted, AI_NUMERICHOST);
  if (::GetAddrInfoW(name.c_str(), nullptr, &hints, &list) == 0) {
    std::vector<IpAddress> out = AddressesOf(list);
    ::FreeAddrInfoW(list);
    if (!out.empty()) return out;
  }

  return LookUpWithin(host, timeoutMs, [name, wanted] {
    LookupAnswer answer;
    ADDRINFOW* found = nullptr;
    const ADDRINFOW h = HintsFor(wanted, 0);
    const int rc = ::GetAddrInfoW(name.c_str(), nullptr, &h, &found);
    if (rc != 0) {
      answer.Failure = SystemErrorText(static_cast<DWORD>(rc));
      return answer;
    }
    answer.Found = true;
    answer.Addresses = AddressesOf(found);
    ::FreeAddrInfoW(found);
    return answer;
  });
}

struct TcpConnection::Impl {
  UniqueSocket socket;
  std::string host;  // for messages: "host:port"
  LineBuffer received;
};

TcpConnection::TcpConnection() : impl_(std::make_unique<Impl>()) {}
TcpConnection::~TcpConnection() = default;
TcpConnection::TcpConnection(TcpConnection&&) noexcept = default;
TcpConnection& TcpConnection::operator=(TcpConnection&&) noexcept = default;

bool TcpConnection::IsConnected() const {
  return impl_ && static_cast<bool>(impl_->socket);
}

void TcpConnection::Close() {
  if (!impl_) return;
  impl_->socket.Close();
  impl_->received.Clear();
}

void TcpConnection::Connect(const std::string& host, const std::vector<IpAddress>& addresses,
                            uint16_t port, int timeoutMs) {
  if (!impl_) impl_ = std::make_unique<Impl>();
  Close();
  impl_->host = Endpoint(host, port);
  EnsureWinsock();
  const auto deadline = DeadlineIn(timeoutMs);
  std::string lastFailure = kNoAddress;
  bool timedOut = false;

  for (const IpAddress& address : addresses) {
    if (MillisecondsLeft(deadline) == 0) {
      timedOut = true;
      break;
    }
    const int af = address.family == IpAddress::Family::IPv4 ? AF_INET : AF_INET6;
    UniqueSocket s(
        ::WSASocketW(af, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT));
    if (!s) {
      lastFailure = LastSocketError();
      continue;
    }
    u_long nonBlocking = 1;
    if (::ioctlsocket(s.get(), FIONBIO, &nonBlocking) != 0) {
      lastFailure = LastSocketError();
      continue;
    }
    int len = 0;
    const sockaddr_storage sa = SocketAddress(address, port, len);
    int err = 0;
    if (::connect(s.get(), reinterpret_cast<const sockaddr*>(&sa), len) != 0) {
      err = ::WSAGetLastError();
      if (WouldBlock(err)) {
        if (!WaitUntil(s.get(), Wait::Connect, deadline)) {
          timedOut = true;
          break;
        }
        int errLen = sizeof err;
        if (::getsockopt(s.get(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &errLen) !=
            0)
          err = ::WSAGetLastError();
      }
    }
    if (err == 0) {
      impl_->socket = std::move(s);
      return;
    }
    lastFailure = SystemErrorText(static_cast<DWORD>(err));
  }
  if (timedOut) throw ConnectTimedOut(impl_->host, timeoutMs);
  throw ConnectFailed(impl_->host, lastFailure);
}

void TcpConnection::Send(std::string_view bytes, int timeoutMs) {
  if (!IsConnected()) throw NotConnected();
  const auto deadline = DeadlineIn(timeoutMs);
  size_t done = 0;
  while (done < bytes.size()) {
    const int chunk = static_cast<int>(std::min<size_t>(bytes.size() - done, 1 << 30));
    const int n = ::send(impl_->socket.get(), bytes.data() + done, chunk, 0);
    if (n != SOCKET_ERROR) {
      done += static_cast<size_t>(n);
      continue;
    }
    const int err = ::WSAGetLastError();
    if (WouldBlock(err) && WaitUntil(impl_->socket.get(), Wait::Write, deadline)) continue;
    Close();
    if (WouldBlock(err)) throw SendBlocked(impl_->host, timeoutMs);
    throw SendFailed(impl_->host, SystemErrorText(static_cast<DWORD>(err)));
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
    if (!WaitUntil(impl_->socket.get(), Wait::Read, deadline)) {
      Close();
      throw ReadTimedOut(impl_->host, timeoutMs);
    }
    char chunk[1024];
    const int n = ::recv(impl_->socket.get(), chunk, sizeof chunk, 0);
    if (n > 0) {
      impl_->received.Append(chunk, static_cast<size_t>(n));
      continue;
    }
    if (n == 0) {
      Close();
      throw ClosedByPeer(impl_->host);
    }
    const int err = ::WSAGetLastError();
    if (WouldBlock(err) || err == WSAEINTR) continue;
    Close();
    throw ReadFailed(impl_->host, SystemErrorText(static_cast<DWORD>(err)));
  }
}

std::string TcpConnection::Receive(int timeoutMs, size_t maxBytes) {
  if (!IsConnected()) throw NotConnected();
  if (maxBytes == 0) maxBytes = 1;
  if (!impl_->received.Empty()) return impl_->received.TakeBytes(maxBytes);
  const auto deadline = DeadlineIn(timeoutMs);
  std::string bytes(std::min<size_t>(maxBytes, 16384), '\0');
  for (;;) {
    if (!WaitUntil(impl_->socket.get(), Wait::Read, deadline)) {
      Close();
      throw ReadTimedOut(impl_->host, timeoutMs);
    }
    const int n = ::recv(impl_->socket.get(), bytes.data(), static_cast<int>(bytes.size()), 0);
    if (n > 0) {
      bytes.resize(static_cast<size_t>(n));
      return bytes;
    }
    if (n == 0) {
      Close();
      return {};
    }
    const int err = ::WSAGetLastError();
    if (WouldBlock(err) || err == WSAEINTR) continue;
    Close();
    throw ReadFailed(impl_->host, SystemErrorText(static_cast<DWORD>(err)));
  }
}

}  // namespace korvane::platform
