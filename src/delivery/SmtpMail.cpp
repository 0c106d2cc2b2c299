#include "delivery/SmtpMail.h"

#include <algorithm>
#include <string_view>

#include "base/Convert.h"
#include "base/Exceptions.h"
#include "base/PeerText.h"
#include "base/Win1252.h"
#include "delivery/SmtpReply.h"
#include "platform/Deadline.h"
#include "platform/Socket.h"
#include "platform/Station.h"

namespace korvane {
namespace {

// An attachment's name is quoted as it is up to this length, which keeps its
// header line far below the 998 bytes a line of a message may hold.
constexpr size_t kQuotedNameMax = 200;
// An encoded name goes in pieces of at most this many characters, one piece
// per header line.
constexpr size_t kEncodedPieceMax = 60;

std::string HexByte(unsigned char u) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[u >> 4], kDigits[u & 15]};
}

// Why `text` cannot stand where it goes: its first control character, blank
// or byte of `forbidden`; empty when there is none.
std::string Fault(std::string_view text, std::string_view forbidden) {
  for (const char c : text) {
    if (IsControlCharacter(c))
      return "caractère de contrôle \\x" + HexByte(static_cast<unsigned char>(c));
    if (c == ' ') return "blanc";
    if (forbidden.find(c) != std::string_view::npos) return std::string("caractère \"") + c + "\"";
  }
  return {};
}

bool IsPlainAscii(std::string_view text) {
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80 || (u < 0x20 && c != '\t')) return false;
  }
  return true;
}

// The header lines that name an attachment `fileName` (Windows-1252).
std::vector<std::string> AttachmentDisposition(std::string fileName) {
  for (char& c : fileName)
    if (IsControlCharacter(c)) c = '_';
  const bool quotable = fileName.size() <= kQuotedNameMax &&
                        std::none_of(fileName.begin(), fileName.end(), [](char c) {
                          return static_cast<unsigned char>(c) >= 0x80 || c == '"' || c == '\\';
                        });
  if (quotable) return {"Content-Disposition: attachment; filename=\"" + fileName + "\""};

  // RFC 2231: the UTF-8 bytes, those that are not plain characters of a
  // parameter value as %XX, in numbered pieces when it is long.
  constexpr std::string_view kSpecials = "*'%()<>@,;:\\\"/[]?=";
  std::vector<std::string> pieces(1);
  for (const char c : Win1252ToUtf8(fileName)) {
    const auto u = static_cast<unsigned char>(c);
    const bool plain = u > 0x20 && u < 0x7F && kSpecials.find(c) == std::string_view::npos;
    const std::string unit = plain ? std::string(1, c) : "%" + HexByte(u);
    if (pieces.back().size() + unit.size() > kEncodedPieceMax) pieces.emplace_back();
    pieces.back() += unit;
  }
  std::vector<std::string> lines{"Content-Disposition: attachment;"};
  if (pieces.size() == 1) {
    lines.push_back(" filename*=UTF-8''" + pieces[0]);
    return lines;
  }
  for (size_t i = 0; i < pieces.size(); ++i)
    lines.push_back(" filename*" + std::to_string(i) + "*=" + (i == 0 ? "UTF-8''" : "") +
                    pieces[i] + (i + 1 < pieces.size() ? ";" : ""));
  return lines;
}

void CheckAddress(const std::string& address) {
  const std::string fault = MailAddressFault(address);
  if (!fault.empty())
    throw ESmtpError("Adresse électronique refusée (" + fault + "): \"" + PeerText(address) + "\"");
}

// The host goes into the server's URL: a user name ("@"), a path or a query
// there would change what is asked of the server (a log-in, the domain the
// client gives in its greeting).
void CheckHost(const std::string& host) {
  const std::string fault = Fault(host, "/\\@?#%");
  if (!fault.empty())
    throw ESmtpError("Serveur SMTP refusé (" + fault + "): \"" + PeerText(host) + "\"");
}

