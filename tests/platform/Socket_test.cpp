/*
 * Tests name resolution and the line-based TCP connection against scripted servers on the loopback
 * interface. ResolveHost takes a host, a time bound in milliseconds and the address family wanted,
 * and it returns addresses or throws EHostNotFound. Its result feeds TcpConnection::Connect, which
 * also takes a name used only in messages. After connecting, ReadLine(bound, maximum length) and
 * Send are called, then Close. Each failure is checked by its exception class, its exact message
 * text and, where a bound applies, the time it took.
 */
#include "platform/Socket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "fakes/ScriptedServer.h"
#include "fakes/SystemKit.h"

namespace korvane::platform {
namespace {

using testkit::ScriptedServer;
using Clock = std::chrono::steady_clock;

// Uses the steady clock, so a change of the wall clock during a test cannot skew the measured
// time.
int64_t MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// --- Name resolution -------------------------------------------------------------

TEST(ResolveHost, NumericAddressesAndLocalNames) {
  // Each numeric host resolves, without a name server, to exactly one address whose text is the
  // host itself.
  struct Case {
    const char* host;
    AddressWanted wanted;
    IpAddress::Family family;
    const char* first;
  };
  const Case cases[] = {
      {"127.0.0.1", AddressWanted::Any, IpAddress::Family::IPv4, "127.0.0.1"},
      {"10.1.2.3", AddressWanted::IPv4Only, IpAddress::Family::IPv4, "10.1.2.3"},
      {"::1", AddressWanted::Any, IpAddress::Family::IPv6, "::1"},
      {"fe80::1:2", AddressWanted::Any, IpAddress::Family::IPv6, "fe80::1:2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    const std::vector<IpAddress> a = ResolveHost(c.host, 1000, c.wanted);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].family, c.family);
    EXPECT_EQ(a[0].ToString(), c.first);
  }
  // The host table's name, looked up on the helper thread.
  const std::vector<IpAddress> local = ResolveHost("localhost", 5000, AddressWanted::IPv4Only);
  // "localhost" may also have an IPv6 entry in the host table, so only the first IPv4 address is
  // checked.
  ASSERT_FALSE(local.empty());
  EXPECT_EQ(local[0].ToString(), "127.0.0.1");
}

TEST(ResolveHost, NamesThatDoNotResolveRaiseHostNotFound) {
  struct Case {
    std::string host;
    AddressWanted wanted;
    std::string messageStart;
  };
  // The string constructor with a length of 10 keeps the embedded NUL, which a C string would cut
  // at "local". The message then shows it as the two characters "\0".
  const Case cases[] = {
      {"", AddressWanted::Any, "Nom d'hôte vide"},
      {std::string("local\0host", 10), AddressWanted::Any,
       "Caractère NUL refusé dans le nom d'hôte local\\0host"},
      {"nothing.invalid", AddressWanted::Any, "nothing.invalid"},
      {"::1", AddressWanted::IPv4Only, "Nom d'hôte introuvable : ::1 ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    const auto start = Clock::now();
    try {
      ResolveHost(c.host, 3000, c.wanted);
      ADD_FAILURE() << "resolved";
    } catch (const EHostNotFound& e) {
      EXPECT_STREQ(e.ClassName(), "EHostNotFound");
      const std::string m = e.what();
      // The rest of this message comes from the system resolver, so only the presence of the name
      // is checked.
      if (c.host == "nothing.invalid")  // the name server's answer, or none in time
        EXPECT_NE(m.find("nothing.invalid"), std::string::npos) << m;
      else
        EXPECT_EQ(m.substr(0, c.messageStart.size()), c.messageStart) << m;
    }
    // Each failure must come within the 3000 ms bound plus 1000 ms of slack.
    EXPECT_LT(MsSince(start), 4000);
  }
}

// --- Connection ------------------------------------------------------------------

std::vector<IpAddress> Loopback() {
  // A one-address list for Connect, so the tests need no name server.
  return ResolveHost("127.0.0.1", 1000);
}

TEST(TcpConnection, ReadsLinesHoweverThePeerCutsThem) {
  // The 50 ms pauses make each piece arrive on its own. "thi", "rd\r" and "\n" must join into
  // "third" even though the CR and LF of its terminator arrive apart. A bare "\n" also ends a
  // line, and a CR not followed by LF stays inside the line.
  ScriptedServer server([](ScriptedServer::Peer& peer) {
    peer.Send("+OK first\r\nsecond\n\r\nthi");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    peer.Send("rd\r");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    peer.Send("\nCR inside\rline\r\n");
    EXPECT_EQ(peer.ReadLine(), "HELLO there");
    peer.WaitForClose();
  });
  TcpConnection c;
  EXPECT_FALSE(c.IsConnected());
  c.Connect("127.0.0.1", Loopback(), server.Port(), 2000);
  ASSERT_TRUE(c.IsConnected());
  for (const char* expected : {"+OK first", "second", "", "third", "CR inside\rline"})
    EXPECT_EQ(c.ReadLine(2000, 100), expected);
  c.Send("HELLO there\r\n", 2000);
  c.Close();
  EXPECT_FALSE(c.IsConnected());
  EXPECT_TRUE(server.Finished());
}

TEST(TcpConnection, LineLengthIsBounded) {
  ScriptedServer server([](ScriptedServer::Peer& peer) {
    // With a bound of 10, the 10-byte line is read in full. The 11-byte line throws and closes the
    // connection.
    peer.Send(std::string(10, 'x') + "\r\n" + std::string(11, 'y') + "\r\n");
    peer.WaitForClose();
  });
  TcpConnection c;
  c.Connect("127.0.0.1", Loopback(), server.Port(), 2000);
  EXPECT_EQ(c.ReadLine(2000, 10), std::string(10, 'x'));  // exactly the bound
  try {
    c.ReadLine(2000, 10);
    ADD_FAILURE() << "a line past the bound was read";
  } catch (const ESocketError& e) {
    EXPECT_STREQ(e.ClassName(), "ESocketError");
    EXPECT_EQ(std::string(e.what()), "Réponse de 127.0.0.1:" + std::to_string(server.Port()) +
                                         " trop longue (plus de 10 octets)");
  }
  EXPECT_FALSE(c.IsConnected());
}

// The bound holds for the whole line: a peer that sends a byte now and then
// does not stretch it.
TEST(TcpConnection, ReadTimeOutCoversTheWholeLine) {
  struct Case {
    const char* name;
    bool drip;
  };
  // The drip sends 20 bytes 50 ms apart, about 1000 ms in all. A timer restarted on each byte
  // would outlast the 300 ms bound, so the timeout must cover the whole line.
  for (const Case& k : {Case{"silent", false}, Case{"one byte at a time", true}}) {
    SCOPED_TRACE(k.name);
    ScriptedServer server([&k](ScriptedServer::Peer& peer) {
      if (k.drip)
        for (int i = 0; i < 20; ++i) {
          peer.Send("x");
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
      peer.WaitForClose();
    });
    TcpConnection c;
    c.Connect("127.0.0.1", Loopback(), server.Port(), 2000);
    const auto start = Clock::now();
    try {
      c.ReadLine(300, 100);
      ADD_FAILURE() << "a line was read";
    } catch (const EReadTimeout& e) {
      EXPECT_EQ(std::string(e.what()),
                "Pas de réponse de 127.0.0.1:" + std::to_string(server.Port()) + " en 300 ms");
    }
    const int64_t ms = MsSince(start);
    // The lower limit allows 10 ms for clock granularity. The upper limit catches a bound that is
    // stretched or ignored.
    EXPECT_GE(ms, 290);
    EXPECT_LT(ms, 800);
    EXPECT_FALSE(c.IsConnected());
  }
}

TEST(TcpConnection, PeerThatClosesBeforeTheLineEnds) {
  ScriptedServer server([](ScriptedServer::Peer& peer) {
    // A partial line followed by a close gives EConnectionClosed, not a shorter line. After that,
    // reads and sends on the closed connection throw ESocketError.
    peer.Send("+OK partial");
    peer.Close();
  });
  TcpConnection c;
  c.Connect("127.0.0.1", Loopback(), server.Port(), 2000);
  try {
    c.ReadLine(2000, 100);
    ADD_FAILURE() << "a line was read";
  } catch (const EConnectionClosed& e) {
    EXPECT_EQ(std::string(e.what()),
              "Connexion fermée par 127.0.0.1:" + std::to_string(server.Port()));
  }
  EXPECT_FALSE(c.IsConnected());
  EXPECT_THROW(c.ReadLine(100, 100), ESocketError);
  EXPECT_THROW(c.Send("x", 100), ESocketError);
}

TEST(TcpConnection, RefusedConnection) {
  // The refusal must come back long before the 2000 ms bound, in under 1000 ms. The system's
  // wording of the reason comes from testkit.
  const uint16_t port = testkit::ClosedPort();
  TcpConnection c;
  const auto start = Clock::now();
  try {
    c.Connect("127.0.0.1", Loopback(), port, 2000);
    ADD_FAILURE() << "connected";
  } catch (const ESocketError& e) {
    EXPECT_STREQ(e.ClassName(), "ESocketError");
    EXPECT_EQ(std::string(e.what()), "Connexion à 127.0.0.1:" + std::to_string(port) +
                                         " impossible : " + testkit::ConnectionRefusedReason());
  }
  EXPECT_LT(MsSince(start), 1000);
  EXPECT_FALSE(c.IsConnected());
}

TEST(TcpConnection, ConnectionNotSetUpInTime) {
  // Nothing answers on this port, so only the 300 ms bound ends Connect. The message names the
  // host as given ("localhost"), not the address.
  const testkit::UnansweredPort unanswered;
  TcpConnection c;
  const auto start = Clock::now();
  try {
    c.Connect("localhost", Loopback(), unanswered.Port(), 300);
    ADD_FAILURE() << "connected";
  } catch (const EConnectTimeout& e) {
    EXPECT_STREQ(e.ClassName(), "EConnectTimeout");
    EXPECT_EQ(std::string(e.what()),
              "Pas de connexion à localhost:" + std::to_string(unanswered.Port()) + " en 300 ms");
  }
  const int64_t ms = MsSince(start);
  EXPECT_GE(ms, 290);
  EXPECT_LT(ms, 800);
}

// Every address is tried in turn within the one bound: a refusing address
// does not end the attempt, and an IPv6 address is named in brackets.
TEST(TcpConnection, TriesEachAddressInTurn) {
  ScriptedServer server([](ScriptedServer::Peer& peer) {
    peer.Send("hello\r\n");
    peer.WaitForClose();
  });
  std::vector<IpAddress> addresses = ResolveHost("127.0.0.2", 1000);
  // 127.0.0.2 has no listener on the server's port: refused, then the next one.
  addresses.push_back(Loopback()[0]);
  TcpConnection c;
  c.Connect("server", addresses, server.Port(), 2000);
  EXPECT_EQ(c.ReadLine(2000, 100), "hello");

  const uint16_t closed = testkit::ClosedPort();
  TcpConnection v6;
  try {
    // An IPv6 address is written in brackets before the port in the message, as "[::1]:port".
    v6.Connect("::1", ResolveHost("::1", 1000), closed, 2000);
    ADD_FAILURE() << "connected";
  } catch (const ESocketError& e) {
    // The system's reason depends on whether it has IPv6 at all.
    const std::string start = "Connexion à [::1]:" + std::to_string(closed) + " impossible : ";
    EXPECT_EQ(std::string(e.what()).substr(0, start.size()), start);
  }
}

}  // namespace
}  // namespace korvane::platform
