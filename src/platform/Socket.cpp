// The network layer over the system's sockets (SocketSystem.h): name
// resolution within a bound and the TCP connection's loops, each wait bounded
// by the deadline of the call that waits.
#include "platform/Socket.h"

#include <algorithm>
#include <utility>

#include "platform/Deadline.h"
#include "platform/SocketCommon.h"
#include "platform/SocketSystem.h"

namespace korvane::platform {

using namespace socket_common;
using socket_system::SocketHandle;
using socket_system::Status;
using socket_system::Wait;

namespace {

// Sole owner of one socket.
class UniqueSocket {
 public:
  UniqueSocket() = default;
  explicit UniqueSocket(SocketHandle s) : s_(s) {}
  // Closing in the destructor releases the socket on every path out of a scope, including the
  // exceptions thrown while connecting.
  ~UniqueSocket() { Close(); }
  // The source is left holding kNoSocket, so only one owner ever closes a given handle.
  UniqueSocket(UniqueSocket&& other) noexcept
      : s_(std::exchange(other.s_, socket_system::kNoSocket)) {}
  UniqueSocket& operator=(UniqueSocket&& other) noexcept {
    // Without this check, a self-move would close the socket and then take kNoSocket back from
    // itself, losing the handle.
    if (this != &other) {
      Close();
      s_ = std::exchange(other.s_, socket_system::kNoSocket);
    }
    return *this;
  }
  UniqueSocket(const UniqueSocket&) = delete;
  UniqueSocket& operator=(const UniqueSocket&) = delete;

  SocketHandle get() const { return s_; }
  explicit operator bool() const { return s_ != socket_system::kNoSocket; }
  // s_ is set to kNoSocket before the system close, so a second Close or the later destructor does
  // nothing.
  void Close() {
    if (s_ != socket_system::kNoSocket)
      socket_system::Close(std::exchange(s_, socket_system::kNoSocket));
  }

 private:
  SocketHandle s_ = socket_system::kNoSocket;
};

}  // namespace

std::string IpAddress::ToString() const {
  return socket_system::AddressText(*this);
}

// A host name that CheckHostName accepts is first tried as a numeric address. Only when that gives
// nothing is it resolved by name, bounded by timeoutMs through LookUpWithin. When the socket
// system cannot start, EHostNotFound is raised with its text.
std::vector<IpAddress> ResolveHost(const std::string& host, int timeoutMs, AddressWanted wanted) {
  CheckHostName(host);
  std::string error;
  if (!socket_system::Start(error))
    throw EHostNotFound("Résolution du nom " + host + " impossible : " + error);

  // An address written as digits needs no name server.
  std::vector<IpAddress> numeric;
  if (socket_system::LookUp(host, wanted, true, numeric, error) && !numeric.empty()) return numeric;

  // The lambda holds its own copies of host and wanted.
  return LookUpWithin(host, timeoutMs, [host, wanted] {
    LookupAnswer answer;
    answer.Found = socket_system::LookUp(host, wanted, false, answer.Addresses, answer.Failure);
    return answer;
  });
}

struct TcpConnection::Impl {
  UniqueSocket socket;
  std::string host;  // for messages: "host:port"
  // Bytes received but not yet handed out by ReadLine or Receive. The buffer is cleared whenever
  // the connection closes, so a later connection never sees them.
  LineBuffer received;

