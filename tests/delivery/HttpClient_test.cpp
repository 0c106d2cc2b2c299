// The HTTP client: the URLs and proxy settings it takes, the exact bytes of
// its request, and, against scripted servers on loopback, that it follows no
// redirect, that every wait ends within its bounds and how each failure is
// told apart.
#include "delivery/HttpClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/PeerText.h"
#include "fakes/ScriptedServer.h"
#include "fakes/SystemKit.h"

namespace korvane {
namespace {

using testkit::ScopedEnv;
using testkit::ScriptedServer;
using Lines = std::vector<std::string>;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The two settings the client reads: the service's URL and the proxy.
enum class Kind { Url, Proxy };

// What a setting is read as: a URL has an authority and a path, a proxy
// setting credentials; the other kind's fields stay empty.
struct Reading {
  std::string host;
  uint16_t port = 0;
  std::string authority, path, credentials;
};

Reading Read(Kind kind, const std::string& text) {
  if (kind == Kind::Url) {
    const THttpTarget t = ParseHttpUrl(text);
    return {t.Host, t.Port, t.Authority, t.Path, ""};
  }
  const THttpProxy p = ParseHttpProxy(text);
  return {p.Host, p.Port, "", "", p.Credentials};
}

TEST(HttpClientTest, UrlsAndProxySettingsThatAreTaken) {
  const struct {
    Kind kind;
    std::string text;
    Reading read;
  } cases[] = {
      {Kind::Url,
       "http://service.test/soap/x?y=1",
       {"service.test", 80, "service.test", "/soap/x?y=1", ""}},
      {Kind::Url, "http://service.test", {"service.test", 80, "service.test", "/", ""}},
      {Kind::Url, "http://service.test/", {"service.test", 80, "service.test", "/", ""}},
      {Kind::Url, "http://service.test?y=1", {"service.test", 80, "service.test", "/?y=1", ""}},
      {Kind::Url,
       "http://service.test:8080/x",
       {"service.test", 8080, "service.test:8080", "/x", ""}},
      {Kind::Url, "http://10.1.2.3:1/", {"10.1.2.3", 1, "10.1.2.3:1", "/", ""}},
      {Kind::Url, "http://h:65535", {"h", 65535, "h:65535", "/", ""}},
      {Kind::Url, "http://h:08080/", {"h", 8080, "h:08080", "/", ""}},
      {Kind::Url, "http://[::1]:8080/a", {"::1", 8080, "[::1]:8080", "/a", ""}},
      {Kind::Url, "http://[fe80::1:2]/", {"fe80::1:2", 80, "[fe80::1:2]", "/", ""}},
      {Kind::Url, "http://[2001:db8::7]", {"2001:db8::7", 80, "[2001:db8::7]", "/", ""}},
      // A fragment stays with the client: the request line never carries it.
      {Kind::Url,
       "http://service.test/x?y=1#part",
       {"service.test", 80, "service.test", "/x?y=1", ""}},
      {Kind::Url, "http://service.test#part", {"service.test", 80, "service.test", "/", ""}},
      {Kind::Proxy, "proxy.test:3128", {"proxy.test", 3128, "", "", ""}},
      {Kind::Proxy, "proxy.test", {"proxy.test", 1080, "", "", ""}},
      {Kind::Proxy, "http://proxy.test:3128/", {"proxy.test", 3128, "", "", ""}},
      {Kind::Proxy, "http://proxy.test", {"proxy.test", 1080, "", "", ""}},
      {Kind::Proxy, "HTTP://proxy.test:8080", {"proxy.test", 8080, "", "", ""}},
      {Kind::Proxy, "10.0.0.1:3128", {"10.0.0.1", 3128, "", "", ""}},
      {Kind::Proxy, "[::1]:3128", {"::1", 3128, "", "", ""}},
      {Kind::Proxy, "http://[fe80::1]/", {"fe80::1", 1080, "", "", ""}},
      {Kind::Proxy,
       "http://agent:secret@proxy.test:3128/",
       {"proxy.test", 3128, "", "", "agent:secret"}},
      {Kind::Proxy, "agent:secret@proxy.test", {"proxy.test", 1080, "", "", "agent:secret"}},
      {Kind::Proxy,
       "do%6Dain%5Cagent:p%40ss%3Aw%25rd%20@proxy.test:3128",
       {"proxy.test", 3128, "", "", "domain\\agent:p@ss:w%rd "}},
      {Kind::Proxy, "agent:a%zzb%4@proxy.test", {"proxy.test", 1080, "", "", "agent:a%zzb%4"}},
      {Kind::Proxy, "agent:p@ss@proxy.test:1", {"proxy.test", 1, "", "", "agent:p@ss"}},
      {Kind::Proxy, "agent@proxy.test:3128", {"proxy.test", 3128, "", "", "agent:"}},
      {Kind::Proxy, "agent:@proxy.test:3128", {"proxy.test", 3128, "", "", "agent:"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Reading r = Read(c.kind, c.text);
    EXPECT_EQ(r.host, c.read.host);
    EXPECT_EQ(r.port, c.read.port);
    EXPECT_EQ(r.authority, c.read.authority);
    EXPECT_EQ(r.path, c.read.path);
    EXPECT_EQ(r.credentials, c.read.credentials);
  }
}

// A refused URL or proxy setting is an error of its own, never "out of
// reach", told without control characters and without the proxy's password,
// written plainly or escaped.
TEST(HttpClientTest, UrlsAndProxySettingsThatAreRefused) {
  const struct {
    Kind kind;
    std::string text;
  } refused[] = {
      {Kind::Url, ""},
      {Kind::Url, "service.test/x"},
      {Kind::Url, "https://service.test/x"},
      {Kind::Url, "ftp://service.test/x"},
      {Kind::Url, "http:/service.test/x"},
      {Kind::Url, "http://"},
      {Kind::Url, "http:///x"},
      {Kind::Url, "http://:8080/x"},
      {Kind::Url, "http://user@service.test/x"},
      {Kind::Url, "http://user:password@service.test/x"},
      {Kind::Url, "http://service.test /x"},
      {Kind::Url, "http://service.test/a b"},
      {Kind::Url, "http://service.test/x\r\nX-Evil: 1"},
      {Kind::Url, "http://service.test/x\n"},
      {Kind::Url, std::string("http://service.test/\0x", 22)},
      {Kind::Url, "http://service.test/\x7F"},
      {Kind::Url, "http://service.test\t/"},
      {Kind::Url, "http://service.test:/x"},
      {Kind::Url, "http://service.test:0/x"},
      {Kind::Url, "http://service.test:65536/x"},
      {Kind::Url, "http://service.test:123456/x"},
      {Kind::Url, "http://service.test:80a/x"},
      {Kind::Url, "http://service.test:-1/x"},
      {Kind::Url, "http://service.test:+80/x"},
      {Kind::Url, "http://service.test:8080:1/x"},
      {Kind::Url, "http://[::1/x"},
      {Kind::Url, "http://[::1]x/"},
      {Kind::Url, "http://[]:80/"},
      {Kind::Url, "http://::1/"},
      {Kind::Proxy, ""},
      {Kind::Proxy, "http://"},
      {Kind::Proxy, "socks5://agent:s3cr3t@proxy.test:1080"},
      {Kind::Proxy, "https://agent:s3cr3t@proxy.test:443"},
      {Kind::Proxy, "http://agent:s3cr3t@proxy.test:99999"},
      {Kind::Proxy, "http://agent:s3cr3t@proxy.test:0"},
      {Kind::Proxy, "agent:s3cr3t@proxy.test:port"},
      {Kind::Proxy, "http://agent:s3cr3t@proxy.test/path"},
      {Kind::Proxy, "http://agent:s3cr3t@"},
      {Kind::Proxy, "agent:s3cr3t@proxy test:3128"},
      {Kind::Proxy, "agent:s3cr3t@proxy.test:3128\r\nX-Evil: 1"},
      {Kind::Proxy, "agent:s%33cr%33t@[::1:3128"},
      {Kind::Proxy, "agent:s%33cr%33t@:3128"},
      // A "://" inside the password is no scheme.
      {Kind::Proxy, "agent:s3cr3t://x@proxy.test:port"},
      {Kind::Proxy, "agent:pa://s3cr3t@proxy.test:3128/x"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(PeerText(c.text));
    try {
      const Reading r = Read(c.kind, c.text);
      ADD_FAILURE() << "taken: host \"" << r.host << "\" port " << r.port;
    } catch (const EHttpError& e) {
      EXPECT_FALSE(e.OutOfReach());
      EXPECT_EQ(e.Message().find("s3cr3t"), std::string::npos) << e.Message();
      EXPECT_EQ(e.Message().find("s%33cr%33t"), std::string::npos) << e.Message();
      EXPECT_FALSE(HasControlCharacter(e.Message())) << e.Message();
    }
  }
}

THttpPost SoapPost() {
  THttpPost post;
  post.Url = "http://service.test:8080/soap/x?y=1";
  post.HeaderLines = {"SOAPAction: \"urn:x#op\"", "Content-Type: text/xml; charset=utf-8"};
  post.Body = "<a/>\r\n\r\n<b/>";
  post.UserAgent = "Korvane/1.0";
  return post;
}

TEST(HttpClientTest, TheRequestBytes) {
  const THttpPost post = SoapPost();
  const THttpTarget target = ParseHttpUrl(post.Url);
  EXPECT_EQ(HttpRequestBytes(target, post, nullptr),
            "POST /soap/x?y=1 HTTP/1.1\r\n"
            "Host: service.test:8080\r\n"
            "User-Agent: Korvane/1.0\r\n"
            "Accept: */*\r\n"
            "SOAPAction: \"urn:x#op\"\r\n"
            "Content-Type: text/xml; charset=utf-8\r\n"
            "Connection: close\r\n"
            "Content-Length: 12\r\n"
            "\r\n"
            "<a/>\r\n\r\n<b/>");

  // Through a proxy: the whole URL in the request line, and the proxy's
  // credentials ("agent:p@ss w") in Basic form.
  const THttpProxy proxy = ParseHttpProxy("http://agent:p%40ss%20w@proxy.test:3128/");
  EXPECT_EQ(HttpRequestBytes(target, post, &proxy),
            "POST http://service.test:8080/soap/x?y=1 HTTP/1.1\r\n"
            "Host: service.test:8080\r\n"
            "Proxy-Authorization: Basic YWdlbnQ6cEBzcyB3\r\n"
            "User-Agent: Korvane/1.0\r\n"
            "Accept: */*\r\n"
            "SOAPAction: \"urn:x#op\"\r\n"
            "Content-Type: text/xml; charset=utf-8\r\n"
            "Connection: close\r\n"
            "Content-Length: 12\r\n"
            "\r\n"
            "<a/>\r\n\r\n<b/>");

  // A proxy without credentials, no agent text, no lines of the caller's.
  THttpPost bare;
  bare.Url = "http://[::1]/";
  const THttpProxy open = ParseHttpProxy("proxy.test:3128");
  EXPECT_EQ(HttpRequestBytes(ParseHttpUrl(bare.Url), bare, &open),
            "POST http://[::1]/ HTTP/1.1\r\n"
            "Host: [::1]\r\n"
            "Accept: */*\r\n"
            "Connection: close\r\n"
            "Content-Length: 0\r\n"
            "\r\n");
}

// A line break in a header value would let the caller's text start header
// lines of its own, or end the header early.
TEST(HttpClientTest, AHeaderLineHoldingAControlCharacterIsRefused) {
  const struct {
    const char* name;
    std::function<void(THttpPost&)> spoil;
  } cases[] = {
      {"CR LF in a line", [](THttpPost& p) { p.HeaderLines.push_back("X-A: 1\r\nX-Evil: 2"); }},
      {"LF in a line", [](THttpPost& p) { p.HeaderLines.push_back("X-A: 1\nX-Evil: 2"); }},
      {"CR in a line", [](THttpPost& p) { p.HeaderLines.push_back("X-A: 1\rX-Evil: 2"); }},
      {"a line ending with CR LF", [](THttpPost& p) { p.HeaderLines.push_back("X-A: 1\r\n"); }},
      {"NUL in a line",
       [](THttpPost& p) { p.HeaderLines.push_back(std::string("X-A: 1\0X-Evil: 2", 16)); }},
      {"LF in the agent text", [](THttpPost& p) { p.UserAgent = "Korvane\n\nbody"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    THttpPost post = SoapPost();
    c.spoil(post);
    try {
      const std::string bytes = HttpRequestBytes(ParseHttpUrl(post.Url), post, nullptr);
      ADD_FAILURE() << "sent: " << PeerText(bytes);
    } catch (const EHttpError& e) {
      EXPECT_FALSE(e.OutOfReach());
      EXPECT_FALSE(HasControlCharacter(e.Message())) << e.Message();
    }
  }
}

// Reads the request's header, up to its blank line.
void ReadRequest(ScriptedServer::Peer& peer) {
  for (std::optional<std::string> line = peer.ReadLine(); line && !line->empty();
       line = peer.ReadLine()) {
  }
}

std::string Url(const ScriptedServer& server, const std::string& path) {
  return "http://127.0.0.1:" + std::to_string(server.Port()) + path;
}

// A redirect is an answer like any other: the caller gets it, and nothing is
// asked of the place it names.
TEST(HttpClientTest, ARedirectIsReturnedNotFollowed) {
  ScopedEnv noProxy("http_proxy", nullptr);
  std::atomic<bool> elsewhereAsked{false};
  ScriptedServer elsewhere([&elsewhereAsked](ScriptedServer::Peer& peer) {
    elsewhereAsked = true;
    ReadRequest(peer);
    peer.Send("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nhere");
    peer.WaitForClose();
  });
  const std::string location = Url(elsewhere, "/other");
  ScriptedServer server([location](ScriptedServer::Peer& peer) {
    ReadRequest(peer);
    peer.Send("HTTP/1.1 302 Found\r\nLocation: " + location +
              "\r\nContent-Type: text/plain\r\nContent-Length: 5\r\n\r\nmoved");
    peer.WaitForClose();
  });
  THttpPost post = SoapPost();
  post.Url = Url(server, "/first");
  const THttpAnswer answer = HttpPost(post, THttpBounds{1000, 3000});
  EXPECT_EQ(answer.Status, 302);
  EXPECT_EQ(answer.ContentType, "text/plain");
  EXPECT_EQ(answer.Body, "moved");
  ASSERT_TRUE(server.Finished());
  const Lines got = server.Received();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0], "POST /first HTTP/1.1");
  EXPECT_FALSE(elsewhereAsked);
}

// Through the proxy of the setting, with its credentials.
TEST(HttpClientTest, ACallThroughTheProxyOfTheSetting) {
  ScopedEnv noProxy("http_proxy", nullptr);
  ScriptedServer proxy([](ScriptedServer::Peer& peer) {
    ReadRequest(peer);
    peer.Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n");
    peer.WaitForClose();
  });
  THttpPost post = SoapPost();
  post.Url = "http://service.invalid:8080/x";
  post.Proxy = "agent:p%40ss%20w@127.0.0.1:" + std::to_string(proxy.Port());
  const THttpAnswer answer = HttpPost(post, THttpBounds{1000, 3000});
  EXPECT_EQ(answer.Status, 200);
  EXPECT_EQ(answer.Body, "ok");
  ASSERT_TRUE(proxy.Finished());
  const Lines got = proxy.Received();
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ(got[0], "POST http://service.invalid:8080/x HTTP/1.1");
  EXPECT_EQ(got[1], "Host: service.invalid:8080");
  EXPECT_EQ(got[2], "Proxy-Authorization: Basic YWdlbnQ6cEBzcyB3");
}

// Sends `first`, then one byte of `each` every 100 ms until told to stop, or
// for 10 s at most: a client that waits for it all fails its test instead of
// hanging it.
ScriptedServer::Script Dribble(std::string first, std::string each, const std::atomic<bool>& stop) {
  return [first, each, &stop](ScriptedServer::Peer& peer) {
    ReadRequest(peer);
    peer.Send(first);
    for (size_t i = 0; !stop && i < 100; ++i) {
      peer.Send(std::string(1, each[i % each.size()]));
      std::this_thread::sleep_for(milliseconds(100));
    }
  };
}

// How each failure reaches the caller, and when: a server that cannot be
// reached, or not in time, is out of reach; one that answered wrongly is not.
// No wait outlasts its bound, whatever the server sends or keeps back.
TEST(HttpClientTest, EachFailureWithinItsBoundAndOfItsKind) {
  ScopedEnv noProxy("http_proxy", nullptr);
  const auto silent = [](ScriptedServer::Peer& peer) { peer.WaitForClose(); };
  struct Case {
    const char* name;
    std::function<ScriptedServer::Script(const std::atomic<bool>&)> script;  // none: no server
    bool unanswered;  // the connection is never set up
    THttpBounds bounds;
    bool outOfReach;
    long atLeastMs;  // the call gave up no sooner
  };
  const Case cases[] = {
      {"connection refused", nullptr, false, {1000, 3000}, true, 0},
      {"connection never set up", nullptr, true, {400, 5000}, true, 300},
      {"silent after the connection",
       [&](const std::atomic<bool>&) { return ScriptedServer::Script(silent); },
       false,
       {1000, 800},
       true,
       700},
      {"a header a byte at a time",
       [](const std::atomic<bool>& stop) {
         return Dribble("HTTP/1.1 200 OK\r\nX-Slow: ", "abcdefgh", stop);
       },
       false,
       {1000, 800},
       true,
       700},
      {"a body a byte at a time",
       [](const std::atomic<bool>& stop) {
         return Dribble("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n", "x", stop);
       },
       false,
       {1000, 800},
       true,
       700},
      {"chunks a byte at a time",
       [](const std::atomic<bool>& stop) {
         return Dribble("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", "1\r\nx\r\n",
                        stop);
       },
       false,
       {1000, 800},
       true,
       700},
      {"not HTTP",
       [](const std::atomic<bool>&) {
         return [](ScriptedServer::Peer& peer) {
           peer.Send("SSH-2.0-OpenSSH_9.0\r\n");
           peer.WaitForClose();
         };
       },
       false,
       {1000, 3000},
       false,
       0},
      {"closed without an answer",
       [](const std::atomic<bool>&) {
         return [](ScriptedServer::Peer& peer) {
           ReadRequest(peer);
           peer.Close();
         };
       },
       false,
       {1000, 3000},
       false,
       0},
      {"closed in the body",
       [](const std::atomic<bool>&) {
         return [](ScriptedServer::Peer& peer) {
           ReadRequest(peer);
           peer.Send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc");
           peer.Close();
         };
       },
       false,
       {1000, 3000},
       false,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<bool> stop{false};
    std::optional<ScriptedServer> server;
    std::optional<testkit::UnansweredPort> unanswered;
    uint16_t port = testkit::ClosedPort();
    if (c.script) {
      server.emplace(c.script(stop));
      port = server->Port();
    } else if (c.unanswered) {
      unanswered.emplace();
      port = unanswered->Port();
    }
    THttpPost post = SoapPost();
    post.Url = "http://127.0.0.1:" + std::to_string(port) + "/x";
    const auto start = Clock::now();
    try {
      const THttpAnswer answer = HttpPost(post, c.bounds);
      ADD_FAILURE() << "answer " << answer.Status;
    } catch (const EHttpError& e) {
      EXPECT_EQ(e.OutOfReach(), c.outOfReach) << e.Message();
      EXPECT_FALSE(HasControlCharacter(e.Message())) << e.Message();
    }
    const auto took = Clock::now() - start;
    stop = true;
    EXPECT_GE(took, milliseconds(c.atLeastMs));
    const long bound =
        std::min(c.bounds.CallMs, c.unanswered ? c.bounds.ConnectMs : c.bounds.CallMs);
    EXPECT_LT(took, milliseconds(bound + 700));
  }
}

// A body longer than the call accepts ends the call as soon as its length is
// known, with its own error.
TEST(HttpClientTest, AnAnswerOverTheBoundIsItsOwnError) {
  ScopedEnv noProxy("http_proxy", nullptr);
  for (const bool announced : {true, false}) {
    SCOPED_TRACE(announced ? "announced" : "to the close");
    ScriptedServer server([announced](ScriptedServer::Peer& peer) {
      ReadRequest(peer);
      peer.Send(std::string("HTTP/1.1 200 OK\r\n") + (announced ? "Content-Length: 1025\r\n" : "") +
                "\r\n" + std::string(1025, 'z'));
      peer.WaitForClose();
    });
    THttpPost post = SoapPost();
    post.Url = Url(server, "/x");
    EXPECT_THROW(HttpPost(post, THttpBounds{1000, 3000, 1024}), EHttpTooLong);
  }
}

}  // namespace
}  // namespace korvane
