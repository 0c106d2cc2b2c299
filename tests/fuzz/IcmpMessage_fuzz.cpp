// Fuzz target of the reading of ICMP messages that arrive while pinging: the
// input chooses the request they are matched against, whether they come as a
// raw socket hands them (after their IPv4 header) or as a datagram socket does,
// and their bytes. A message read as the request's echo reply has the reply's
// type, the request's sequence (and identifier when it is checked) and the
// start of its data; one read as unreachable or time exceeded has that type;
// a quoted request is never a reply; an IPv4 header read lies within the
// packet. The request built for the same choices sums to a zero checksum, and
// its echo, with the reply's type, is its reply. Anything else (a memory error,
// undefined behaviour, a long run) is a finding. Built and run by
// tests/fuzz/run.sh.
//
// An input is a byte of switches (bit 0: the identifier is checked; bit 1: the
// message comes after its IPv4 header; bit 2: it is an error quoting a
// request), the request's address, the sender's address (without IPv4 header),
// the identifier and the sequence (two bytes each), the eight bytes of the
// cookie, and the message.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/posix/IcmpMessages.h"

namespace {

namespace icmp = korvane::platform::icmp;

constexpr size_t kChoices = 1 + 4 + 4 + 2 + 2 + 8;

uint16_t Read16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

void CheckMatch(icmp::Match match, const uint8_t* message, size_t size,
                const icmp::Request& request) {
  if (match == icmp::Match::Reply) {
    if (size < icmp::kHeaderSize || message[0] != icmp::kEchoReply) std::abort();
    if (Read16(message + 6) != request.Sequence) std::abort();
    if (request.CheckIdentifier && Read16(message + 4) != request.Identifier) std::abort();
    const size_t data = std::min(size - icmp::kHeaderSize, request.Data.size());
    if (!std::equal(message + icmp::kHeaderSize, message + icmp::kHeaderSize + data,
                    request.Data.begin()))
      std::abort();
  }
  if (match == icmp::Match::Unreachable &&
      (size < icmp::kHeaderSize || message[0] != icmp::kDestinationUnreachable))
    std::abort();
  if (match == icmp::Match::TtlExceeded &&
      (size < icmp::kHeaderSize || message[0] != icmp::kTimeExceeded))
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kChoices) return 0;
  icmp::Request request;
  request.CheckIdentifier = (data[0] & 1) != 0;
  std::copy(data + 1, data + 5, request.To.begin());
  icmp::Ipv4 from;
  std::copy(data + 5, data + 9, from.begin());
  request.Identifier = Read16(data + 9);
  request.Sequence = Read16(data + 11);
  std::copy(data + 13, data + 21, request.Data.begin());
  const uint8_t* message = data + kChoices;
  size_t messageSize = size - kChoices;

  if (data[0] & 4) {
    // A datagram socket's error, with the request it quotes; the type is the
    // message's first byte.
    if (messageSize == 0) return 0;
    const icmp::Match match =
        icmp::MatchQuotedRequest(message[0], message + 1, messageSize - 1, request);
    if (match == icmp::Match::Reply) std::abort();
    if (match == icmp::Match::Unreachable && message[0] != icmp::kDestinationUnreachable)
      std::abort();
    if (match == icmp::Match::TtlExceeded && message[0] != icmp::kTimeExceeded) std::abort();
  } else {
    if (data[0] & 2) {
      icmp::IpHeader ip;
      if (!icmp::ReadIpHeader(message, messageSize, ip)) return 0;
      if (ip.Length < 20 || ip.Length > messageSize || ip.Length % 4 != 0) std::abort();
      if (!std::equal(ip.From.begin(), ip.From.end(), message + 12)) std::abort();
      from = ip.From;
      message += ip.Length;
      messageSize -= ip.Length;
    }
    const icmp::Match match = icmp::MatchMessage(message, messageSize, from, request);
    if (match != icmp::MatchMessage(message, messageSize, from, request)) std::abort();
    CheckMatch(match, message, messageSize, request);
  }

  // The request of these choices, and its echo.
  std::vector<uint8_t> echo = icmp::EchoRequest(request.Identifier, request.Sequence, request.Data);
  if (icmp::Checksum(echo.data(), echo.size()) != 0) std::abort();
  echo[0] = icmp::kEchoReply;
  echo[2] = echo[3] = 0;
  const uint16_t sum = icmp::Checksum(echo.data(), echo.size());
  echo[2] = static_cast<uint8_t>(sum >> 8);
  echo[3] = static_cast<uint8_t>(sum);
  if (icmp::MatchMessage(echo.data(), echo.size(), request.To, request) != icmp::Match::Reply)
    std::abort();
  return 0;
}
