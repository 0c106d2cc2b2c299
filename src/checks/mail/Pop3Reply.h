// What the POP3 client makes of a server's reply line, apart from the socket
// it came from: the status (+OK or -ERR), the text after it, the message count
// of STAT, and the server's text made fit for a message. The password of the
// log-in never shows in a message, even when the server echoes it back.
#pragma once

#include <cstdint>
#include <string>

#include "base/Exceptions.h"

namespace korvane {

// A server that refuses a step (-ERR) or answers outside the protocol, or a
// user name or password that cannot be sent as one command line.
class EPop3Error : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "EPop3Error"; }
};

// The text of a +OK reply `line` (without "+OK" and its blank). A -ERR reply
// raises EPop3Error "Step : text", anything else "Step hors protocole : text",
// where `step` names what was awaited and the server's text is shown as
// ShownPop3Text shows it.
std::string ParsePop3Reply(const std::string& line, const std::string& step,
                           const std::string& password);

// The message count at the head of the text of a reply to STAT ("count size");
// raises EPop3Error when it is not a number.
uint32_t ParsePop3MessageCount(const std::string& statText, const std::string& password);

// Server text made fit for a message: the password blotted out, however the
// server spaced, split or cased it, and control characters escaped.
std::string ShownPop3Text(const std::string& serverText, const std::string& password);

}  // namespace korvane
