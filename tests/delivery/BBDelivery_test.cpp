// The server setting, and one message's exchange against scripted servers:
// delivered only once the server closed, every wait bounded, whatever the
// server does.
#include "delivery/BBDelivery.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "delivery/BBMessages.h"
#include "fakes/ScriptedServer.h"
#include "fakes/SystemKit.h"

namespace korvane {
namespace {

using testkit::ScriptedServer;
using Clock = std::chrono::steady_clock;

int64_t MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST(BBServerSetting, ReadsHostAndPortOrRefuses) {
  const struct {
    const char* text;
    const char* host;  // nullptr: no server
    uint16_t port;
    const char* fault;
  } cases[] = {
      {"", nullptr, 0, ""},
      {"bb.example.org", "bb.example.org", 1984, ""},
      {"bb.example.org:1985", "bb.example.org", 1985, ""},
      {"127.0.0.1:65535", "127.0.0.1", 65535, ""},
      {"[::1]", "::1", 1984, ""},
      {"[fe80::1]:2000", "fe80::1", 2000, ""},
      {"bb:0", nullptr, 0, "port invalide (de 1 à 65535)"},
      {"bb:65536", nullptr, 0, "port invalide (de 1 à 65535)"},
      {"bb:", nullptr, 0, "port invalide (de 1 à 65535)"},
      {"bb:19x4", nullptr, 0, "port invalide (de 1 à 65535)"},
      {"bb:+1984", nullptr, 0, "port invalide (de 1 à 65535)"},
      {"bb:0001984", nullptr, 0, "port invalide (de 1 à 65535)"},
      {":1984", nullptr, 0, "nom d'hôte vide"},
      {"[]:1984", nullptr, 0, "nom d'hôte vide"},
      {"bb example", nullptr, 0, "blanc ou caractère de contrôle"},
      {"bb\r\nx", nullptr, 0, "blanc ou caractère de contrôle"},
      {"::1", nullptr, 0, "une adresse IPv6 s'écrit entre crochets"},
      {"[::1", nullptr, 0, "\"]\" manquant"},
      {"[::1]1984", nullptr, 0, "texte après \"]\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string fault = "left over";
    const std::optional<TBBServer> server = ParseBBServer(c.text, fault);
    EXPECT_EQ(fault, c.fault);
    ASSERT_EQ(server.has_value(), c.host != nullptr);
    if (!server) continue;
    EXPECT_EQ(server->Host, c.host);
    EXPECT_EQ(server->Port, c.port);
  }
  EXPECT_EQ(BBServerText({"::1", 1984}), "[::1]:1984");
  EXPECT_EQ(BBServerText({"bb.example.org", 1985}), "bb.example.org:1985");
}

TBBTimeouts Short() {
  TBBTimeouts waits;
  waits.ResolveMs = 1000;
  waits.ConnectMs = 1000;
  waits.SendMs = 1000;
  waits.CloseMs = 500;
  return waits;
}

TEST(SendBBMessage, DeliveredOnceTheServerReadTheEndAndClosed) {
  ScriptedServer server([](ScriptedServer::Peer& peer) {
    // The whole message, up to the end of the client's side, then the close.
    while (peer.ReadRawLine()) {
    }
    peer.Close();
  });
  const platform::Outcome sent =
      SendBBMessage({"127.0.0.1", server.Port()}, "status a,b.c green x\nline 2\n", Short());
  EXPECT_TRUE(sent.Ok()) << sent.Reason();
  ASSERT_TRUE(server.Finished());
  EXPECT_EQ(server.Received(), (std::vector<std::string>{"status a,b.c green x", "line 2"}));
}

// What a server may do wrong, and what the client then says within its bounds.
TEST(SendBBMessage, HostileServersCostTheirBoundsAndNoMore) {
  const std::string big(64 * 1024, 'x');
  const struct {
    const char* name;
    ScriptedServer::Script script;
    std::string message;
    const char* reason;  // the start of the failure's reason
    int64_t minMs, maxMs;
  } cases[] = {
      // Reads the whole message, then keeps the connection past the bound.
      {"never closes",
       [](ScriptedServer::Peer& peer) {
         peer.WaitForClose();
         std::this_thread::sleep_for(std::chrono::milliseconds(1000));
       },
       "status a.b green\n", "le serveur n'a pas fermé la connexion en 500 ms", 450, 1400},
      // A byte now and then does not stretch the bound.
      {"trickles",
       [](ScriptedServer::Peer& peer) {
         for (int i = 0; i < 12; ++i) {
           peer.Send("x");
           std::this_thread::sleep_for(std::chrono::milliseconds(100));
         }
         peer.WaitForClose();
       },
       "status a.b green\n", "le serveur n'a pas fermé la connexion en 500 ms", 450, 1400},
      {"floods",
       [](ScriptedServer::Peer& peer) {
         peer.Send(std::string(16 * 1024, 'y'));
         peer.WaitForClose();
       },
       "status a.b green\n", "le serveur envoie des données au lieu de fermer", 0, 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server(c.script);
    const auto start = Clock::now();
    const platform::Outcome sent = SendBBMessage({"127.0.0.1", server.Port()}, c.message, Short());
    const int64_t took = MsSince(start);
    ASSERT_FALSE(sent.Ok());
    EXPECT_EQ(sent.Reason().rfind(c.reason, 0), 0u) << sent.Reason();
    EXPECT_GE(took, c.minMs);
    EXPECT_LT(took, c.maxMs);
  }
}

// A server that takes the connection and never reads: the message waits in
// the network's buffers until the send bound, then the connection ends.
TEST(SendBBMessage, AServerThatNeverReadsCostsTheSendBound) {
  ScriptedServer server(
      [](ScriptedServer::Peer&) { std::this_thread::sleep_for(std::chrono::milliseconds(1500)); });
  const std::string huge(32 * 1024 * 1024, 'x');
  const auto start = Clock::now();
  const platform::Outcome sent = SendBBMessage({"127.0.0.1", server.Port()}, huge, Short());
  const int64_t took = MsSince(start);
  ASSERT_FALSE(sent.Ok());
  EXPECT_EQ(sent.Reason(),
            "Envoi vers 127.0.0.1:" + std::to_string(server.Port()) + " bloqué plus de 1000 ms");
  EXPECT_GE(took, 950);
  EXPECT_LT(took, 2000);
}

TEST(SendBBMessage, RefusedAndUnansweredConnections) {
  const uint16_t closed = testkit::ClosedPort();
  platform::Outcome sent = SendBBMessage({"127.0.0.1", closed}, "status a.b green\n", Short());
  ASSERT_FALSE(sent.Ok());
  EXPECT_EQ(sent.Reason(), "Connexion à 127.0.0.1:" + std::to_string(closed) +
                               " impossible : " + testkit::ConnectionRefusedReason());

  const testkit::UnansweredPort unanswered;
  const auto start = Clock::now();
  sent = SendBBMessage({"127.0.0.1", unanswered.Port()}, "status a.b green\n", Short());
  ASSERT_FALSE(sent.Ok());
  EXPECT_EQ(sent.Reason(),
            "Pas de connexion à 127.0.0.1:" + std::to_string(unanswered.Port()) + " en 1000 ms");
  EXPECT_LT(MsSince(start), 2000);
}

TEST(DeliverToBBServer, RefusedNamesAndSizesSendNothing) {
  const TBBServer server{"127.0.0.1", testkit::ClosedPort()};
  const TStringList lines = [] {
    TStringList l;
    l.Add("h:green 2024-03-05 12:00:00");
    l.Add("&green ok");
    return l;
  }();
  const TStringList huge = [] {
    TStringList l;
    l.Add("h:green 2024-03-05 12:00:00");
    l.Add(std::string(kBBMaxMessageBytes, 'x'));
    return l;
  }();
  const TStringList none;
  const auto where = [&](const std::string& test) {
    return "Envoi du fichier " + test +
           " au serveur Big Brother 127.0.0.1:" + std::to_string(server.Port) + " impossible: ";
  };
  const struct {
    const char* name;
    TBBStatusFile file;
    std::string line;
  } cases[] = {
      {"blank in the host",
       {"POSTE 1", "disque", "green", {}, lines, none},
       where("disque") + "nom d'hôte \"POSTE 1\" refusé (blanc ou caractère de contrôle)"},
      {"line break in the host, escaped",
       {"P\n1", "disque", "green", {}, lines, none},
       where("disque") + "nom d'hôte \"P 1\" refusé (blanc ou caractère de contrôle)"},
      {"dot in the test",
       {"POSTE1", "disque.c", "green", {}, lines, none},
       where("disque.c") + "nom de test \"disque.c\" refusé (point)"},
      {"a name that passes reaches the port", {"POSTE1", "disque", "green", {}, lines, none}, ""},
      {"too large",
       {"POSTE1", "disque", "green", {}, huge, none},
       where("disque") + "message de " +
           std::to_string(BBStatusMessage("POSTE1", "disque", "green", {}, huge).size()) +
           " octets, plus que les 262144 admis"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TBBTickState state;
    const platform::Outcome sent = DeliverToBBServer(server, c.file, state, {}, Short());
    ASSERT_FALSE(sent.Ok());
    if (c.line.empty()) {
      // A name that passes goes to the (closed) port: the server is out of
      // reach for the rest of the tick.
      EXPECT_TRUE(state.Broken());
      continue;
    }
    EXPECT_EQ(sent.Reason(), c.line);
    EXPECT_FALSE(state.Broken());  // nothing was tried
  }
}

// A tick's messages share one budget: a message's bounds are cut to what is
// left of it, and once it is spent the tick's further files fail at once. A
// new tick has it whole again.
TEST(DeliverToBBServer, ATicksDeliveriesShareOneBudget) {
  ScriptedServer hanging([](ScriptedServer::Peer& peer) {
    peer.WaitForClose();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  });
  const TBBServer server{"127.0.0.1", hanging.Port()};
  TStringList lines;
  lines.Add("h:green 2024-03-05 12:00:00");
  const TStringList none;
  const TBBStatusFile file{"POSTE1", "disque", "green", {}, lines, none};
  TBBTickState state(300);
  auto start = Clock::now();
  platform::Outcome sent = DeliverToBBServer(server, file, state, TDateTime(1.0), Short());
  ASSERT_FALSE(sent.Ok());
  EXPECT_NE(sent.Reason().find("le serveur n'a pas fermé la connexion en 300 ms"),
            std::string::npos)
      << sent.Reason();
  EXPECT_GE(MsSince(start), 250);
  EXPECT_LT(MsSince(start), 800);
  // The same tick: at once, the same reason.
  start = Clock::now();
  const platform::Outcome again = DeliverToBBServer(server, file, state, TDateTime(1.0), Short());
  EXPECT_EQ(again.Reason(), sent.Reason());
  EXPECT_LT(MsSince(start), 50);
  // A new tick, whose budget was spent before the first message: at once too.
  TBBTickState spent(0);
  sent = DeliverToBBServer(server, file, spent, TDateTime(2.0), Short());
  EXPECT_EQ(sent.Reason(), "Envoi du fichier disque au serveur Big Brother 127.0.0.1:" +
                               std::to_string(hanging.Port()) +
                               " impossible: temps accordé aux envois de ce cycle (0 ms) écoulé");
  // The next tick of the first state tries the server again (the listener's
  // queue takes the connection) with a whole budget.
  start = Clock::now();
  sent = DeliverToBBServer(server, file, state, TDateTime(2.0), Short());
  EXPECT_FALSE(sent.Ok());
  EXPECT_GE(MsSince(start), 250);
}

}  // namespace
}  // namespace korvane