  // Closes the connection and hands back `error` to raise.
  template <class Error>
  Error Broken(Error error) {
    socket.Close();
    received.Clear();
    return error;
  }
  // Waits for something to read until `deadline`; raises EReadTimeout after
  // `timeoutMs`, closing the connection.
  void AwaitData(SteadyClock::time_point deadline, int timeoutMs) {
    if (!socket_system::WaitFor(socket.get(), Wait::Read, deadline))
      throw Broken(ReadTimedOut(host, timeoutMs));
  }
  // One receive into `bytes`: the number of bytes come, 0 when the call must
  // be made again; raises ReadFailed, closing the connection, on a fault.
  // `closed` tells whether the peer closed the connection in good order.
  size_t ReceiveSome(char* bytes, size_t size, bool& closed) {
    size_t n = 0;
    int code = 0;
    closed = false;
    // Done with 0 bytes is the peer's orderly close. WouldBlock and Retry give 0, so the caller
    // waits and tries again.
    switch (socket_system::Receive(socket.get(), bytes, size, n, code)) {
      case Status::Done:
        closed = n == 0;
        return n;
      case Status::WouldBlock:
      case Status::Retry:
        return 0;
      case Status::Failed:
        break;
    }
    throw Broken(ReadFailed(host, socket_system::ErrorText(code)));
  }
};

// A moved-from connection has a null impl_. That is why IsConnected and Close test it, and why
// Connect makes it anew.
TcpConnection::TcpConnection() : impl_(std::make_unique<Impl>()) {}
TcpConnection::~TcpConnection() = default;
TcpConnection::TcpConnection(TcpConnection&&) noexcept = default;
TcpConnection& TcpConnection::operator=(TcpConnection&&) noexcept = default;

bool TcpConnection::IsConnected() const {
  return impl_ && static_cast<bool>(impl_->socket);
}

void TcpConnection::Close() {
  if (!impl_) return;
  impl_->socket.Close();
  impl_->received.Clear();
}

namespace {

// Refused moves on to the next address. TimedOut ends the whole Connect, since every attempt
// shares one deadline.
enum class Attempt { Connected, Refused, TimedOut };

// One connection attempt to `address` within `deadline`: on Connected, the
// socket is in `out`; on Refused, `failure` says why.
Attempt TryConnect(const IpAddress& address, uint16_t port, SteadyClock::time_point deadline,
                   UniqueSocket& out, std::string& failure) {
  // A socket that cannot be opened counts as a refusal, with the reason Open wrote into failure.
  UniqueSocket s(socket_system::Open(address.family, failure));
  if (!s) return Attempt::Refused;
  int code = 0;
  const Status status = socket_system::Connect(s.get(), address, port, code);
  // WouldBlock means the connect is in progress. Its result is read once the socket reports it can
  // be written, within the deadline.
  if (status == Status::WouldBlock) {
    if (!socket_system::WaitFor(s.get(), Wait::Connect, deadline)) return Attempt::TimedOut;
    code = socket_system::ConnectResult(s.get());
  } else if (status == Status::Done) {
    code = 0;
  }
  if (code != 0) {
    failure = socket_system::ErrorText(code);
    return Attempt::Refused;
  }
  // Only a connected socket reaches out. On every other return, s closes the socket as it leaves
  // scope.
  out = std::move(s);
  return Attempt::Connected;
}

}  // namespace

void TcpConnection::Connect(const std::string& host, const std::vector<IpAddress>& addresses,
                            uint16_t port, int timeoutMs) {
  if (!impl_) impl_ = std::make_unique<Impl>();
  // Any earlier connection and its buffered bytes are dropped before the new attempt.
  Close();
  impl_->host = Endpoint(host, port);
  std::string lastFailure;
  if (!socket_system::Start(lastFailure)) throw ESocketError(lastFailure);
  const auto deadline = DeadlineIn(timeoutMs);
  // An empty address list reports kNoAddress as its failure.
  lastFailure = kNoAddress;

  for (const IpAddress& address : addresses) {
    // The deadline is shared across addresses. With timeoutMs 5000 and a first refusal after 4990
    // ms, the second address has 10 ms left.
    if (MillisecondsLeft(deadline) == 0) throw ConnectTimedOut(impl_->host, timeoutMs);
    switch (TryConnect(address, port, deadline, impl_->socket, lastFailure)) {
      case Attempt::Connected:
        return;
      case Attempt::TimedOut:
        throw ConnectTimedOut(impl_->host, timeoutMs);
      case Attempt::Refused:
        break;
    }
  }
  // Every address refused: the message carries the last reason.
  throw ConnectFailed(impl_->host, lastFailure);
}

void TcpConnection::Send(std::string_view bytes, int timeoutMs) {
  if (!IsConnected()) throw NotConnected();
  const auto deadline = DeadlineIn(timeoutMs);
  size_t done = 0;
  // Partial sends advance done. The deadline bounds the whole send, not each wait.
  while (done < bytes.size()) {
    size_t sent = 0;
    int code = 0;
    const SocketHandle s = impl_->socket.get();
    switch (socket_system::Send(s, bytes.data() + done, bytes.size() - done, sent, code)) {
      case Status::Done:
        done += sent;
        break;
      case Status::Retry:
        break;
      case Status::WouldBlock:
        if (!socket_system::WaitFor(s, Wait::Write, deadline))
          throw impl_->Broken(SendBlocked(impl_->host, timeoutMs));
        break;
      case Status::Failed:
        throw impl_->Broken(SendFailed(impl_->host, socket_system::ErrorText(code)));
    }
  }
}

void TcpConnection::ShutdownSend() {
  if (!IsConnected()) throw NotConnected();
  if (int code = 0; !socket_system::ShutdownSend(impl_->socket.get(), code))
    throw impl_->Broken(SendFailed(impl_->host, socket_system::ErrorText(code)));
}

// A line already buffered is returned without touching the socket. If the peer closes before a
// line ends, ClosedByPeer is raised and the partial line is discarded.
std::string TcpConnection::ReadLine(int timeoutMs, size_t maxLength) {
  if (!IsConnected()) throw NotConnected();
  const auto deadline = DeadlineIn(timeoutMs);
  for (;;) {
    std::string line;
    const LineBuffer::Take taken = impl_->received.TakeLine(maxLength, line);
    if (taken == LineBuffer::Take::Line) return line;
    if (taken == LineBuffer::Take::TooLong)
      throw impl_->Broken(LineTooLong(impl_->host, maxLength));
    impl_->AwaitData(deadline, timeoutMs);
    char chunk[1024];
    bool closed = false;
    const size_t n = impl_->ReceiveSome(chunk, sizeof chunk, closed);
    if (closed) throw impl_->Broken(ClosedByPeer(impl_->host));
    // A Retry gives n of 0, so nothing is appended and the loop waits again.
    impl_->received.Append(chunk, n);
  }
}

// Bytes left over from ReadLine are returned first, without waiting. A maxBytes of 0 is treated as
// 1, and one receive reads at most 16384 bytes, so a maxBytes of 100000 gives at most 16384.
std::string TcpConnection::Receive(int timeoutMs, size_t maxBytes) {
  if (!IsConnected()) throw NotConnected();
  if (maxBytes == 0) maxBytes = 1;
  if (!impl_->received.Empty()) return impl_->received.TakeBytes(maxBytes);
  const auto deadline = DeadlineIn(timeoutMs);
  std::string bytes(std::min<size_t>(maxBytes, 16384), '\0');
  for (;;) {
    impl_->AwaitData(deadline, timeoutMs);
    bool closed = false;
    const size_t n = impl_->ReceiveSome(bytes.data(), bytes.size(), closed);
    // Unlike ReadLine, an orderly close here is not an error: the connection is closed and the
    // call returns an empty string.
    if (closed) {
      Close();
      return {};
    }
    if (n > 0) {
      bytes.resize(n);
      return bytes;
    }
  }
}

}  // namespace korvane::platform
