// The bytes of ICMP echo over IPv4: the request we send, and how a message
// that arrives stands to it. Pure byte work, apart from the sockets, so that
// tests can hand it messages a real network rarely produces.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvane::platform::icmp {

using Ipv4 = std::array<uint8_t, 4>;
using Cookie = std::array<uint8_t, 8>;

// ICMP types this file reads.
constexpr uint8_t kEchoReply = 0;
constexpr uint8_t kDestinationUnreachable = 3;
constexpr uint8_t kSourceQuench = 4;
constexpr uint8_t kRedirect = 5;
constexpr uint8_t kEchoRequest = 8;
constexpr uint8_t kTimeExceeded = 11;
constexpr uint8_t kParameterProblem = 12;

constexpr size_t kHeaderSize = 8;  // type, code, checksum, identifier, sequence
// Data of a request: the series' cookie, then a fixed pattern.
constexpr size_t kDataSize = 56;

// One request of ours, as its answers are matched against it.
struct Request {
  Ipv4 To{};
  // The identifier sent. A datagram socket has the system choose and check it,
  // so its series leaves it unchecked.
  uint16_t Identifier = 0;
  bool CheckIdentifier = true;
  uint16_t Sequence = 0;
  Cookie Data{};  // the first data bytes of the request, unique to the series
};

// The echo request with its checksum.
std::vector<uint8_t> EchoRequest(uint16_t identifier, uint16_t sequence, const Cookie& cookie);

// The Internet checksum (RFC 1071) of `size` bytes.
uint16_t Checksum(const uint8_t* bytes, size_t size);

enum class Match {
  Foreign,      // not an answer to this request: someone else's traffic, or ours looped back
  Reply,        // its echo reply
  Unreachable,  // destination unreachable for it
  TtlExceeded,  // time exceeded for it
  NotEcho,      // an answer of another type, or a message from the pinged host too short to read
};

// How the ICMP message (`size` bytes from its header on), sent by `from`,
// stands to `request`.
Match MatchMessage(const uint8_t* message, size_t size, const Ipv4& from, const Request& request);

// How an ICMP error of `type`, reported with what it quoted of a request of
// ours (the quoted ICMP message, `size` bytes), stands to `request`. A
// datagram socket hands errors over this way, already sorted to its own
// identifier.
Match MatchQuotedRequest(uint8_t type, const uint8_t* quoted, size_t size, const Request& request);

// What a raw socket hands over before the ICMP message: the IPv4 header.
struct IpHeader {
  size_t Length = 0;  // bytes of the header, options included
  uint8_t Ttl = 0;
  Ipv4 From{};
};
// False when `size` bytes cannot hold the IPv4 header they begin with.
bool ReadIpHeader(const uint8_t* packet, size_t size, IpHeader& header);

}  // namespace korvane::platform::icmp
