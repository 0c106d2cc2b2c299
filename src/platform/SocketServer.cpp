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

size_t SocketWaitSet::Add(std::intptr_t handle, bool write) {
  items_.push_back({handle, write, false});
  return items_.size() - 1;
}

void SocketWaitSet::Wait(int timeoutMs) {
  for (Item& item : items_) item.ready = false;
  socket_system::WaitAny(items_, timeoutMs);
}

}  // namespace korvane::platform
