// The server side of the network layer: addresses read as digits only, the
// loopback test, a listener and what it accepts, a port that is taken, the
// waker of a waiting thread.
#include "platform/SocketServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/Socket.h"

namespace korvane::platform {
namespace {

TEST(SocketServer, NumericAddressesAndLoopback) {
  const struct {
    const char* text;
    bool numeric, loopback;
  } cases[] = {
      {"127.0.0.1", true, true},  {"127.255.0.9", true, true},       {"::1", true, true},
      {"128.0.0.1", true, false}, {"0.0.0.0", true, false},          {"::", true, false},
      {"::2", true, false},       {"::ffff:127.0.0.1", true, false}, {"localhost", false, false},
      {"", false, false},         {"127.0.0.1 ", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<IpAddress> a = NumericAddress(c.text);
    ASSERT_EQ(a.has_value(), c.numeric);
    if (a) {
      EXPECT_EQ(IsLoopback(*a), c.loopback);
    }
  }
}

TEST(SocketServer, AcceptsReadsWritesAndRefusesATakenPort) {
  const IpAddress loopback = *NumericAddress("127.0.0.1");
  TcpListener listener;
  ASSERT_TRUE(listener.Listen(loopback, 0));
  ASSERT_NE(listener.Port(), 0);
  EXPECT_FALSE(listener.Accept().IsOpen());  // nobody waiting: no wait either

  TcpListener second;
  const Outcome taken = second.Listen(loopback, listener.Port());
  EXPECT_FALSE(taken);
  EXPECT_FALSE(taken.Reason().empty());
  EXPECT_FALSE(second.IsListening());

  TcpConnection client;
  client.Connect("127.0.0.1", {loopback}, listener.Port(), 2000);
  SocketWaitSet waits;
  waits.Add(listener.Handle(), false);
  waits.Wait(2000);
  ASSERT_TRUE(waits.Ready(0));
  ServedSocket served = listener.Accept();
  ASSERT_TRUE(served.IsOpen());

  char buffer[16];
  size_t n = 0;
  EXPECT_EQ(served.Read(buffer, sizeof buffer, n), IoResult::Again);
  client.Send("ping", 1000);
  SocketWaitSet readable;
  readable.Add(served.Handle(), false);
  readable.Wait(2000);
  ASSERT_EQ(served.Read(buffer, sizeof buffer, n), IoResult::Done);
  EXPECT_EQ(std::string(buffer, n), "ping");
  ASSERT_EQ(served.Write("pong", 4, n), IoResult::Done);
  EXPECT_EQ(n, 4u);
  served.EndWrites();
  EXPECT_EQ(client.Receive(2000, 100), "pong");
  EXPECT_EQ(client.Receive(2000, 100), "");  // the end of the writes reached the client
}

TEST(SocketServer, AWakerWakesAWaitFromAnotherThreadAndSleepsOnceCleared) {
  SocketWaker waker;
  ASSERT_TRUE(waker.Open());
  ASSERT_TRUE(waker.IsOpen());
  SocketWaitSet waits;
  waits.Add(waker.Handle(), false);
  waits.Wait(0);
  EXPECT_FALSE(waits.Ready(0));

  std::thread other([&waker] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (int i = 0; i < 1000; ++i) EXPECT_TRUE(waker.Wake());
  });
  waits.Wait(10000);
  other.join();
  EXPECT_TRUE(waits.Ready(0));
  // A thousand wakes are taken in a few clears, as their bytes arrive.
  int clears = 0;
  for (; clears < 20; ++clears) {
    waits.Wait(100);
    if (!waits.Ready(0)) break;
    EXPECT_TRUE(waker.Clear());
  }
  EXPECT_LT(clears, 20);
  waits.Wait(0);
  EXPECT_FALSE(waits.Ready(0));

  waker.Close();
  EXPECT_FALSE(waker.IsOpen());
  EXPECT_FALSE(waker.Wake());
}

}  // namespace
}  // namespace korvane::platform
