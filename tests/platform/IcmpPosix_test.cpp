/*
 * Tests the POSIX ICMP echo code at two levels. The first level works on bytes alone: building
 * echo requests, checksums, reading IPv4 headers, and deciding whether an arriving message answers
 * a fixed request, often by quoting it inside an ICMP error. The second level uses real sockets
 * inside private networks from testkit, once with a raw socket and once with a datagram socket.
 * Each reply becomes one text line through Describe, so whole series compare as strings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/TestKit.h"
#include "network/PrivateNetwork.h"
#include "platform/Icmp.h"
#include "platform/posix/IcmpMessages.h"

namespace korvane::platform {
namespace {

using icmp::Match;
using testkit::IcmpAnswer;
using testkit::InPrivateNetwork;
using testkit::PrivateNetwork;
using Bytes = std::vector<uint8_t>;

// --- Matching what arrives to the request ------------------------------------------

const icmp::Ipv4 kPinged{10, 0, 0, 9};
// Errors come from this address, which differs from the pinged host, so the cases can tell a
// message sent by the pinged host from one sent by elsewhere.
const icmp::Ipv4 kRouter{10, 0, 0, 1};
const icmp::Cookie kCookie{1, 2, 3, 4, 5, 6, 7, 8};

// With checkIdentifier false the match ignores the identifier, as the case "a datagram socket's
// identifier is the system's" requires.
icmp::Request OurRequest(bool checkIdentifier = true) {
  icmp::Request r;
  r.To = kPinged;
  r.Identifier = 0x1234;
  r.CheckIdentifier = checkIdentifier;
  r.Sequence = 2;
  r.Data = kCookie;
  return r;
}

// Only byte 0 is replaced (0 gives a reply, 8 a request), so the identifier, sequence and cookie
// stay where EchoRequest put them.
Bytes Echo(uint8_t type, uint16_t id, uint16_t seq, const icmp::Cookie& cookie = kCookie) {
  Bytes m = icmp::EchoRequest(id, seq, cookie);
  m[0] = type;
  return m;
}

// An IPv4 header of a datagram to `to` of `protocol`, as an error quotes it.
Bytes IpHeaderTo(const icmp::Ipv4& to, uint8_t protocol = 1) {
  Bytes h(20, 0);
  // 0x45 is version 4 with a header length of 5 words (20 bytes); byte 8 is the TTL, byte 9 the
  // protocol (1 for ICMP, 17 for UDP below), and bytes 16 to 19 the destination.
  h[0] = 0x45;
  h[8] = 64;
  h[9] = protocol;
  std::copy(to.begin(), to.end(), h.begin() + 16);
  return h;
}

// An error of `type` quoting `quotedIcmp` sent to `to`.
Bytes ErrorQuoting(uint8_t type, const Bytes& quotedIcmp, const icmp::Ipv4& to = kPinged,
                   uint8_t protocol = 1) {
  // An 8-byte ICMP error header (type, code 0, zero checksum, 4 unused bytes), followed by the
  // quoted IPv4 header and then the quoted ICMP bytes.
  Bytes m{type, 0, 0, 0, 0, 0, 0, 0};
  const Bytes ip = IpHeaderTo(to, protocol);
  m.insert(m.end(), ip.begin(), ip.end());
  m.insert(m.end(), quotedIcmp.begin(), quotedIcmp.end());
  return m;
}

TEST(IcmpMessages, EchoRequestCarriesIdentifierSequenceCookieAndAValidChecksum) {
  const Bytes m = icmp::EchoRequest(0x1234, 7, kCookie);
  ASSERT_EQ(m.size(), icmp::kHeaderSize + icmp::kDataSize);
  EXPECT_EQ(m[0], icmp::kEchoRequest);
  EXPECT_EQ(m[1], 0);
  // Identifier 0x1234 and sequence 7 are stored big-endian in bytes 4 to 7.
  EXPECT_EQ((Bytes{m[4], m[5], m[6], m[7]}), (Bytes{0x12, 0x34, 0, 7}));
  EXPECT_TRUE(std::equal(kCookie.begin(), kCookie.end(), m.begin() + 8));
  EXPECT_EQ(icmp::Checksum(m.data(), m.size()), 0);  // a correct sum sums to zero
  // RFC 1071's example: 00 01 f2 03 f4 f5 f6 f7 sums to ddf2, complemented 220d.
  const Bytes rfc{0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7};
  EXPECT_EQ(icmp::Checksum(rfc.data(), rfc.size()), 0x220d);
}

TEST(IcmpMessages, OnlyAnswersToThisRequestMatch) {
  const Bytes ourRequest = icmp::EchoRequest(0x1234, 2, kCookie);
  const icmp::Cookie otherCookie{9, 9, 9, 9, 9, 9, 9, 9};
  struct Case {
    const char* what;
    Bytes message;
    icmp::Ipv4 from;
    bool checkIdentifier;
    Match expected;
  };
  // Read together, the cases give the rule. An error counts only if it quotes a datagram to
  // kPinged, of protocol 1, with our identifier and sequence; type 3 becomes Unreachable, 11
  // TtlExceeded, and 12 or 4 NotEcho. Other messages carrying our identifier and sequence, or
  // messages too short to read, count as NotEcho only when they come from the pinged host.
  const Case cases[] = {
      {"its echo reply", Echo(0, 0x1234, 2), kPinged, true, Match::Reply},
      {"another identifier", Echo(0, 0x1235, 2), kPinged, true, Match::Foreign},
      {"another sequence (an earlier request)", Echo(0, 0x1234, 1), kPinged, true, Match::Foreign},
      {"other data, same identifier", Echo(0, 0x1234, 2, otherCookie), kPinged, true,
       Match::Foreign},
      {"a datagram socket's identifier is the system's", Echo(0, 0x4321, 2), kPinged, false,
       Match::Reply},
      {"a request, ours looped back", ourRequest, kPinged, true, Match::Foreign},
      {"unreachable, from a router", ErrorQuoting(3, ourRequest), kRouter, true,
       Match::Unreachable},
      {"time exceeded", ErrorQuoting(11, ourRequest), kRouter, true, Match::TtlExceeded},
      {"parameter problem", ErrorQuoting(12, ourRequest), kPinged, true, Match::NotEcho},
      {"source quench", ErrorQuoting(4, ourRequest), kRouter, true, Match::NotEcho},
      {"an error quoting only the header",
       ErrorQuoting(3, Bytes(ourRequest.begin(), ourRequest.begin() + 8)), kRouter, true,
       Match::Unreachable},
      {"an error about a datagram to another host", ErrorQuoting(3, ourRequest, kRouter), kRouter,
       true, Match::Foreign},
      {"an error about another identifier", ErrorQuoting(3, Echo(8, 0x1235, 2)), kRouter, true,
       Match::Foreign},
      {"an error about another sequence", ErrorQuoting(11, Echo(8, 0x1234, 3)), kRouter, true,
       Match::Foreign},
      {"an error about a UDP datagram", ErrorQuoting(3, ourRequest, kPinged, 17), kRouter, true,
       Match::Foreign},
      {"an error too short to quote a header", Bytes{3, 1, 0, 0, 0, 0, 0, 0, 0x45, 0}, kRouter,
       true, Match::Foreign},
      {"a timestamp reply with our identifier and sequence",
       Bytes{14, 0, 0, 0, 0x12, 0x34, 0, 2, 0, 0, 0, 0}, kPinged, true, Match::NotEcho},
      {"the same from another host", Bytes{14, 0, 0, 0, 0x12, 0x34, 0, 2}, kRouter, true,
       Match::Foreign},
      {"the same with another sequence", Bytes{14, 0, 0, 0, 0x12, 0x34, 0, 3}, kPinged, true,
       Match::Foreign},
      {"too short to read, from the pinged host", Bytes{0, 0, 0, 0}, kPinged, true, Match::NotEcho},
      {"too short to read, from elsewhere", Bytes{0, 0, 0, 0}, kRouter, true, Match::Foreign},
  };
  // The request is rebuilt for each case so that its identifier check follows the case.
  for (const Case& c : cases) {
    EXPECT_EQ(icmp::MatchMessage(c.message.data(), c.message.size(), c.from,
                                 OurRequest(c.checkIdentifier)),
              c.expected)
        << c.what;
  }
}

TEST(IcmpMessages, QuotedRequestsOfADatagramSocket) {
  // 0x9999 is not the identifier OurRequest sets (0x1234), and it still matches because the
  // request does not check it.
  const Bytes ours = icmp::EchoRequest(0x9999, 2, kCookie);  // the system's identifier
  const icmp::Request request = OurRequest(false);
  EXPECT_EQ(icmp::MatchQuotedRequest(3, ours.data(), ours.size(), request), Match::Unreachable);
  // Eight bytes hold only the echo header, without the cookie, and that is enough to match.
  EXPECT_EQ(icmp::MatchQuotedRequest(11, ours.data(), 8, request), Match::TtlExceeded);
  EXPECT_EQ(icmp::MatchQuotedRequest(12, ours.data(), ours.size(), request), Match::NotEcho);
  const Bytes earlier = icmp::EchoRequest(0x9999, 1, kCookie);
  EXPECT_EQ(icmp::MatchQuotedRequest(3, earlier.data(), earlier.size(), request), Match::Foreign);
  // Seven bytes are fewer than an echo header, so nothing is matched.
  EXPECT_EQ(icmp::MatchQuotedRequest(3, ours.data(), 7, request), Match::Foreign);
}

TEST(IcmpMessages, IpHeaderWithAndWithoutOptions) {
  Bytes packet = IpHeaderTo(kPinged);
  packet[8] = 57;
  packet[12] = 10, packet[13] = 0, packet[14] = 0, packet[15] = 1;
  icmp::IpHeader h;
  ASSERT_TRUE(icmp::ReadIpHeader(packet.data(), packet.size(), h));
  EXPECT_EQ(h.Length, 20u);
  EXPECT_EQ(h.Ttl, 57);
  EXPECT_EQ(h.From, kRouter);
  packet[0] = 0x46;  // one word of options, which the packet lacks
  EXPECT_FALSE(icmp::ReadIpHeader(packet.data(), packet.size(), h));
  // The four added bytes make the packet as long as the 6-word header now declares.
  packet.resize(24);
  ASSERT_TRUE(icmp::ReadIpHeader(packet.data(), packet.size(), h));
  EXPECT_EQ(h.Length, 24u);
  packet[0] = 0x65;  // not IPv4
  EXPECT_FALSE(icmp::ReadIpHeader(packet.data(), packet.size(), h));
  // 19 bytes are one short of the smallest IPv4 header.
  EXPECT_FALSE(icmp::ReadIpHeader(packet.data(), 19, h));
}

// --- Real sockets, in private networks ------------------------------------------------

IpAddress Loopback() {
  IpAddress a;
  a.bytes[0] = 127;
  a.bytes[3] = 1;
  return a;
}

std::string Describe(const EchoReply& r) {
  // Status prints as its number; in the expected strings below, 0 is a reply, 2 a time-out, 3
  // unreachable, 4 TTL exceeded and 255 not an echo.
  return std::to_string(static_cast<int>(r.Status)) + " type=" + std::to_string(r.Type) +
         " code=" + std::to_string(r.Code) + " seq=" + std::to_string(r.Sequence) +
         " from=" + r.From + " ttl=" + std::to_string(r.Ttl) + " bytes=" + std::to_string(r.Bytes);
}

// The answers of `count` requests to loopback, one a line.
std::string PingLoopback(int count, uint32_t timeoutMs = 2000) {
  // One client sends every request, so the sequence numbers run 1, 2, 3 and so on.
  const std::unique_ptr<IEchoClient> client = SystemIcmp().OpenEchoClient(Loopback());
  std::string out;
  for (int i = 0; i < count; ++i) out += Describe(client->Echo(timeoutMs)) + "\n";
  return out;
}

// Both kinds of socket: a raw one as root, a datagram one without CAP_NET_RAW
// where ping_group_range lets the process's group have one.
struct SocketKind {
  const char* name;
  bool datagram;
};
constexpr SocketKind kKinds[] = {{"raw", false}, {"datagram", true}};

PrivateNetwork NetworkFor(const SocketKind& kind) {
  PrivateNetwork n;
  // For a datagram socket, raw sockets are dropped and the range covers every group id. For a raw
  // socket, "1 0" is an empty range, so no datagram socket is allowed.
  n.DropRawSockets = kind.datagram;
  n.PingGroupRange = kind.datagram ? "0 2147483647" : "1 0";
  return n;
}

class IcmpSockets : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string reason = testkit::NoPrivateNetworkReason();
    // Skips the test when this environment cannot build private networks.
    if (!reason.empty()) GTEST_SKIP() << "ICMP socket tests skipped: " << reason;
  }
};

TEST_F(IcmpSockets, LoopbackAnswersEveryRequestOnEitherSocket) {
  // Both socket kinds must produce exactly these lines.
  const std::string expected =
      "0 type=0 code=0 seq=1 from=127.0.0.1 ttl=64 bytes=64\n"
      "0 type=0 code=0 seq=2 from=127.0.0.1 ttl=64 bytes=64\n"
      "0 type=0 code=0 seq=3 from=127.0.0.1 ttl=64 bytes=64\n"
      "0 type=0 code=0 seq=4 from=127.0.0.1 ttl=64 bytes=64\n";
  for (const SocketKind& kind : kKinds)
    EXPECT_EQ(InPrivateNetwork(NetworkFor(kind), [] { return PingLoopback(4); }), expected)
        << kind.name;
}

TEST_F(IcmpSockets, NoSocketAllowedSaysWhatWouldAllowOne) {
  PrivateNetwork n;
  n.DropRawSockets = true;
  n.PingGroupRange = "1 0";
  // With raw sockets dropped and an empty group range, opening fails, and the message names both
  // ways to get a socket: root or CAP_NET_RAW, or a group in ping_group_range.
  EXPECT_EQ(InPrivateNetwork(n, [] { return PingLoopback(1); }),
            "exception ESocketError: Ping impossible : le système ne permet à ce processus aucun "
            "socket ICMP (un socket brut demande root ou la capacité CAP_NET_RAW, un socket "
            "datagramme un groupe du processus dans net.ipv4.ping_group_range)");
}

TEST_F(IcmpSockets, ErrorsAboutTheRequestOnEitherSocket) {
  struct Case {
    uint8_t type, code;
    const char* expected;
  };
  const Case cases[] = {
      {3, 1, "3 type=3 code=1 seq=1 from=127.0.0.1"},
      {11, 0, "4 type=11 code=0 seq=1 from=127.0.0.1"},
      {12, 0, "255 type=12 code=0 seq=1 from=127.0.0.1"},
  };
  for (const SocketKind& kind : kKinds) {
    for (const Case& c : cases) {
      PrivateNetwork n = NetworkFor(kind);
      // The system's own echo replies are turned off, so only the responder's error of the case's
      // type and code answers the request.
      n.EchoIgnoreAll = true;
      n.Responder = testkit::IcmpResponder{IcmpAnswer::Error, c.type, c.code, ""};
      const std::string answer = InPrivateNetwork(n, [] { return PingLoopback(1); });
      // Only the prefix is compared; the TTL is checked separately below, and the other fields are
      // left unchecked.
      EXPECT_EQ(answer.substr(0, std::string(c.expected).size()), c.expected)
          << kind.name << ": " << answer;
      EXPECT_NE(answer.find(" ttl=64 "), std::string::npos) << kind.name << ": " << answer;
    }
  }
}

TEST_F(IcmpSockets, OtherProgramsEchoTrafficNeverAnswers) {
  for (const SocketKind& kind : kKinds) {
    PrivateNetwork n = NetworkFor(kind);
    n.EchoIgnoreAll = true;
    n.Responder = testkit::IcmpResponder{IcmpAnswer::ForeignEchoes, 0, 0, ""};
    const std::string foreignOnly = InPrivateNetwork(n, [] {
      const std::unique_ptr<IEchoClient> client = SystemIcmp().OpenEchoClient(Loopback());
      // No reply for our request arrives, so the call ends by its 300 ms time-out.
      const EchoReply r = client->Echo(300);
      // A time-out reports the time waited.
      const bool waited = r.TimeMs >= 300 && r.TimeMs < 2000;
      return Describe(r) + (waited ? "" : " waited " + std::to_string(r.TimeMs));
    });
    // A time-out gives status 2 with every other field zero.
    EXPECT_EQ(foreignOnly, "2 type=0 code=0 seq=1 from=0.0.0.0 ttl=0 bytes=0") << kind.name;

    // The same traffic, then the request's own reply: that one counts.
    n.Responder->Answer = IcmpAnswer::ForeignEchoesThenEcho;
    // Only the responder's answer changes, and the network settings are kept.
    EXPECT_EQ(InPrivateNetwork(n, [] { return PingLoopback(2); }),
              "0 type=0 code=0 seq=1 from=127.0.0.1 ttl=64 bytes=64\n"
              "0 type=0 code=0 seq=2 from=127.0.0.1 ttl=64 bytes=64\n")
        << kind.name;
  }
}

TEST_F(IcmpSockets, NoRouteIsAnErrorOfTheRequest) {
  for (const SocketKind& kind : kKinds) {
    const std::string answer = InPrivateNetwork(NetworkFor(kind), [] {
      IpAddress nowhere;
      // The test expects no route to this address, so sending the request fails.
      nowhere.bytes = {10, 1, 2, 3};
      SystemIcmp().OpenEchoClient(nowhere)->Echo(250);
      // Reached only if Echo returned; otherwise the answer is the exception's text.
      return std::string("sent");
    });
    // rfind from position 0 tests for a prefix, since the system's own reason text follows the
    // colon.
    EXPECT_EQ(answer.rfind("exception ESocketError: Envoi de la requête d'écho ICMP vers 10.1.2.3 "
                           "impossible : ",
                           0),
              0u)
        << kind.name << ": " << answer;
  }
}

}  // namespace
}  // namespace korvane::platform
