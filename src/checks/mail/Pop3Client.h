// The POP3 client of the mailbox check. It holds exactly the exchange the
// check needs and nothing more: the server's greeting, USER, PASS, STAT and
// QUIT (no capability query, no other log-in). Every reply must come within a
// bound of its own, so a server that accepts and then keeps silent costs the
// check those bounds, never the tick. The password is sent in PASS and
// nowhere else: no message of the client holds it, even when the server
// echoes it back.
#pragma once

#include <cstdint>
#include <string>

#include "checks/mail/Pop3Reply.h"
#include "platform/Socket.h"

namespace korvane {

struct TPop3Timeouts {
  int ResolveMs = 5000;  // looking the server's name up
  int ReplyMs = 10000;   // each reply: the greeting, USER, PASS, STAT, QUIT
};

// The longest reply line taken; a longer one is a server out of protocol
// (replies are at most 512 bytes), never a reason to keep reading.
inline constexpr size_t kPop3MaxReplyLength = 4096;

class TPop3Client {
 public:
  explicit TPop3Client(TPop3Timeouts timeouts = {}) : timeouts_(timeouts) {}

  std::string Host;
  uint16_t Port = 110;
  std::string Username;
  std::string Password;

  // Resolves Host, sets up the TCP connection within `connectTimeoutMs`
  // milliseconds, reads the greeting and logs in with USER and PASS. Raises
  // the platform's ESocketError family for the network, EPop3Error for a
  // refusal; a server that answered -ERR stays connected (QUIT is still due).
  void Connect(int connectTimeoutMs);
  [[nodiscard]] bool Connected() const { return connection_.IsConnected(); }

  // The number of messages in the mailbox, from the reply to STAT.
  uint32_t CheckMessages();

  // Sends QUIT and reads its reply; the connection is closed in every case.
  // Raises when QUIT cannot be sent or is not answered +OK in time.
  void Disconnect();

 private:
  // Sends `line` (CR LF added) and returns the +OK reply; `verb` names the
  // command in messages, so that PASS never shows its argument.
  std::string Command(const std::string& line, const std::string& verb);
  // Reads one reply to `step`; +OK gives its text, -ERR or anything else raises.
  std::string Reply(const std::string& step);

  TPop3Timeouts timeouts_;
  platform::TcpConnection connection_;
};

}  // namespace korvane