// Base64 lines of a part hold 76 characters, as MIME asks.
constexpr size_t kBase64LineLength = 76;

std::string Base64Lines(std::string_view bytes) {
  const std::string all = Base64(bytes);
  std::string out;
  out.reserve(all.size() + all.size() / kBase64LineLength * 2 + 2);
  for (size_t i = 0; i < all.size(); i += kBase64LineLength) {
    out.append(all, i, kBase64LineLength);
    out += "\r\n";
  }
  return out;
}

// A boundary that no text of the message holds: a line of "-" then digits
// that change with every message.
std::string BoundaryFor(const TMailMessage& message) {
  static unsigned counter = 0;
  for (;;) {
    const auto ticks = platform::SteadyClock::now().time_since_epoch().count();
    std::string boundary =
        "------------------------" + std::to_string(ticks) + "." + std::to_string(++counter);
    if (message.Body.find(boundary) == std::string::npos) return boundary;
  }
}

// The message as it travels after DATA, before its lines are made safe for
// the exchange: the header, a text part and the attached file in base64.
std::string MessageBytes(const TMailMessage& message) {
  std::string toHeader;
  for (const std::string& to : message.To) toHeader += (toHeader.empty() ? "" : ", ") + to;
  const std::string boundary = BoundaryFor(message);
  std::string out = "From: " + message.From + "\r\nTo: " + toHeader +
                    "\r\nSubject: " + HeaderText(message.Subject) +
                    "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"" +
                    boundary + "\"\r\n\r\n";
  out += "--" + boundary + "\r\nContent-Type: text/plain; charset=windows-1252\r\n\r\n";
  out += message.Body + "\r\n";
  if (message.Attachment) {
    out += "--" + boundary + "\r\nContent-Type: application/octet-stream\r\n";
    for (const std::string& line : AttachmentDisposition(message.Attachment->FileName))
      out += line + "\r\n";
    out += "Content-Transfer-Encoding: base64\r\n\r\n";
    out += Base64Lines(message.Attachment->Bytes);
  }
  out += "--" + boundary + "--\r\n";
  return out;
}

// The message's lines as the exchange carries them: each ends with CR LF (a
// CR or LF alone becomes the pair), a line that begins with "." gets a
// second one, and the final "." follows.
std::string DataLines(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 64 + 8);
  bool lineStart = true;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (lineStart && c == '.') out += '.';
    // A CR or an LF alone ends a line as well: a server may read it so, and
    // the standard allows neither alone.
    if (c == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')) {
      out += "\r\n";
      lineStart = true;
      continue;
    }
    if (c == '\n' && (i == 0 || bytes[i - 1] != '\r')) out += '\r';
    out += c;
    lineStart = c == '\n';
  }
  if (!lineStart) out += "\r\n";
  out += ".\r\n";
  return out;
}

// The name the agent gives itself in its greeting: the station's, when it
// can stand in a command.
std::string GreetingName() {
  const std::string name = platform::Station().ComputerName();
  if (name.empty() || !Fault(name, "<>@").empty()) return "localhost";
  return name;
}

// One exchange with the server, on a connection of its own; every wait, the
// connection's included, ends at the bound of the whole exchange.
class TSmtpExchange {
 public:
  explicit TSmtpExchange(const TSmtpServer& server)
      : server_(server), deadline_(platform::DeadlineIn(static_cast<int>(server.CallMs))) {}

  void Connect() {
    const int connectMs =
        std::min(platform::MillisecondsLeft(deadline_), static_cast<int>(server_.ConnectMs));
    const auto connected = platform::DeadlineIn(connectMs);
    try {
      const std::vector<platform::IpAddress> addresses =
          platform::ResolveHost(Unbracketed(server_.Host), platform::MillisecondsLeft(connected));
      connection_.Connect(server_.Host, addresses, static_cast<uint16_t>(server_.Port),
                          platform::MillisecondsLeft(connected));
    } catch (const platform::ESocketError& e) {
      throw ESmtpError(e.Message());
    }
    Expect("(accueil)", 2);
  }

