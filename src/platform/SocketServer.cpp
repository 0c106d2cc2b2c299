// The server side of the network layer over the system's sockets
// (SocketSystem.h).
#include "platform/SocketServer.h"

#include <array>
#include <cstring>
#include <random>
#include <utility>

#include "platform/SocketSystem.h"

namespace korvane::platform {

using socket_system::kNoSocket;
using socket_system::SocketHandle;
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

namespace {

constexpr int kWakerOpenMs = 1000;

// Reads exactly `size` bytes from a non-blocking socket before `deadline`.
bool ReceiveAll(SocketHandle socket, char* bytes, size_t size, SteadyClock::time_point deadline) {
  size_t got = 0;
  while (got < size) {
    if (!socket_system::WaitFor(socket, socket_system::Wait::Read, deadline)) return false;
    size_t n = 0;
    int code = 0;
    const Status status = socket_system::Receive(socket, bytes + got, size - got, n, code);
    if (status == Status::Failed || (status == Status::Done && n == 0)) return false;
    if (status == Status::Done) got += n;
  }
  return true;
}

// Sends the whole of a few bytes before `deadline`.
bool SendAll(SocketHandle socket, const char* bytes, size_t size,
             SteadyClock::time_point deadline) {
  size_t done = 0;
  while (done < size) {
    if (!socket_system::WaitFor(socket, socket_system::Wait::Write, deadline)) return false;
    size_t n = 0;
    int code = 0;
    const Status status = socket_system::Send(socket, bytes + done, size - done, n, code);
    if (status == Status::Failed) return false;
    if (status == Status::Done) done += n;
  }
  return true;
}

// A token nobody else can know, to recognise the waker's own connection.
std::array<char, 16> WakerToken() {
  std::array<char, 16> token{};
  std::random_device source;
  for (size_t i = 0; i < token.size(); i += sizeof(unsigned)) {
    const unsigned value = source();
    std::memcpy(token.data() + i, &value, sizeof value);
  }
  return token;
}

}  // namespace

Outcome SocketWaker::Open() {
  Close();
  IpAddress loopback;
  loopback.bytes = {127, 0, 0, 1};
  TcpListener listener;
  if (Outcome listening = listener.Listen(loopback, 0); !listening) return listening;

  std::string error;
  ServedSocket writing(socket_system::Open(IpAddress::Family::IPv4, error));
  if (!writing.IsOpen()) return Outcome::Failure(error);
  const SteadyClock::time_point deadline = DeadlineIn(kWakerOpenMs);
  int code = 0;
  const Status connecting =
      socket_system::Connect(writing.Handle(), loopback, listener.Port(), code);
  if (connecting == Status::WouldBlock) {
    if (!socket_system::WaitFor(writing.Handle(), socket_system::Wait::Connect, deadline))
      return Outcome::Failure("the waker's connection was not set up in time");
    code = socket_system::ConnectResult(writing.Handle());
  }
  if (connecting == Status::Failed || code != 0)
    return Outcome::Failure(socket_system::ErrorText(code), code);

  if (!socket_system::WaitFor(listener.Handle(), socket_system::Wait::Read, deadline))
    return Outcome::Failure("the waker's connection did not arrive in time");
  ServedSocket reading = listener.Accept();
  if (!reading.IsOpen()) return Outcome::Failure("the waker's connection was lost");

  // The connection accepted must be the one just made, not a stranger's.
  std::array<char, 16> token;
  try {
    token = WakerToken();
  } catch (const std::exception& e) {
    return Outcome::Failure(e.what());
  }
  std::array<char, 16> received{};
  if (!SendAll(writing.Handle(), token.data(), token.size(), deadline) ||
      !ReceiveAll(reading.Handle(), received.data(), received.size(), deadline) ||
      received != token)
    return Outcome::Failure("the waker's connection is not its own");

  reading_ = std::move(reading);
  writing_ = std::move(writing);
  return {};
}

bool SocketWaker::Wake() {
  const char byte = 1;
  size_t sent = 0;
  // No room means bytes wait already: the reading end is ready anyway.
  return writing_.Write(&byte, 1, sent) != IoResult::Failed;
}

bool SocketWaker::Clear() {
  char buffer[64];
  // Bounded: what a burst of wakes left, never an endless read.
  for (int round = 0; round < 16; ++round) {
    size_t n = 0;
    const IoResult read = reading_.Read(buffer, sizeof buffer, n);
    if (read == IoResult::Again) return true;
    if (read != IoResult::Done) {
      Close();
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
