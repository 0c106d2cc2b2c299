// A TCP server on 127.0.0.1 for protocol tests: it accepts one connection, on
// a thread of its own, and plays a script against it (what to send, when to
// read, when to keep silent or hang up). Everything the client sent is kept
// for the test to compare. The logic is ScriptedServer.cpp, over the system's
// sockets (ScriptedServerSystem.h, one file per platform).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane::testkit {

class ScriptedServer {
 public:
  // The accepted connection, as the script sees it.
  class Peer {
   public:
    virtual ~Peer() = default;
    virtual void Send(const std::string& bytes) = 0;
    // The client's next line without its CR LF; nothing when the client
    // closed or sent no whole line within 5 s.
    virtual std::optional<std::string> ReadLine() = 0;
    // The same, the line end kept as the client sent it: CR LF, or a line
    // feed alone. Received() holds the line without it all the same.
    virtual std::optional<std::string> ReadRawLine() = 0;
    // Waits (at most 30 s) until the client closes; true when it did.
    virtual bool WaitForClose() = 0;
    // Closes the connection now.
    virtual void Close() = 0;
  };
  using Script = std::function<void(Peer&)>;

  // Listens at once on a free port of 127.0.0.1; the script runs when a
  // client connects. A server whose client never comes ends without it.
  explicit ScriptedServer(Script script);
  ~ScriptedServer();  // waits for the script to end
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  uint16_t Port() const;
  // Every line the client sent and the script read, in order. Call after
  // the client is done.
  std::vector<std::string> Received() const;
  // Waits until the script has ended (at most 30 s); true when it did.
  bool Finished();

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

// A port of 127.0.0.1 on which nothing listens: a connection to it is refused.
uint16_t ClosedPort();

// A port of 127.0.0.1 at which a connection is never set up: a listener whose
// queue of pending connections is kept full, so the system leaves further
// requests unanswered, as a host that drops them would.
class UnansweredPort {
 public:
  UnansweredPort();
  ~UnansweredPort();
  UnansweredPort(const UnansweredPort&) = delete;
  UnansweredPort& operator=(const UnansweredPort&) = delete;
  uint16_t Port() const { return port_; }

 private:
  uint16_t port_ = 0;
  std::vector<intptr_t> handles_;  // the listener and the connections filling its queue
};

}  // namespace korvane::testkit
