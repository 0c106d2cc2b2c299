// Text that a server sent (an error reply, a fault string, a value, a tool's
// line) is a stranger's: written as it came, a CR LF inside it would start a
// forged log line or status line, and escape sequences would reach the
// administrator's terminal. Every such text goes through PeerText before it
// joins a message, a result line or standard error. The agent's own texts
// keep the line breaks their formats need: only the peer's part is escaped.
#pragma once

#include <string>
#include <string_view>

namespace korvane {

// A control character: a byte below 32, or 127 (DEL).
bool IsControlCharacter(char c);
bool HasControlCharacter(std::string_view text);

// The text with each control character made harmless: a tab, CR or LF
// becomes one blank (a server's message over several lines reads as one);
// any other byte below 32, and 127, becomes the four visible characters
// "\xHH" (upper-case hexadecimal). Every other byte is kept as it is.
std::string PeerText(std::string_view text);

}  // namespace korvane
