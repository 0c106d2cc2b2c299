// The socket calls of Winsock 2. Winsock is started once, at the first call
// that needs it, and left running for the life of the process. Waits go
// through select() on non-blocking sockets; a failed connection attempt shows
// in select's set of exceptions, as Windows reports it.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>

#include "platform/SocketAddressing.h"
#include "platform/SocketSystem.h"
#include "platform/win32/Win32Common.h"

namespace korvane::platform::socket_system {

using namespace socket_addressing;

namespace {

// Turns the platform-neutral handle back into the Winsock SOCKET it was made from in Open or
// Accept.
SOCKET Sock(SocketHandle socket) {
  return static_cast<SOCKET>(socket);
}

std::string LastSocketError() {
  return SystemErrorText(static_cast<DWORD>(::WSAGetLastError()));
}

// Either code means a non-blocking call has not finished yet; the caller then waits with WaitFor
// and calls again.
bool WouldBlock(int err) {
  return err == WSAEWOULDBLOCK || err == WSAEINPROGRESS;
}

// A Windows-1252 host name as the wide-character name look-up takes it.
std::wstring WideName(const std::string& host) {
  // The first call, with no buffer, only counts the wide characters; the second fills the string
  // of that size. An empty name gives a count of 0 and an empty wide string.
  const int n =
      ::MultiByteToWideChar(1252, 0, host.data(), static_cast<int>(host.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  ::MultiByteToWideChar(1252, 0, host.data(), static_cast<int>(host.size()), wide.data(), n);
  return wide;
}

}  // namespace

bool Start(std::string& error) {
  // A function-local static is initialised once, even across threads, so WSAStartup runs at the
  // first call only; its result is kept, and a failure is never retried but reported again by
  // every later call.
  static const int rc = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data);
  }();
  if (rc == 0) return true;
  error = "Initialisation de Winsock impossible : " + SystemErrorText(static_cast<DWORD>(rc));
  return false;
}

bool LookUp(const std::string& host, AddressWanted wanted, bool numericOnly,
            std::vector<IpAddress>& found, std::string& failure) {
  const std::wstring name = WideName(host);
  const int rc = LookUpAddresses<ADDRINFOW>(::GetAddrInfoW, ::FreeAddrInfoW, name.c_str(), wanted,
                                            numericOnly, found);
  if (rc != 0) failure = SystemErrorText(static_cast<DWORD>(rc));
  return rc == 0;
}

std::string AddressText(const IpAddress& address) {
  return NumericText(address);
}

SocketHandle Open(IpAddress::Family family, std::string& error) {
  // Without WSA_FLAG_NO_HANDLE_INHERIT, a child started with inherited handles would hold a copy
  // of the socket and keep it open after the agent closes it.
  const SOCKET s = ::WSASocketW(SocketFamily(family), SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                                WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) {
    error = LastSocketError();
    return kNoSocket;
  }
  // Non-blocking, so that connect, send and recv return WouldBlock instead of stalling, and every
  // wait goes through select with a deadline.
  u_long nonBlocking = 1;
  if (::ioctlsocket(s, FIONBIO, &nonBlocking) != 0) {
    error = LastSocketError();
    ::closesocket(s);
    return kNoSocket;
  }
  return static_cast<SocketHandle>(s);
}

void Close(SocketHandle socket) {
  ::closesocket(Sock(socket));
}

Status Connect(SocketHandle socket, const IpAddress& address, uint16_t port, int& code) {
  int len = 0;
  const sockaddr_storage sa = SocketAddress(address, port, len);
  if (::connect(Sock(socket), reinterpret_cast<const sockaddr*>(&sa), len) == 0)
    return Status::Done;
  code = ::WSAGetLastError();
  // WouldBlock is the usual outcome: the caller waits with WaitFor(Wait::Connect) and then asks
  // ConnectResult how the attempt ended. `code` is set only when the call did not succeed at once.
  return WouldBlock(code) ? Status::WouldBlock : Status::Failed;
}

int ConnectResult(SocketHandle socket) {
  // SO_ERROR holds 0 once the connection is made, otherwise the error of the attempt; if
  // getsockopt itself fails, its own error is returned instead.
  int err = 0;
  int errLen = sizeof err;
  if (::getsockopt(Sock(socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &errLen) != 0)
    err = ::WSAGetLastError();
  return err;
}

bool WaitFor(SocketHandle socket, Wait what, SteadyClock::time_point deadline) {
  fd_set ready;
  fd_set failed;
  FD_ZERO(&ready);
  FD_ZERO(&failed);
  FD_SET(Sock(socket), &ready);
  FD_SET(Sock(socket), &failed);
  const int ms = MillisecondsLeft(deadline);
  // For example, 2500 ms gives 2 seconds and 500000 microseconds.
  timeval tv{ms / 1000, (ms % 1000) * 1000};
  // Windows ignores the first argument. Read waits for readability; Write and Connect wait for
  // writability, and only Connect also watches the exception set. The result is false only on a
  // timeout, since SOCKET_ERROR is -1.
  const int n =
      ::select(0, what == Wait::Read ? &ready : nullptr, what == Wait::Read ? nullptr : &ready,
               what == Wait::Connect ? &failed : nullptr, &tv);
  return n != 0;  // on a failure of select, the call that follows reports the fault
}

Status Send(SocketHandle socket, const char* bytes, size_t size, size_t& sent, int& code) {
  // send takes an int length: the chunk is capped at 2^30 bytes, so `sent` may be less than `size`
  // and the caller sends the rest again.
  const int chunk = static_cast<int>(std::min<size_t>(size, 1 << 30));
  const int n = ::send(Sock(socket), bytes, chunk, 0);
  if (n != SOCKET_ERROR) {
    sent = static_cast<size_t>(n);
    return Status::Done;
  }
  code = ::WSAGetLastError();
  return WouldBlock(code) ? Status::WouldBlock : Status::Failed;
}

bool ShutdownSend(SocketHandle socket, int& code) {
  // Only sending stops: the peer reads the end of the stream, and this side can still receive.
  if (::shutdown(Sock(socket), SD_SEND) == 0) return true;
  code = ::WSAGetLastError();
  return false;
}

Status Receive(SocketHandle socket, char* bytes, size_t size, size_t& received, int& code) {
  const int n = ::recv(Sock(socket), bytes, static_cast<int>(std::min<size_t>(size, 1 << 30)), 0);
  if (n != SOCKET_ERROR) {
    // A result of 0 is Done with nothing received: the peer has ended its sending side.
    received = static_cast<size_t>(n);
    return Status::Done;
  }
  code = ::WSAGetLastError();
  if (code == WSAEINTR) return Status::Retry;
  return WouldBlock(code) ? Status::WouldBlock : Status::Failed;
}

std::string ErrorText(int code) {
  return SystemErrorText(static_cast<DWORD>(code));
}

SocketHandle Listen(const IpAddress& address, uint16_t port, std::string& error, int& code) {
  const SocketHandle s = Open(address.family, error);
  if (s == kNoSocket) return kNoSocket;
  // Without it Windows lets another program bind the same port over ours.
  const BOOL on = TRUE;
  (void)::setsockopt(Sock(s), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on),
                     sizeof on);
  // The IPv6 listener then takes no IPv4 connections, which need a listener of their own; failures
  // of both options are ignored.
  if (address.family == IpAddress::Family::IPv6)
    (void)::setsockopt(Sock(s), IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char*>(&on),
                       sizeof on);
  int len = 0;
  const sockaddr_storage sa = SocketAddress(address, port, len);
  if (::bind(Sock(s), reinterpret_cast<const sockaddr*>(&sa), len) != 0 ||
      ::listen(Sock(s), 16) != 0) {
    code = ::WSAGetLastError();
    error = SystemErrorText(static_cast<DWORD>(code));
    Close(s);
    return kNoSocket;
  }
  return s;
}

uint16_t LocalPort(SocketHandle socket) {
  sockaddr_storage sa{};
  int len = sizeof sa;
  // After a bind to port 0, this reads back the port the system chose; 0 also means the look-up
  // failed.
  if (::getsockname(Sock(socket), reinterpret_cast<sockaddr*>(&sa), &len) != 0) return 0;
  return PortOf(sa);
}

SocketHandle Accept(SocketHandle listener) {
  // The listener is non-blocking, so when no connection is pending the result is kNoSocket, just
  // as on a failure.
  const SOCKET s = ::accept(Sock(listener), nullptr, nullptr);
  if (s == INVALID_SOCKET) return kNoSocket;
  u_long nonBlocking = 1;
  if (::ioctlsocket(s, FIONBIO, &nonBlocking) != 0) {
    ::closesocket(s);
    return kNoSocket;
  }
  ::SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
  return static_cast<SocketHandle>(s);
}

void WaitAny(std::vector<SocketWaitSet::Item>& items, int timeoutMs) {
  fd_set readable;
  fd_set writable;
  FD_ZERO(&readable);
  FD_ZERO(&writable);
  // select() takes at most FD_SETSIZE sockets of each kind; the servers of
  // the agent hold far fewer.
  for (const SocketWaitSet::Item& item : items)
    FD_SET(Sock(item.handle), item.write ? &writable : &readable);
  timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  const int n = ::select(0, &readable, &writable, nullptr, &tv);
  for (SocketWaitSet::Item& item : items)
    item.ready =
        n == SOCKET_ERROR || FD_ISSET(Sock(item.handle), item.write ? &writable : &readable);
}

}  // namespace korvane::platform::socket_system
