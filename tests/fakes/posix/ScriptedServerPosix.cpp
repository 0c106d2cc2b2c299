#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "fakes/ScriptedServer.h"

namespace korvane::testkit {

namespace {

constexpr int kLineWaitMs = 5000;
constexpr int kLongWaitMs = 30000;

// A socket bound to 127.0.0.1 and a free port; the port chosen is given back.
int BoundSocket(uint16_t& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket: " + std::string(std::strerror(errno)));
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof sa;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), len) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
    ::close(fd);
    throw std::runtime_error("bind: " + std::string(std::strerror(errno)));
  }
  port = ntohs(sa.sin_port);
  return fd;
}

bool WaitReadable(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, ms) > 0;
}

}  // namespace

struct ScriptedServer::Impl {
  int listenFd = -1;
  uint16_t port = 0;
  std::atomic<bool> stopping{false};
  std::thread thread;
  std::mutex m;
  std::condition_variable finishedCv;
  bool finished = false;
  std::vector<std::string> received;
};

namespace {

class PeerPosix : public ScriptedServer::Peer {
 public:
  PeerPosix(int fd, std::mutex& m, std::vector<std::string>& received)
      : fd_(fd), m_(m), received_(received) {}
  ~PeerPosix() override { Close(); }

  void Send(const std::string& bytes) override {
    if (fd_ >= 0) (void)::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  }

  std::optional<std::string> ReadLine() override { return NextLine(false); }
  std::optional<std::string> ReadRawLine() override { return NextLine(true); }

  bool WaitForClose() override {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLongWaitMs);
    while (fd_ >= 0 && std::chrono::steady_clock::now() < deadline) {
      if (!WaitReadable(fd_, 100)) continue;
      char chunk[512];
      if (::recv(fd_, chunk, sizeof chunk, 0) <= 0) return true;
    }
    return false;
  }

  void Close() override {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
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
      if (fd_ < 0 || left.count() <= 0 || !WaitReadable(fd_, static_cast<int>(left.count())))
        return std::nullopt;
      char chunk[512];
      const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

  int fd_;
  std::string buffer_;
  std::mutex& m_;
  std::vector<std::string>& received_;
};

}  // namespace

ScriptedServer::ScriptedServer(Script script) : impl_(std::make_shared<Impl>()) {
  impl_->listenFd = BoundSocket(impl_->port);
  if (::listen(impl_->listenFd, 1) != 0) {
    ::close(impl_->listenFd);
    throw std::runtime_error("listen: " + std::string(std::strerror(errno)));
  }
  impl_->thread = std::thread([impl = impl_, script = std::move(script)] {
    // Waits for the client in short steps, so that a server whose client
    // never comes still ends with the test.
    int fd = -1;
    while (!impl->stopping && fd < 0) {
      if (WaitReadable(impl->listenFd, 50)) fd = ::accept4(impl->listenFd, nullptr, nullptr, 0);
    }
    if (fd >= 0) {
      PeerPosix peer(fd, impl->m, impl->received);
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
  ::close(impl_->listenFd);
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
  ::close(BoundSocket(port));  // bound, never listened on, now free again
  return port;
}

UnansweredPort::UnansweredPort() {
  const int listener = BoundSocket(port_);
  handles_.push_back(listener);
  if (::listen(listener, 0) != 0)
    throw std::runtime_error("listen: " + std::string(std::strerror(errno)));
  // A queue of length 0 holds one connection; a few more requests make sure it
  // is full whatever the system rounds it up to.
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sa.sin_port = htons(port_);
  for (int i = 0; i < 3; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) continue;
    handles_.push_back(fd);
    (void)::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    if (i == 0) {
      // The first one takes the queue's place before the others ask.
      pollfd p{fd, POLLOUT, 0};
      (void)::poll(&p, 1, 1000);
    }
  }
}

UnansweredPort::~UnansweredPort() {
  for (intptr_t h : handles_) ::close(static_cast<int>(h));
}

}  // namespace korvane::testkit
