// The replies of an SMTP server, read line by line: "250-first line",
// "250 last line". A reply's lines and their length are bounded, so a server
// that talks without end costs the exchange its time-out, never memory.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/Exceptions.h"

namespace korvane {

// A failed SMTP exchange: the server refused, answered nonsense, closed the
// connection or took too long, or the message cannot be sent as it is.
class ESmtpError : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "ESmtpError"; }
};

// One line of a reply: its three-digit code, whether it ends the reply
// (a blank or nothing after the code) and its text.
struct TSmtpReplyLine {
  int Code = 0;
  bool Last = true;
  std::string_view Text;
};

// nullopt for a line that is not a reply line.
std::optional<TSmtpReplyLine> ParseSmtpReplyLine(std::string_view line);

// The longest line a server may send (the standard asks 512 bytes at most),
// the most lines a reply may hold, and what of its text is kept.
constexpr size_t kSmtpReplyLineMax = 2048;
constexpr size_t kSmtpReplyLinesMax = 100;
constexpr size_t kSmtpReplyTextMax = 512;

class TSmtpReplyReader {
 public:
  // Takes the next line; true once the reply is whole. Raises ESmtpError for
  // a line that is not a reply line, a code other than the first line's, or
  // too many lines.
  bool Add(std::string_view line);
  int Code() const { return code_; }
  // The reply as the error messages quote it: the code, then the texts of its
  // lines joined by blanks, cut at kSmtpReplyTextMax bytes; control characters
  // made harmless.
  const std::string& Text() const { return text_; }

 private:
  int code_ = 0;
  size_t lines_ = 0;
  std::string text_;
};

}  // namespace korvane
