// The status page's server: one thread of its own that listens on a local
// address and answers from the last snapshot the agent published. It never
// touches the model and never logs, so the agent's tick never waits for it;
// and every client is bounded (the size of its request, the time from its
// connection to the end of its answer, the number served at once), so no
// client holds the server for long either.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "app/status/StatusSnapshot.h"
#include "platform/Outcome.h"
#include "platform/SocketServer.h"

namespace korvane {

struct TStatusClient;  // one connection being served (StatusServer.cpp)

struct TStatusServerLimits {
  size_t MaxHead = 8192;  // bytes of a request's head
  int RequestMs = 5000;   // from the connection to the end of the answer
  size_t MaxClients = 8;  // served at once; the next ones are closed at once
  // How long the server sleeps at most when nothing happens. Stop() wakes
  // it at once; this bound is for a waker that could not be made, when it is
  // StopCheckMs instead.
  int IdleMs = 10000;
  int StopCheckMs = 200;
};

class TStatusServer {
 public:
  explicit TStatusServer(TStatusServerLimits limits = {}) : limits_(limits) {}
  ~TStatusServer() { Stop(); }
  TStatusServer(const TStatusServer&) = delete;
  TStatusServer& operator=(const TStatusServer&) = delete;

  // Listens on `port` of `address` (0: a free one) and starts the thread.
  platform::Outcome Start(const platform::IpAddress& address, uint16_t port);
  uint16_t Port() const { return port_; }
  // The snapshot the next answers are built from.
  void Publish(std::shared_ptr<const TStatusSnapshot> snapshot);
  // Ends the thread and closes every socket.
  void Stop();

 private:
  void Serve();
  bool Step(TStatusClient& client, bool ready);
  std::shared_ptr<const TStatusSnapshot> Current();

  TStatusServerLimits limits_;
  platform::TcpListener listener_;
  platform::SocketWaker waker_;  // Stop() wakes the thread through it
  uint16_t port_ = 0;
  std::mutex lock_;  // guards snapshot_
  std::shared_ptr<const TStatusSnapshot> snapshot_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace korvane
