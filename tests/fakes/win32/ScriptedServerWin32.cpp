#include <winsock2.h>
#include <ws2tcpip.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "fakes/ScriptedServer.h"

namespace korvane::testkit {

namespace {

constexpr int kLineWaitMs = 5000;
constexpr int kLongWaitMs = 30000;

std::string WinsockError(const char* step) {
  return std::string(step) + ": Winsock error " + std::to_string(::WSAGetLastError());
}

void EnsureWinsock() {
  static const int rc = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data);
  }();
  if (rc != 0) throw std::runtime_error("WSAStartup: error " + std::to_string(rc));
}

sockaddr_in LoopbackAddress(uint16_t port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sa.sin_port = htons(port);
  return sa;
}

// A socket bound to 127.0.0.1 and a free port; the port chosen is given back.
SOCKET BoundSocket(uint16_t& port) {
  EnsureWinsock();
  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) throw std::runtime_error(WinsockError("socket"));
  sockaddr_in sa = LoopbackAddress(0);
  int len = sizeof sa;
  if (::bind(s, reinterpret_cast<sockaddr*>(&sa), len) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
    const std::string why = WinsockError("bind");
    ::closesocket(s);
    throw std::runtime_error(why);
  }
  port = ntohs(sa.sin_port);
  return s;
}

bool WaitReadable(SOCKET s, int ms) {
  fd_set ready;
  FD_ZERO(&ready);
  FD_SET(s, &ready);
  timeval tv{ms / 1000, (ms % 1000) * 1000};
  return ::select(0, &ready, nullptr, nullptr, &tv) > 0;
}

}  // namespace

struct ScriptedServer::Impl {
  SOCKET listener = INVALID_SOCKET;
  uint16_t port = 0;
  std::atomic<bool> stopping{false};
  std::thread thread;
  std::mutex m;
  std::condition_variable finishedCv;
  bool finished = false;
  std::vector<std::string> received;
};

namespace {

class PeerWin32 : public ScriptedServer::Peer {
 public:
  PeerWin32(SOCKET s, std::mutex& m, std::vector<std::string>& received)
      : s_(s), m_(m), received_(received) {}
  ~PeerWin32() override { Close(); }

  void Send(const std::string& bytes) override {
    if (s_ != INVALID_SOCKET) (void)::send(s_, bytes.data(), static_cast<int>(bytes.size()), 0);
  }

  std::optional<std::string> ReadLine() override { return NextLine(false); }
  std::optional<std::string> ReadRawLine() override { return NextLine(true); }

  bool WaitForClose() override {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLongWaitMs);
    while (s_ != INVALID_SOCKET && std::chrono::steady_clock::now() < deadline) {
      if (!WaitReadable(s_, 100)) continue;
      char chunk[512];
      if (::recv(s_, chunk, sizeof chunk, 0) <= 0) return true;
    }
    return false;
  }

  void Close() override {
    if (s_ != INVALID_SOCKET) ::closesocket(s_);
    s_ = INVALID_SOCKET;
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
      if (s_ == INVALID_SOCKET || left.count() <= 0 ||
          !WaitReadable(s_, static_cast<int>(left.count())))
        return std::nullopt;
      char chunk[512];
      const int n = ::recv(s_, chunk, sizeof chunk, 0);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

  SOCKET s_;
  std::string buffer_;
  std::mutex& m_;
  std::vector<std::string>& received_;
};

}  // namespace

ScriptedServer::ScriptedServer(Script script) : impl_(std::make_shared<Impl>()) {
  impl_->listener = BoundSocket(impl_->port);
  if (::listen(impl_->listener, 1) != 0) {
    const std::string why = WinsockError("listen");
    ::closesocket(impl_->listener);
    throw std::runtime_error(why);
  }
  impl_->thread = std::thread([impl = impl_, script = std::move(script)] {
    // Waits for the client in short steps, so that a server whose client
    // never comes still ends with the test.
    SOCKET s = INVALID_SOCKET;
    while (!impl->stopping && s == INVALID_SOCKET) {
      if (WaitReadable(impl->listener, 50)) s = ::accept(impl->listener, nullptr, nullptr);
    }
    if (s != INVALID_SOCKET) {
      PeerWin32 peer(s, impl->m, impl->received);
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
  ::closesocket(impl_->listener);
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
  ::closesocket(BoundSocket(port));  // bound, never listened on, now free again
  return port;
}

UnansweredPort::UnansweredPort() {
  const SOCKET listener = BoundSocket(port_);
  handles_.push_back(static_cast<intptr_t>(listener));
  if (::listen(listener, 0) != 0) throw std::runtime_error(WinsockError("listen"));
  // A queue of length 0 holds one connection (or what the system rounds it up
  // to); a few more requests make sure it is full.
  const sockaddr_in sa = LoopbackAddress(port_);
  for (int i = 0; i < 3; ++i) {
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) continue;
    handles_.push_back(static_cast<intptr_t>(s));
    u_long nonBlocking = 1;
    ::ioctlsocket(s, FIONBIO, &nonBlocking);
    (void)::connect(s, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    if (i == 0) {
      // The first one takes the queue's place before the others ask.
      fd_set ready;
      FD_ZERO(&ready);
      FD_SET(s, &ready);
      timeval tv{1, 0};
      (void)::select(0, nullptr, &ready, nullptr, &tv);
    }
  }
}

UnansweredPort::~UnansweredPort() {
  for (intptr_t h : handles_) ::closesocket(static_cast<SOCKET>(h));
}

}  // namespace korvane::testkit
