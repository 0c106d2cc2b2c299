// The client over HTTP against small scripted servers on loopback: what it
// sends in its header, the proxy it goes through, how each kind of failure
// reaches the caller, and that no call outlasts its time-outs.
#include "delivery/ConfigService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "delivery/ScriptedService.h"
#include "fakes/ScriptedServer.h"
#include "fakes/SystemKit.h"

namespace korvane {
namespace {

using namespace testkit;

bool Has(const Lines& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(ConfigServiceTest, TheHeaderCarriesTheActionTheTypeAndTheAgentText) {
  ScopedEnv noProxy("http_proxy", nullptr);
  Lines header;
  ScriptedServer server(Reply(header, Answer("200 OK", "text/xml; charset=utf-8",
                                             BooleanAnswer("isConfigFileAvailable", "true"))));
  TKorvaneConfigService service({Host(server), "korvane.exe/1.0.0.1", ""});
  EXPECT_TRUE(service.isConfigFileAvailable("all_clients.xml"));
  ASSERT_TRUE(server.Finished());
  ASSERT_FALSE(header.empty());
  EXPECT_EQ(header[0], "POST " + kPath + " HTTP/1.1");
  EXPECT_TRUE(Has(header, "Host: " + Host(server)));
  EXPECT_TRUE(Has(header, "SOAPAction: \"" + kNs + "#isConfigFileAvailable\""));
  EXPECT_TRUE(Has(header, "Content-Type: text/xml"));
  EXPECT_TRUE(Has(header, "User-Agent: korvane.exe/1.0.0.1"));
  const std::string length =
      "Content-Length: " +
      std::to_string(
          BuildSoapRequest("isConfigFileAvailable", "all_clients.xml", nullptr).Body.size());
  EXPECT_TRUE(Has(header, length)) << length;
  EXPECT_FALSE(std::any_of(header.begin(), header.end(),
                           [](const std::string& l) { return l.rfind("Expect:", 0) == 0; }));
}

TEST(ConfigServiceTest, AnUploadIsMultipartRelated) {
  ScopedEnv noProxy("http_proxy", nullptr);
  Lines header;
  ScriptedServer server(
      Reply(header, Answer("200 OK", "text/xml", BooleanAnswer("SendResultFileToServer", "1"))));
  TKorvaneConfigService service({Host(server), "k/1", ""});
  EXPECT_TRUE(service.SendResultFileToServer("r.txt", TSOAPAttachment{"contenu"}));
  ASSERT_TRUE(server.Finished());
  EXPECT_TRUE(Has(header, "SOAPAction: \"" + kNs + "#SendResultFileToServer\""));
  const auto type = std::find_if(header.begin(), header.end(), [](const std::string& l) {
    return l.rfind("Content-Type: multipart/related; boundary=\"", 0) == 0;
  });
  ASSERT_NE(type, header.end());
  EXPECT_NE(type->find("type=\"text/xml\"; start=\"<"), std::string::npos) << *type;
}

// A proxy setting sends the call through the proxy it names, whatever the
// station's own configuration says (ConfigServicePosix_test.cpp and
// ConfigServiceWin32_test.cpp: without a setting). A proxy sees the whole URL
// in the request line.
TEST(ConfigServiceTest, TheProxyOfTheSetting) {
  const std::string reply =
      Answer("200 OK", "text/xml", BooleanAnswer("isConfigFileAvailable", "false"));
  const std::string url = "http://service.invalid:8080" + kPath;  // reachable through a proxy only
  Lines header;
  ScriptedServer proxy(Reply(header, reply));
  ScopedEnv env("http_proxy", "http://127.0.0.1:" + std::to_string(testkit::ClosedPort()));
  TKorvaneConfigService service({"service.invalid:8080", "k/1", Host(proxy)});
  EXPECT_FALSE(service.isConfigFileAvailable("a.xml"));
  ASSERT_TRUE(proxy.Finished());
  ASSERT_FALSE(header.empty());
  EXPECT_EQ(header[0], "POST " + url + " HTTP/1.1");
  EXPECT_TRUE(Has(header, "Host: service.invalid:8080"));
}

TEST(ConfigServiceTest, FaultsAndErrorStatusesReachTheCallerAsTheirKind) {
  ScopedEnv noProxy("http_proxy", nullptr);
  struct Case {
    const char* Name;
    std::string Reply;
    std::string Kind;
    std::string Message;  // a part of it
  };
  const std::vector<Case> cases = {
      {"fault", Answer("500 Internal Server Error", "text/xml", kFault), "ESOAPFault",
       "Nom refus\xE9"},
      {"fault with 200", Answer("200 OK", "text/xml", kFault), "ESOAPFault", "Nom refus\xE9"},
      {"500 without fault", Answer("500 Internal Server Error", "text/html", "<p>panne</p>"),
       "ESOAPHTTPException", "Erreur HTTP 500"},
      {"404", Answer("404 Not Found", "text/html", "absent"), "ESOAPHTTPException",
       "Erreur HTTP 404"},
      {"not XML", Answer("200 OK", "text/xml", "bonjour"), "ESOAPResponseError", "XML"},
      {"not HTTP", "SSH-2.0-OpenSSH\r\n\r\n", "ESOAPHTTPException", "Erreur HTTP"},
      {"cut", "HTTP/1.1 200 OK\r\nContent-Length: 900\r\n\r\n<soap", "ESOAPHTTPException",
       "Erreur HTTP"},
  };
  for (const Case& c : cases) {
    Lines header;
    // The cut answer ends by the server's hanging up.
    ScriptedServer server(Reply(header, c.Reply, c.Name == std::string("cut")));
    TKorvaneConfigService service({Host(server), "k/1", ""});
    try {
      service.GetConfigFileServerDateTimeDouble("a.xml");
      ADD_FAILURE() << c.Name << ": no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.ClassName(), c.Kind) << c.Name << ": " << e.Message();
      EXPECT_NE(e.Message().find(c.Message), std::string::npos) << c.Name << ": " << e.Message();
    }
  }
}

TEST(ConfigServiceTest, AnAnswerLongerThanTheLimitIsRefused) {
  ScopedEnv noProxy("http_proxy", nullptr);
  Lines header;
  ScriptedServer server(
      Reply(header, Answer("200 OK", "text/xml", std::string(300000, ' ') + "<x/>")));
  TSoapTimeouts limits;
  limits.MaxAnswerBytes = 100000;
  TKorvaneConfigService service({Host(server), "k/1", ""}, limits);
  EXPECT_THROW(service.isConfigFileAvailable("a.xml"), ESOAPResponseError);
}

long ElapsedMs(std::chrono::steady_clock::time_point since) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - since)
                               .count());
}

