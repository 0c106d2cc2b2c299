// The server side of the network layer, for the agent's own small services on
// a local address: a listening socket, the connections it accepts, and one
// bounded wait over all of them. Every socket here is non-blocking, so the
// thread that serves them decides alone how long anything may take.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Outcome.h"
#include "platform/Socket.h"

namespace korvane::platform {

// An address written as digits ("127.0.0.1", "::1"); none for anything else,
// a host name included: nothing here asks a name server.
std::optional<IpAddress> NumericAddress(const std::string& text);

// True for the addresses that only this machine can reach: 127.0.0.0/8, ::1.
bool IsLoopback(const IpAddress& address);

// What became of a read or a write that never waits.
enum class IoResult {
  Done,    // some bytes went (the count says how many, never 0)
  Again,   // nothing could go now: wait for the socket, then try again
  Closed,  // read: the peer closed the connection in good order
  Failed,  // the connection broke
};

// One connection accepted by a TcpListener, closed when the object goes.
// Move-only.
class ServedSocket {
 public:
  ServedSocket() = default;
  explicit ServedSocket(std::intptr_t handle) : handle_(handle) {}
  ~ServedSocket();
  ServedSocket(ServedSocket&& other) noexcept;
  ServedSocket& operator=(ServedSocket&& other) noexcept;
  ServedSocket(const ServedSocket&) = delete;
  ServedSocket& operator=(const ServedSocket&) = delete;

  [[nodiscard]] bool IsOpen() const { return handle_ != -1; }
  std::intptr_t Handle() const { return handle_; }
  IoResult Read(char* bytes, size_t size, size_t& received);
  IoResult Write(const char* bytes, size_t size, size_t& sent);
  // Tells the peer that nothing more will be written (the reading goes on).
  void EndWrites();
  void Close();

 private:
  std::intptr_t handle_ = -1;
};

// A socket listening on one address and port. Move-only.
class TcpListener {
 public:
  TcpListener() = default;
  ~TcpListener() { Close(); }
  TcpListener(TcpListener&& other) noexcept;
  TcpListener& operator=(TcpListener&& other) noexcept;
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;

  // Listens on `port` of `address` (0: a free port the system picks). A port
  // another program holds is a failure, never shared with it.
  Outcome Listen(const IpAddress& address, uint16_t port);
  [[nodiscard]] bool IsListening() const { return handle_ != -1; }
  std::intptr_t Handle() const { return handle_; }
  // The port listened on.
  uint16_t Port() const { return port_; }
  // The next connection that came in, or a closed socket when none is waiting.
  ServedSocket Accept();
  void Close();

 private:
  std::intptr_t handle_ = -1;
  uint16_t port_ = 0;
};

// Wakes a thread that waits on a SocketWaitSet from any other thread: the two
// ends of a connection over the loopback address, the reading end waited on
// with the other sockets. So a server can sleep until a client or a request
// of its owner comes, instead of waking at some pace to look. Not copyable.
class SocketWaker {
 public:
  SocketWaker() = default;
  SocketWaker(const SocketWaker&) = delete;
  SocketWaker& operator=(const SocketWaker&) = delete;

  // Connects the two ends, within about a second. A connection that is not
  // proven to be the waker's own (another program may connect to the port
  // while it is open) is refused: the waker then stays closed.
  Outcome Open();
  [[nodiscard]] bool IsOpen() const { return reading_.IsOpen(); }
  // The end to add to a wait, for reading.
  std::intptr_t Handle() const { return reading_.Handle(); }
  // Makes that end ready to read; false when the connection broke (which
  // makes it ready too). Safe from any thread.
  bool Wake();
  // Takes what Wake() sent, so that the next wait sleeps again. False when
  // the connection broke: the reading end is closed then (IsOpen() false),
  // since it would be ready for ever.
  bool Clear();
  void Close();

 private:
  ServedSocket reading_;
  TcpConnection writing_;
};

// Sockets to wait for together: each added with what it waits for (something
// to read or a connection to accept; room to write).
class SocketWaitSet {
 public:
  // Adds a socket; returns its index for Ready().
  size_t Add(std::intptr_t handle, bool write);
  // Waits at most `timeoutMs` milliseconds until one of them is ready; a
  // failure of the wait itself reads as every socket ready, so that the calls
  // that follow report the fault.
  void Wait(int timeoutMs);
  [[nodiscard]] bool Ready(size_t index) const { return items_[index].ready; }
  [[nodiscard]] size_t Size() const { return items_.size(); }

  struct Item {
    std::intptr_t handle;
    bool write;
    bool ready;
  };

 private:
  std::vector<Item> items_;
};

}  // namespace korvane::platform
