// How addresses pass between the network layer and the system's sockets. Both
// systems keep them in the same BSD structures (sockaddr_in, sockaddr_in6, the
// look-up lists of addrinfo and its wide-character twin) and the same calls
// (inet_ntop, htons), only declared in headers of their own: each system's
// socket file includes this header after its own socket headers, and the
// templates take the types that differ (the look-up list, the length) from
// their arguments.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Socket.h"
#include "platform/SocketCommon.h"

namespace korvane::platform::socket_addressing {

// The IPv4 and IPv6 addresses of a look-up's list, each once, in its order.
template <class AddrInfo>
std::vector<IpAddress> AddressesOf(const AddrInfo* list) {
  std::vector<IpAddress> out;
  for (const AddrInfo* ai = list; ai != nullptr; ai = ai->ai_next) {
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
    socket_common::AddOnce(out, a);
  }
  return out;
}

// What a look-up is asked for: the addresses `wanted`, one entry per address
// (not one per socket type), with the system's `flags`.
template <class AddrInfo>
AddrInfo HintsFor(AddressWanted wanted, int flags) {
  AddrInfo hints{};
  hints.ai_family = wanted == AddressWanted::IPv4Only ? AF_INET : AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = flags;
  return hints;
}

// Looks `name` up with the system's look-up call `getAddrInfo` and its
// `freeAddrInfo`; `numericOnly` only reads an address written as digits. 0
// with the addresses found, else the look-up's own code, the system's error
// state left as the look-up left it.
template <class AddrInfo, class Char, class GetAddrInfo, class FreeAddrInfo>
int LookUpAddresses(GetAddrInfo getAddrInfo, FreeAddrInfo freeAddrInfo, const Char* name,
                    AddressWanted wanted, bool numericOnly, std::vector<IpAddress>& found) {
  AddrInfo* list = nullptr;
  const AddrInfo hints = HintsFor<AddrInfo>(wanted, numericOnly ? AI_NUMERICHOST : 0);
  const int rc = getAddrInfo(name, nullptr, &hints, &list);
  if (rc != 0) return rc;
  found = AddressesOf(list);
  freeAddrInfo(list);
  return 0;
}

// `port` of `a` as the system's connect() takes it; `len` its length.
template <class Length>
sockaddr_storage SocketAddress(const IpAddress& a, uint16_t port, Length& len) {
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

// The port of an address the system gave back (getsockname); 0 for a family
// other than IPv4 and IPv6.
inline uint16_t PortOf(const sockaddr_storage& sa) {
  if (sa.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in*>(&sa)->sin_port);
  if (sa.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6*>(&sa)->sin6_port);
  return 0;
}

// The numeric form of `a` ("127.0.0.1", "::1"); empty when the system cannot
// write it.
inline std::string NumericText(const IpAddress& a) {
  char text[INET6_ADDRSTRLEN] = {};
  const int af = a.family == IpAddress::Family::IPv4 ? AF_INET : AF_INET6;
  if (::inet_ntop(af, a.bytes.data(), text, sizeof text) == nullptr) return std::string();
  return text;
}

// The socket family of `family`.
inline int SocketFamily(IpAddress::Family family) {
  return family == IpAddress::Family::IPv4 ? AF_INET : AF_INET6;
}

}  // namespace korvane::platform::socket_addressing