std::string AttachmentAnswer(const std::string& op, const std::string& bytes) {
  return "--B\r\nContent-Type: text/xml\r\nContent-ID: <env>\r\n\r\n" +
         ResponseEnvelope(op, "<return href=\"cid:f1\"/>") + "\r\n--B\r\nContent-ID: <f1>\r\n\r\n" +
         bytes + "\r\n--B--\r\n";
}

// An answer is bounded while it arrives: by the length it announces, before any
// of its body is read, or by the bytes received when it announces none. The
// default bound keeps a configuration file far larger than real ones.
TEST(ConfigServiceTest, TheAnswerIsBoundedWhileItArrives) {
  ScopedEnv noProxy("http_proxy", nullptr);
  const std::string op = "GetClientConfigFileFromServer";
  const std::string type = "multipart/related; boundary=B; start=\"<env>\"";
  const std::string config = "<r>" + std::string(3u << 20, ' ') + "</r>";
  {
    Lines header;
    ScriptedServer server(Reply(header, Answer("200 OK", type, AttachmentAnswer(op, config))));
    TKorvaneConfigService service({Host(server), "k/1", ""});
    EXPECT_EQ(service.GetClientConfigFileFromServer("a.xml").Bytes, config);
  }
  const std::string big = AttachmentAnswer(op, std::string(5u << 20, 'x'));
  std::string chunked = "HTTP/1.1 200 OK\r\nContent-Type: " + type +
                        "\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
  for (size_t at = 0; at < big.size(); at += 65536) {
    const std::string piece = big.substr(at, 65536);
    char size[16];
    const auto end = std::to_chars(size, size + sizeof size, piece.size(), 16).ptr;
    chunked += std::string(size, end) + "\r\n" + piece + "\r\n";
  }
  chunked += "0\r\n\r\n";
  struct Case {
    const char* Name;
    std::string Reply;
  };
  const Case cases[] = {
      {"announced", "HTTP/1.1 200 OK\r\nContent-Type: " + type +
                        "\r\nContent-Length: 104857600\r\n\r\n"},  // and nothing follows
      {"chunked", chunked},
  };
  for (const Case& c : cases) {
    Lines header;
    ScriptedServer server(Reply(header, c.Reply));
    TSoapTimeouts waits;
    waits.CallMs = 5000;
    TKorvaneConfigService service({Host(server), "k/1", ""}, waits);
    const auto start = std::chrono::steady_clock::now();
    try {
      service.GetClientConfigFileFromServer("a.xml");
      ADD_FAILURE() << c.Name << ": accepted";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.ClassName(), "ESOAPResponseError") << c.Name << ": " << e.Message();
      EXPECT_NE(e.Message().find("trop volumineuse"), std::string::npos) << e.Message();
    }
    EXPECT_LT(ElapsedMs(start), 2500) << c.Name;
  }
}