  // Sends `command` and reads its reply; true when the reply's code begins
  // with `expected`.
  bool Ask(const std::string& command, int expected) {
    Send(command + "\r\n");
    return Read().Code() / 100 == expected;
  }
  void Require(const std::string& command, int expected) {
    Send(command + "\r\n");
    Expect(command, expected);
  }
  void SendData(std::string_view lines) {
    Send(lines);
    Expect("(fin du message)", 2);
  }
  // QUIT within the bound; the message is already accepted, so a server that
  // does not answer it costs nothing more than the bound.
  void Quit() {
    try {
      Send("QUIT\r\n");
      (void)Read();
    } catch (const Exception&) {
    }
    connection_.Close();
  }

 private:
  static std::string Unbracketed(const std::string& host) {
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
      return host.substr(1, host.size() - 2);
    return host;
  }

  ESmtpError TimedOut() const {
    return ESmtpError("Échange SMTP abandonné: il a dépassé " + std::to_string(server_.CallMs) +
                      " ms");
  }

  void Send(std::string_view bytes) {
    if (platform::MillisecondsLeft(deadline_) == 0) throw TimedOut();
    try {
      connection_.Send(bytes, platform::MillisecondsLeft(deadline_));
    } catch (const platform::ESocketError& e) {
      throw ESmtpError(e.Message());
    }
  }

  TSmtpReplyReader Read() {
    TSmtpReplyReader reply;
    try {
      while (!reply.Add(
          connection_.ReadLine(platform::MillisecondsLeft(deadline_), kSmtpReplyLineMax))) {
      }
    } catch (const platform::EReadTimeout&) {
      throw TimedOut();
    } catch (const platform::ESocketError& e) {
      throw ESmtpError(e.Message());
    }
    return reply;
  }

  void Expect(const std::string& step, int expected) {
    const TSmtpReplyReader reply = Read();
    if (reply.Code() / 100 != expected)
      throw ESmtpError("Réponse SMTP à " + PeerText(step) + " : " + reply.Text());
  }

  const TSmtpServer& server_;
  platform::SteadyClock::time_point deadline_;
  platform::TcpConnection connection_;
};

}  // namespace

std::string MailAddressFault(std::string_view address) {
  return Fault(address, "<>");
}

std::vector<std::string> SplitAddresses(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of(",;", start);
    if (end == std::string::npos) end = text.size();
    const size_t first = text.find_first_not_of(" \t", start);
    if (first != std::string::npos && first < end) {
      const size_t last = text.find_last_not_of(" \t", end - 1);
      out.push_back(text.substr(first, last + 1 - first));
    }
    start = end + 1;
  }
  return out;
}

std::string HeaderText(const std::string& win1252) {
  if (IsPlainAscii(win1252)) return win1252;
  return "=?UTF-8?B?" + Base64(Win1252ToUtf8(win1252)) + "?=";
}

void SendMailSmtp(const TSmtpServer& server, const TMailMessage& message) {
  CheckHost(server.Host);
  CheckAddress(message.From);
  for (const std::string& to : message.To) CheckAddress(to);

  const std::string data = DataLines(MessageBytes(message));

  TSmtpExchange smtp(server);
  smtp.Connect();
  const std::string name = GreetingName();
  if (!smtp.Ask("EHLO " + name, 2)) smtp.Require("HELO " + name, 2);
  smtp.Require("MAIL FROM:<" + message.From + ">", 2);
  for (const std::string& to : message.To) smtp.Require("RCPT TO:<" + to + ">", 2);
  smtp.Require("DATA", 3);
  smtp.SendData(data);
  smtp.Quit();
}

}  // namespace korvane
