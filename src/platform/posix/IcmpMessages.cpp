#include "platform/posix/IcmpMessages.h"

#include <algorithm>

namespace korvane::platform::icmp {
namespace {

constexpr size_t kMinIpHeader = 20;
constexpr uint8_t kProtocolIcmp = 1;

uint16_t Read16(const uint8_t* p) {
  return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

void Write16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

bool SameIdAndSequence(const uint8_t* icmpHeader, const Request& request) {
  return (!request.CheckIdentifier || Read16(icmpHeader + 4) == request.Identifier) &&
         Read16(icmpHeader + 6) == request.Sequence;
}

// The data after the header, as far as there is any, agrees with the cookie.
// An error may quote only the header (8 bytes are all a router must quote).
bool CookieAgrees(const uint8_t* message, size_t size, const Request& request) {
  if (size <= kHeaderSize) return true;
  const size_t n = std::min(size - kHeaderSize, request.Data.size());
  return std::equal(message + kHeaderSize, message + kHeaderSize + n, request.Data.begin());
}

Match ForErrorType(uint8_t type) {
  switch (type) {
    case kDestinationUnreachable:
      return Match::Unreachable;
    case kTimeExceeded:
      return Match::TtlExceeded;
    default:
      return Match::NotEcho;
  }
}

// Error messages quote the IP header and the start of the datagram at fault.
bool QuotesADatagram(uint8_t type) {
  return type == kDestinationUnreachable || type == kSourceQuench || type == kRedirect ||
         type == kTimeExceeded || type == kParameterProblem;
}

}  // namespace

uint16_t Checksum(const uint8_t* bytes, size_t size) {
  uint32_t sum = 0;
  for (size_t i = 0; i + 1 < size; i += 2) sum += Read16(bytes + i);
  if (size % 2 == 1) sum += static_cast<uint32_t>(bytes[size - 1]) << 8;
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint16_t>(~sum);
}

std::vector<uint8_t> EchoRequest(uint16_t identifier, uint16_t sequence, const Cookie& cookie) {
  std::vector<uint8_t> m(kHeaderSize + kDataSize);
  m[0] = kEchoRequest;
  Write16(&m[4], identifier);
  Write16(&m[6], sequence);
  std::copy(cookie.begin(), cookie.end(), m.begin() + kHeaderSize);
  for (size_t i = kHeaderSize + cookie.size(); i < m.size(); ++i) m[i] = static_cast<uint8_t>(i);
  Write16(&m[2], Checksum(m.data(), m.size()));
  return m;
}

Match MatchQuotedRequest(uint8_t type, const uint8_t* quoted, size_t size, const Request& request) {
  if (size < kHeaderSize || quoted[0] != kEchoRequest || !SameIdAndSequence(quoted, request) ||
      !CookieAgrees(quoted, size, request))
    return Match::Foreign;
  return ForErrorType(type);
}

Match MatchMessage(const uint8_t* message, size_t size, const Ipv4& from, const Request& request) {
  // Too short to say whose it is: an answer only when the pinged host sent it.
  if (size < kHeaderSize) return from == request.To ? Match::NotEcho : Match::Foreign;
  const uint8_t type = message[0];
  if (type == kEchoRequest) return Match::Foreign;  // ours looped back, or someone pinging us
  if (type == kEchoReply) {
    return SameIdAndSequence(message, request) && CookieAgrees(message, size, request)
               ? Match::Reply
               : Match::Foreign;
  }
  if (QuotesADatagram(type)) {
    IpHeader quotedIp;
    const uint8_t* inner = message + kHeaderSize;
    const size_t innerSize = size - kHeaderSize;
    if (!ReadIpHeader(inner, innerSize, quotedIp) || inner[9] != kProtocolIcmp ||
        !std::equal(request.To.begin(), request.To.end(), inner + 16))
      return Match::Foreign;
    return MatchQuotedRequest(type, inner + quotedIp.Length, innerSize - quotedIp.Length, request);
  }
  // Any other type answers us only from the pinged host, with our identifier
  // and sequence where an echo reply has them.
  return from == request.To && SameIdAndSequence(message, request) ? Match::NotEcho
                                                                   : Match::Foreign;
}

bool ReadIpHeader(const uint8_t* packet, size_t size, IpHeader& header) {
  if (size < kMinIpHeader || (packet[0] >> 4) != 4) return false;
  const size_t length = static_cast<size_t>(packet[0] & 0x0F) * 4;
  if (length < kMinIpHeader || length > size) return false;
  header.Length = length;
  header.Ttl = packet[8];
  std::copy(packet + 12, packet + 16, header.From.begin());
  return true;
}

}  // namespace korvane::platform::icmp