// Parsing what arrived is part of the call and ends within its bound: a
// multipart answer of a megabyte of delimiters took minutes to refuse.
TEST(ConfigServiceTest, AHostileAnswerIsRefusedWithinTheCallsBound) {
  ScopedEnv noProxy("http_proxy", nullptr);
  std::string body = "--B";
  while (body.size() < (1u << 20)) body += "\r\n--B";
  body += "--\r\n";
  Lines header;
  ScriptedServer server(Reply(header, Answer("200 OK", "multipart/related; boundary=B", body)));
  TSoapTimeouts waits;
  waits.CallMs = 3000;
  TKorvaneConfigService service({Host(server), "k/1", ""}, waits);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(service.GetClientConfigFileFromServer("a.xml"), ESOAPResponseError);
  EXPECT_LT(ElapsedMs(start), 3000);
}

// A date the agent cannot turn into a date is refused by the client; the
// service's bytes reach the message made harmless.
TEST(ConfigServiceTest, AServiceDateOutOfRangeOrAControlCharacterInTheAnswerIsRefusedSafely) {
  ScopedEnv noProxy("http_proxy", nullptr);
  const std::string op = "GetConfigFileServerDateTimeDouble";
  struct Case {
    const char* Name;
    std::string Reply;
  };
  const Case cases[] = {
      {"1e300", Answer("200 OK", "text/xml", BooleanAnswer(op, "1e300"))},
      {"-1e300", Answer("200 OK", "text/xml", BooleanAnswer(op, "-1e300"))},
      {"escape in the content type",
       Answer("200 OK", "text/\x1B[2Jxml", BooleanAnswer(op, "45000"))},
  };
  for (const Case& c : cases) {
    Lines header;
    ScriptedServer server(Reply(header, c.Reply));
    TKorvaneConfigService service({Host(server), "k/1", ""});
    try {
      const double d = service.GetConfigFileServerDateTimeDouble("a.xml");
      ADD_FAILURE() << c.Name << ": accepted " << d;
    } catch (const Exception& e) {
      EXPECT_STREQ(e.ClassName(), "ESOAPResponseError") << c.Name << ": " << e.Message();
      EXPECT_EQ(e.Message().find('\x1B'), std::string::npos) << c.Name << ": " << e.Message();
    }
  }
}

