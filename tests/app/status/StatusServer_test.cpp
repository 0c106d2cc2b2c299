// The status page's server over real connections to 127.0.0.1: answers from
// the last snapshot, and clients that are slow, silent, too many or gone,
// none of which holds the server or the thread that publishes.
#include "app/status/StatusServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "HttpFetch.h"
#include "platform/SocketServer.h"

namespace korvane::testkit {
namespace {

using Clock = std::chrono::steady_clock;

// Whole milliseconds elapsed on the steady clock, used to bound how long a call took.
long MsSince(Clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

class StatusServerTest : public ::testing::Test {
 protected:
  // Port 0 lets the system pick a free port, read back with Port(). A first snapshot is published
  // so the page has a host to show.
  void Start(TStatusServerLimits limits) {
    server.emplace(limits);
    ASSERT_TRUE(server->Start(*platform::NumericAddress("127.0.0.1"), 0));
    auto s = std::make_shared<TStatusSnapshot>();
    s->Host = "POSTE1";
    server->Publish(s);
  }
  // Held in an optional so each test can set its limits before the server is built.
  std::optional<TStatusServer> server;
};

// Each answer comes from the latest Publish, and Accept: text/plain selects the older text form.
TEST_F(StatusServerTest, AnswersFromTheLastSnapshotPublished) {
  Start({});
  EXPECT_NE(Get(server->Port(), "/").find("<h1>POSTE1</h1>"), std::string::npos);
  auto s = std::make_shared<TStatusSnapshot>();
  s->Host = "POSTE2";
  s->Figures.Ticks = 7;
  server->Publish(s);
  EXPECT_NE(Get(server->Port(), "/").find("<h1>POSTE2</h1>"), std::string::npos);
  const std::string metrics = Get(server->Port(), "/metrics", "Accept: text/plain\r\n");
  EXPECT_EQ(metrics.rfind("HTTP/1.1 200 OK\r\nContent-Type: text/plain; version=0.0.4", 0), 0u);
  EXPECT_NE(metrics.find("\nkorvane_ticks_total 7\n"), std::string::npos);
  EXPECT_EQ(Fetch(server->Port(), "PUT / HTTP/1.1\r\n\r\n").rfind("HTTP/1.1 405 ", 0), 0u);
}

// With a 400 ms bound, the half-sent head gets 408 after at least 350 ms, a margin for timer
// slack, while a second client is answered in the meantime.
TEST_F(StatusServerTest, ASlowClientGets408AtItsBoundWhileOthersAreServed) {
  TStatusServerLimits limits;
  limits.RequestMs = 400;
  Start(limits);
  const auto start = Clock::now();
  platform::TcpConnection slow = ConnectLocal(server->Port());
  slow.Send("GET / HTTP/1.1\r\nHost:", 1000);
  EXPECT_EQ(Get(server->Port(), "/").rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  EXPECT_EQ(ReadToEnd(slow).rfind("HTTP/1.1 408 Request Timeout\r\n", 0), 0u);
  EXPECT_GE(MsSince(start), 350);
  EXPECT_LT(MsSince(start), 1500);
}

// 60000 letters far exceed the head bound; the 431 line and its body must both arrive before the
// close.
TEST_F(StatusServerTest, AHugeHeadIsRefusedWith431AndTheAnswerArrivesWhole) {
  Start({});
  const std::string answer =
      Fetch(server->Port(), "GET / HTTP/1.1\r\nX: " + std::string(60000, 'a') + "\r\n\r\n");
  EXPECT_EQ(answer.rfind("HTTP/1.1 431 Request Header Fields Too Large\r\n", 0), 0u);
  EXPECT_EQ(BodyOf(answer), "431 Request Header Fields Too Large\n");
}

// The three silent clients fill MaxClients. The fourth is closed with nothing sent within 1 s,
// although RequestMs is 3 s, so it was not left to time out.
TEST_F(StatusServerTest, ClientsBeyondTheBoundAreClosedAtOnce) {
  TStatusServerLimits limits;
  limits.MaxClients = 3;
  limits.RequestMs = 3000;
  Start(limits);
  std::vector<platform::TcpConnection> silent;
  for (int i = 0; i < 3; ++i) silent.push_back(ConnectLocal(server->Port()));
  // Let the server take the three in.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const auto start = Clock::now();
  platform::TcpConnection extra = ConnectLocal(server->Port());
  EXPECT_EQ(ReadToEnd(extra, 2000), "");  // closed without a word
  EXPECT_LT(MsSince(start), 1000);
  // Destroying the three connections frees their slots. The loop retries for up to 20 × 50 ms
  // because the server may not yet have seen them go.
  silent.clear();
  // Once they have gone, the server serves again.
  std::string answer;
  for (int i = 0; i < 20 && answer.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    answer = Get(server->Port(), "/");
  }
  EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
}

// Eight clients hold half-sent heads under a 10 s bound. 1000 publishes must take under 200 ms and
// Stop under 1 s, so neither waits for them.
TEST_F(StatusServerTest, PublishAndStopDoNotWaitForClientsThatHang) {
  TStatusServerLimits limits;
  limits.RequestMs = 10000;
  Start(limits);
  std::vector<platform::TcpConnection> hanging;
  for (int i = 0; i < 8; ++i) {
    hanging.push_back(ConnectLocal(server->Port()));
    hanging.back().Send("GET / HTTP/1.1\r\n", 1000);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  auto start = Clock::now();
  for (int i = 0; i < 1000; ++i) server->Publish(std::make_shared<TStatusSnapshot>());
  EXPECT_LT(MsSince(start), 200);
  start = Clock::now();
  server->Stop();
  EXPECT_LT(MsSince(start), 1000);
  // Every connection was closed with the server.
  for (platform::TcpConnection& c : hanging) EXPECT_EQ(ReadToEnd(c, 1000), "");
}

// With idle and stop-check intervals of 60 s, Stop returning within 1 s shows that it wakes the
// server rather than waiting for the next check.
TEST_F(StatusServerTest, AnIdleServerSleepsUntilStopWakesIt) {
  TStatusServerLimits limits;
  limits.IdleMs = 60000;
  limits.StopCheckMs = 60000;
  Start(limits);
  EXPECT_EQ(Fetch(server->Port(), "GET / HTTP/1.1\r\n\r\n").rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const auto start = Clock::now();
  server->Stop();
  EXPECT_LT(MsSince(start), 1000);
}

}  // namespace
}  // namespace korvane::testkit
