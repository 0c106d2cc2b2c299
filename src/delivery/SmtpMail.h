// One e-mail with at most one attached file, sent over SMTP without
// authentication or encryption, through the run-time loaded client library.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// The connection must be made within 5000 ms, and the whole exchange (greeting,
// envelope, data, end) may last no longer than this: a server that accepts the
// connection and then stays silent cannot hold the agent.
constexpr long kSmtpConnectTimeoutMs = 5000;
constexpr long kSmtpWholeSendTimeoutMs = 60000;

struct TSmtpServer {
  std::string Host;
  int Port = 25;
  long ConnectTimeoutMs = kSmtpConnectTimeoutMs;
  long WholeSendTimeoutMs = kSmtpWholeSendTimeoutMs;
};

struct TMailAttachment {
  std::string FileName;  // the name the receiver sees, Windows-1252
  std::string Bytes;     // sent unchanged (base64 on the wire)
};

struct TMailMessage {
  std::string From;
  std::vector<std::string> To;
  std::string Subject;  // Windows-1252
  std::string Body;     // Windows-1252, one part of type text/plain
  std::optional<TMailAttachment> Attachment;
};

// Sends the message; raises an error whose message is the client library's
// text for the failure (the library itself missing included).
void SendMailSmtp(const TSmtpServer& server, const TMailMessage& message);

// How e-mails leave the agent: SendMailSmtp, or a recorder in tests.
using TMailSender = std::function<void(const TSmtpServer&, const TMailMessage&)>;

// Addresses written one after the other, separated by "," or ";" and blanks.
std::vector<std::string> SplitAddresses(const std::string& text);

// A header value as the message's header must carry it: unchanged when it is
// plain ASCII, otherwise an encoded word (RFC 2047) of its UTF-8 form.
std::string HeaderText(const std::string& win1252);

}  // namespace korvane