// A service that takes the call and never answers, and a host that never
// takes the connection, end the call after the time-outs given.
TEST(ConfigServiceTest, NoCallOutlastsItsTimeouts) {
  ScopedEnv noProxy("http_proxy", nullptr);
  TSoapTimeouts shortWaits;
  shortWaits.ConnectMs = 500;
  shortWaits.CallMs = 1500;
  {
    ScriptedServer silent([](ScriptedServer::Peer& peer) { peer.WaitForClose(); });
    TKorvaneConfigService service({Host(silent), "k/1", ""}, shortWaits);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(service.isConfigFileAvailable("a.xml"), ESOAPHTTPException);
    EXPECT_GE(ElapsedMs(start), 1400);
    EXPECT_LT(ElapsedMs(start), 6000);
  }
  {
    testkit::UnansweredPort unanswered;
    TKorvaneConfigService service({"127.0.0.1:" + std::to_string(unanswered.Port()), "k/1", ""},
                                  shortWaits);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(service.isConfigFileAvailable("a.xml"), ESOAPHTTPException);
    EXPECT_LT(ElapsedMs(start), 1400);  // the connection's wait, not the call's
  }
}

// A call that could not reach the service in time breaks the circuit of its
// tick: the next calls of that tick fail at once with its error and reach no
// server. An answer, even an error status or a fault, breaks nothing. The
// next tick reaches the service again.
TEST(ConfigServiceTest, OnlyACallThatCouldNotReachTheServiceEndsTheCallsOfItsTick) {
  ScopedEnv noProxy("http_proxy", nullptr);
  TSoapTimeouts waits;
  waits.ConnectMs = 500;
  waits.CallMs = 800;
  const TDateTime tick(45000.5);
  struct Case {
    const char* Name;
    std::string Reply;  // empty: the server keeps silent
    bool Refused;       // nothing listens
    bool Breaks;
  };
  const Case cases[] = {
      {"silent", "", false, true},
      {"refused", "", true, true},
      {"error status", Answer("503 Service Unavailable", "text/html", "busy"), false, false},
      {"fault", Answer("500 Internal Server Error", "text/xml", kFault), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto circuit = std::make_shared<TServiceCircuit>();
    circuit->Enter(tick);
    std::string first;
    {
      Lines header;
      ScriptedServer server(
          c.Reply.empty()
              ? ScriptedServer::Script([](ScriptedServer::Peer& peer) { peer.WaitForClose(); })
              : Reply(header, c.Reply));
      const std::string host =
          c.Refused ? "127.0.0.1:" + std::to_string(testkit::ClosedPort()) : Host(server);
      TKorvaneConfigService service({host, "k/1", ""}, waits, circuit);
      try {
        service.isConfigFileAvailable("a.xml");
        ADD_FAILURE() << "answered";
      } catch (const Exception& e) {
        first = e.Message();
      }
    }
    EXPECT_EQ(circuit->Broken().has_value(), c.Breaks);

    Lines header;
    ScriptedServer answering(Reply(
        header, Answer("200 OK", "text/xml", BooleanAnswer("isConfigFileAvailable", "true"))));
    TKorvaneConfigService next({Host(answering), "k/1", ""}, waits, circuit);
    if (c.Breaks) {
      for (int call = 0; call < 2; ++call) {
        circuit->Enter(tick);  // the same tick goes on
        const auto start = std::chrono::steady_clock::now();
        try {
          next.SendResultFileToServer("r.txt", TSOAPAttachment{"x"});
          ADD_FAILURE() << "answered";
        } catch (const Exception& e) {
          EXPECT_STREQ(e.ClassName(), "ESOAPHTTPException");
          EXPECT_EQ(e.Message(), first);
        }
        EXPECT_LT(ElapsedMs(start), 100);
      }
      EXPECT_TRUE(header.empty());  // no connection was made
      circuit->Enter(tick + OneMinute);
    }
    EXPECT_TRUE(next.isConfigFileAvailable("a.xml"));
  }
}

TEST(ConfigServiceTest, TheServiceIsBoundToTheHostsEndpoint) {
  auto service = ConfigService({"config.example:8081", "k/1", "proxy:8080"});
  auto* client = dynamic_cast<TKorvaneConfigService*>(service.get());
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(client->Settings().Host, "config.example:8081");
  EXPECT_EQ(client->Settings().Proxy, "proxy:8080");
  EXPECT_EQ(ConfigServiceUrl("config.example:8081"), "http://config.example:8081" + kPath);
}

}  // namespace
}  // namespace korvane
