// The server side of the network layer over the system's sockets
// (SocketSystem.h).
#include "platform/SocketServer.h"

#include <utility>

#include "platform/SocketSystem.h"

namespace korvane::platform {

using socket_system::kNoSocket;
using socket_system::Status;

std::optional<IpAddress> NumericAddress(const std::string& text) {
  std::string error;
  if (text.empty() || !socket_system::Start(error)) return std::nullopt;
  std::vector<IpAddress> found;
  if (!socket_system::LookUp(text, AddressWanted::Any, true, found, error) || found.empty())
    return std::nullopt;
  return found.front();
}

bool IsLoopback(const IpAddress& address) {
  if (address.family == IpAddress::Family::IPv4) return address.bytes[0] == 127;
  for (size_t i = 0; i < 15; ++i)
    if (address.bytes[i] != 0) return false;
  return address.bytes[15] == 1;
}

ServedSocket::~ServedSocket() {
  Close();
}

ServedSocket::ServedSocket(ServedSocket&& other) noexcept
    : handle_(std::exchange(other.handle_, kNoSocket)) {}

ServedSocket& ServedSocket::operator=(ServedSocket&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, kNoSocket);
  }
  return *this;
}

void ServedSocket::Close() {
  if (handle_ != kNoSocket) socket_system::Close(std::exchange(handle_, kNoSocket));
}

namespace {

IoResult ResultOf(Status status, size_t count, bool reading) {
  switch (status) {
    case Status::Done:
      return reading && count == 0 ? IoResult::Closed : IoResult::Done;
    case Status::WouldBlock:
    case Status::Retry:
      return IoResult::Again;
    case Status::Failed:
      break;
  }
  return IoResult::Failed;
}

}  // namespace

IoResult ServedSocket::Read(char* bytes, size_t size, size_t& received) {
  received = 0;
  if (!IsOpen()) return IoResult::Failed;
  int code = 0;
  const Status status = socket_system::Receive(handle_, bytes, size, received, code);
  return ResultOf(status, received, true);
}

IoResult ServedSocket::Write(const char* bytes, size_t size, size_t& sent) {
  sent = 0;
  if (!IsOpen()) return IoResult::Failed;
  int code = 0;
  const Status status = socket_system::Send(handle_, bytes, size, sent, code);
  const IoResult result = ResultOf(status, sent, false);
  return result == IoResult::Done && sent == 0 ? IoResult::Again : result;
}

void ServedSocket::EndWrites() {
  int code = 0;
  // A connection that broke shows at the next read or write.
  if (IsOpen()) (void)socket_system::ShutdownSend(handle_, code);
}

TcpListener::TcpListener(TcpListener&& other) noexcept
    : handle_(std::exchange(other.handle_, kNoSocket)), port_(other.port_) {}

TcpListener& TcpListener::operator=(TcpListener&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, kNoSocket);
    port_ = other.port_;
  }
  return *this;
}

Outcome TcpListener::Listen(const IpAddress& address, uint16_t port) {
  Close();
  std::string error;
  if (!socket_system::Start(error)) return Outcome::Failure(error);
  int code = 0;
  handle_ = socket_system::Listen(address, port, error, code);
  if (handle_ == kNoSocket) return Outcome::Failure(error, code);
  port_ = socket_system::LocalPort(handle_);
  return {};
}

ServedSocket TcpListener::Accept() {
  if (!IsListening()) return ServedSocket();
  return ServedSocket(socket_system::Accept(handle_));
}

void TcpListener::Close() {
  if (handle_ != kNoSocket) socket_system::Close(std::exchange(handle_, kNoSocket));
  port_ = 0;
}

Outcome SocketWaker::Open() {
  constexpr int kOpenMs = 1000;
  Close();
  IpAddress loopback;
  loopback.bytes = {127, 0, 0, 1};
  TcpListener listener;
  if (Outcome listening = listener.Listen(loopback, 0); !listening) return listening;
  try {
    const SteadyClock::time_point deadline = DeadlineIn(kOpenMs);
    TcpConnection writing;
    writing.Connect("127.0.0.1", {loopback}, listener.Port(), kOpenMs);
    SocketWaitSet arrival;
    arrival.Add(listener.Handle(), false);
    arrival.Wait(MillisecondsLeft(deadline));
    ServedSocket reading = listener.Accept();
    if (!reading.IsOpen()) return Outcome::Failure("the waker's connection did not arrive");
    // Another program may have connected to the port first and been accepted
    // in its place. Then nothing reaches the waker's own connection, so a
    // byte sent from the end accepted must arrive at the end connected.
    size_t sent = 0;
    if (reading.Write("\x01", 1, sent) != IoResult::Done ||
        writing.Receive(MillisecondsLeft(deadline), 1) != "\x01")
      return Outcome::Failure("the waker's connection is not its own");
    reading_ = std::move(reading);
    writing_ = std::move(writing);
  } catch (const ESocketError& e) {
    return Outcome::Failure(e.Message());
  }
  return {};
}

bool SocketWaker::Wake() {
  if (!writing_.IsConnected()) return false;
  try {
    // Never waits: a byte that cannot go at once breaks the connection, which
    // makes the reading end ready all the same.
    writing_.Send("\x01", 0);
    return true;
  } catch (const ESocketError&) {
    return false;
  }
}

bool SocketWaker::Clear() {
  char buffer[64];
  // Bounded: what a burst of wakes left, never an endless read.
  for (int round = 0; round < 16; ++round) {
    size_t n = 0;
    const IoResult read = reading_.Read(buffer, sizeof buffer, n);
    if (read == IoResult::Again) return true;
    if (read != IoResult::Done) {
      // Only this end: Wake() may be using the other from another thread.
      reading_.Close();
      return false;
    }
  }
  return true;
}

void SocketWaker::Close() {
  reading_.Close();
  writing_.Close();
}

size_t SocketWaitSet::Add(std::intptr_t handle, bool write) {
  items_.push_back({handle, write, false});
  return items_.size() - 1;
}

void SocketWaitSet::Wait(int timeoutMs) {
  for (Item& item : items_) item.ready = false;
  socket_system::WaitAny(items_, timeoutMs);
}

}  // namespace korvane::platform
