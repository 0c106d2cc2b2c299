// The scripted server's logic, the same on every system, over the system's
// sockets (ScriptedServerSystem.h).
#include "fakes/ScriptedServer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "fakes/ScriptedServerSystem.h"

namespace korvane::testkit {

using namespace server_system;

namespace {

constexpr int kLineWaitMs = 5000;
constexpr int kLongWaitMs = 30000;

}  // namespace

struct ScriptedServer::Impl {
  Socket listener = kNoSocket;
  uint16_t port = 0;
  std::atomic<bool> stopping{false};
  std::thread thread;
  std::mutex m;
  std::condition_variable finishedCv;
  bool finished = false;
  std::vector<std::string> received;
};

namespace {

class ScriptedPeer : public ScriptedServer::Peer {
 public:
  ScriptedPeer(Socket s, std::mutex& m, std::vector<std::string>& received)
      : s_(s), m_(m), received_(received) {}
  ~ScriptedPeer() override { Close(); }

  void Send(const std::string& bytes) override {
    if (s_ != kNoSocket) server_system::Send(s_, bytes);
  }

  std::optional<std::string> ReadLine() override { return NextLine(false); }
  std::optional<std::string> ReadRawLine() override { return NextLine(true); }

  bool WaitForClose() override {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLongWaitMs);
    while (s_ != kNoSocket && std::chrono::steady_clock::now() < deadline) {
      if (!WaitReadable(s_, 100)) continue;
      char chunk[512];
      if (Receive(s_, chunk, sizeof chunk) <= 0) return true;
    }
    return false;
  }

  void Close() override {
    if (s_ != kNoSocket) server_system::Close(s_);
    s_ = kNoSocket;
  }

 private:
  // The next line, with its line end or without it; the line goes into
  // what the server received without it.
  std::optional<std::string> NextLine(bool keepEnd) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLineWaitMs);
    for (;;) {
      const size_t lf = buffer_.find('\n');
      if (lf != std::string::npos) {
        const size_t end = lf > 0 && buffer_[lf - 1] == '\r' ? lf - 1 : lf;
        std::string line = buffer_.substr(0, keepEnd ? lf + 1 : end);
        {
          std::lock_guard<std::mutex> lock(m_);
          received_.push_back(buffer_.substr(0, end));
        }
        buffer_.erase(0, lf + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (s_ == kNoSocket || left.count() <= 0 || !WaitReadable(s_, static_cast<int>(left.count())))
        return std::nullopt;
      char chunk[512];
      const long n = Receive(s_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

  Socket s_;
  std::string buffer_;
  std::mutex& m_;
  std::vector<std::string>& received_;
};

}  // namespace

ScriptedServer::ScriptedServer(Script script) : impl_(std::make_shared<Impl>()) {
  impl_->listener = BoundSocket(impl_->port);
  try {
    Listen(impl_->listener, 1);
  } catch (...) {
    Close(impl_->listener);
    throw;
  }
  impl_->thread = std::thread([impl = impl_, script = std::move(script)] {
    // Waits for the client in short steps, so that a server whose client
    // never comes still ends with the test.
    Socket s = kNoSocket;
    while (!impl->stopping && s == kNoSocket) {
      if (WaitReadable(impl->listener, 50)) s = Accept(impl->listener);
    }
    if (s != kNoSocket) {
      ScriptedPeer peer(s, impl->m, impl->received);
      script(peer);
    }
    std::lock_guard<std::mutex> lock(impl->m);
    impl->finished = true;
    impl->finishedCv.notify_all();
  });
}

ScriptedServer::~ScriptedServer() {
  impl_->stopping = true;
  if (impl_->thread.joinable()) impl_->thread.join();
  Close(impl_->listener);
}

uint16_t ScriptedServer::Port() const {
  return impl_->port;
}

std::vector<std::string> ScriptedServer::Received() const {
  std::lock_guard<std::mutex> lock(impl_->m);
  return impl_->received;
}

bool ScriptedServer::Finished() {
  std::unique_lock<std::mutex> lock(impl_->m);
  return impl_->finishedCv.wait_for(lock, std::chrono::milliseconds(kLongWaitMs),
                                    [&] { return impl_->finished; });
}

uint16_t ClosedPort() {
  uint16_t port = 0;
  Close(BoundSocket(port));  // bound, never listened on, now free again
  return port;
}

UnansweredPort::UnansweredPort() {
  const Socket listener = BoundSocket(port_);
  handles_.push_back(listener);
  Listen(listener, 0);
  // A queue of length 0 holds one connection (or what the system rounds it up
  // to); a few more requests make sure it is full.
  for (int i = 0; i < 3; ++i) {
    const Socket s = RequestConnection(port_);
    if (s == kNoSocket) continue;
    handles_.push_back(s);
    // The first one takes the queue's place before the others ask.
    if (i == 0) WaitWritable(s, 1000);
  }
}

UnansweredPort::~UnansweredPort() {
  for (const intptr_t h : handles_) Close(h);
}

}  // namespace korvane::testkit
