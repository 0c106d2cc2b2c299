#include "platform/Icmp.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace korvane::platform {
namespace {

IpAddress Loopback() {
  IpAddress a;
  a.bytes[0] = 127;
  a.bytes[3] = 1;
  return a;
}

// Loopback answers every request of a series, each with its own sequence
// number and the 64 bytes of an echo reply to our 56 data bytes. A process
// that the system lets send no echo at all (no privilege for it, or a system
// without ICMP sockets) skips, saying why.
TEST(Icmp, LoopbackAnswersEachRequestOfTheSeries) {
  std::unique_ptr<IEchoClient> client;
  EchoReply first;
  try {
    client = SystemIcmp().OpenEchoClient(Loopback());
    first = client->Echo(2000);
  } catch (const ESocketError& e) {
    GTEST_SKIP() << "this process may send no ICMP echo here: " << e.what();
  }
  const EchoReply second = client->Echo(2000);
  uint16_t sequence = 0;
  for (const EchoReply& r : {first, second}) {
    SCOPED_TRACE(++sequence);
    EXPECT_EQ(r.Status, EchoStatus::Reply);
    EXPECT_EQ(r.Type, 0);
    EXPECT_EQ(r.Code, 0);
    EXPECT_EQ(r.Sequence, sequence);
    EXPECT_EQ(r.Bytes, 64u);
    EXPECT_EQ(r.From, "127.0.0.1");
    EXPECT_GT(r.Ttl, 0);
    EXPECT_LT(r.TimeMs, 2000u);
  }
}

TEST(Icmp, OnlyIPv4IsPinged) {
  IpAddress v6;
  v6.family = IpAddress::Family::IPv6;
  v6.bytes[15] = 1;
  EXPECT_THROW(SystemIcmp().OpenEchoClient(v6), ESocketError);
}

}  // namespace
}  // namespace korvane::platform
