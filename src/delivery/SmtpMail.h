// One e-mail with at most one attached file, sent over SMTP without
// authentication or encryption, over the agent's own sockets.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// The connection must be made within 5000 ms, and the whole exchange (greeting,
// envelope, data, the replies to the final dot and to QUIT) may last no longer
// than this: a server that accepts the connection and then stays silent, at
// whatever step, cannot hold the agent.
constexpr long kSmtpConnectMs = 5000;
constexpr long kSmtpCallMs = 60000;

// The time-outs are named as those of the service's calls (TSoapTimeouts): the
// connection's, and the whole call's, here the whole exchange.
struct TSmtpServer {
  std::string Host;
  int Port = 25;
  long ConnectMs = kSmtpConnectMs;
  long CallMs = kSmtpCallMs;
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

// Sends the message; raises ESmtpError (delivery/SmtpReply.h) telling what
// failed: the connection, the server's reply quoted, or the bound passed. A host or an
// address that would alter the URL, the commands or the header (see
// MailAddressFault) is refused before any connection. The attachment's name
// is written into its header safely whatever it holds: quoted when it is
// plain ASCII, otherwise in the encoded form of RFC 2231 (UTF-8); a control
// character of it becomes "_".
void SendMailSmtp(const TSmtpServer& server, const TMailMessage& message);

// How e-mails leave the agent: SendMailSmtp, or a recorder in tests.
using TMailSender = std::function<void(const TSmtpServer&, const TMailMessage&)>;

// Addresses written one after the other, separated by "," or ";", each with
// the blanks around it taken away (a blank inside stays, for MailAddressFault
// to refuse).
std::vector<std::string> SplitAddresses(const std::string& text);

// Why `address` cannot go into the SMTP commands and the header as it is, in
// French ("caractère de contrôle \x0D", "blanc", "caractère \"<\""); empty when
// it can. A control character (CR, LF and NUL among them) would end a command
// or start a header line, "<" or ">" would close the address's path, and a
// blank would add parameters to the command.
std::string MailAddressFault(std::string_view address);

// A header value as the message's header must carry it: unchanged when it is
// plain ASCII, otherwise an encoded word (RFC 2047) of its UTF-8 form.
std::string HeaderText(const std::string& win1252);

}  // namespace korvane
