#include "delivery/SmtpMail.h"

#include <algorithm>
#include <string_view>

#include "base/Exceptions.h"
#include "base/PeerText.h"
#include "base/Win1252.h"
#include "delivery/CurlLibrary.h"
#include "platform/Deadline.h"

namespace korvane {
namespace {

// A failed SMTP exchange; the message is the client library's text.
class ESmtpError : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "ESmtpError"; }
};

std::string Base64(std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
    uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
    if (n > 1) v |= static_cast<uint8_t>(bytes[i + 1]) << 8;
    if (n > 2) v |= static_cast<uint8_t>(bytes[i + 2]);
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += n > 1 ? kDigits[(v >> 6) & 63] : '=';
    out += n > 2 ? kDigits[v & 63] : '=';
  }
  return out;
}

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

// The MIME tree of one message, freed when the object goes.
class TCurlMime {
 public:
  TCurlMime(const TCurlApi& api, CURL* handle) : api_(api), mime_(api.mime_init(handle)) {
    if (mime_ == nullptr) throw ECurlLibraryError("curl_mime_init : échec");
  }
  ~TCurlMime() { api_.mime_free(mime_); }
  TCurlMime(const TCurlMime&) = delete;
  TCurlMime& operator=(const TCurlMime&) = delete;

  curl_mimepart* AddPart(std::string_view bytes, const char* type) {
    curl_mimepart* part = api_.mime_addpart(mime_);
    if (part == nullptr) throw ECurlLibraryError("curl_mime_addpart : échec");
    Check(api_.mime_data(part, bytes.data(), bytes.size()));
    Check(api_.mime_type(part, type));
    return part;
  }
  void Check(CURLcode code) const {
    if (code != CURLE_OK) throw ECurlLibraryError(api_.easy_strerror(code));
  }
  curl_mime* Get() const { return mime_; }

 private:
  const TCurlApi& api_;
  curl_mime* mime_;
};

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

// The end of the whole exchange. The client library's own bound on the
// transfer does not cover the waits for the replies to the final dot and to
// QUIT; its progress calls, about once a second while it waits, do, and end
// the exchange past this point.
struct TExchangeDeadline {
  platform::SteadyClock::time_point At;
  bool Passed = false;
};

int StopPastDeadline(void* deadline, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& d = *static_cast<TExchangeDeadline*>(deadline);
  if (platform::SteadyClock::now() < d.At) return 0;
  d.Passed = true;
  return 1;
}

}  // namespace

std::string SmtpUrl(const std::string& host, int port) {
  const bool bracketed = !host.empty() && host.front() == '[';
  const std::string name =
      host.find(':') != std::string::npos && !bracketed ? "[" + host + "]" : host;
  return "smtp://" + name + ":" + std::to_string(port);
}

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

  // Outlives the handle: its clean-up may still call the progress function.
  TExchangeDeadline deadline{platform::DeadlineIn(static_cast<int>(server.WholeSendTimeoutMs))};
  TCurlEasy easy;
  const TCurlApi& api = easy.Api();
  easy.SetOpt(CURLOPT_URL, SmtpUrl(server.Host, server.Port).c_str());
  easy.SetOpt(CURLOPT_CONNECTTIMEOUT_MS, server.ConnectTimeoutMs);
  easy.SetOpt(CURLOPT_TIMEOUT_MS, server.WholeSendTimeoutMs);
  // The wait for each reply, counted from its command, in whole seconds.
  easy.SetOpt(CURLOPT_SERVER_RESPONSE_TIMEOUT, (server.WholeSendTimeoutMs + 999) / 1000);
  easy.SetOpt(CURLOPT_XFERINFOFUNCTION, &StopPastDeadline);
  easy.SetOpt(CURLOPT_XFERINFODATA, static_cast<void*>(&deadline));
  easy.SetOpt(CURLOPT_NOPROGRESS, 0L);
  // The connection ends with the transfer (QUIT and its reply inside the
  // bound), rather than when the handle goes, where nothing bounds the wait.
  easy.SetOpt(CURLOPT_FORBID_REUSE, 1L);
  easy.SetOpt(CURLOPT_NOSIGNAL, 1L);
  // The proxy settings of the environment are for the configuration service.
  easy.SetOpt(CURLOPT_NOPROXY, "*");
  easy.SetOpt(CURLOPT_MAIL_FROM, ("<" + message.From + ">").c_str());

  TCurlSlist recipients(api);
  std::string toHeader;
  for (const std::string& to : message.To) {
    recipients.Append("<" + to + ">");
    toHeader += (toHeader.empty() ? "" : ", ") + to;
  }
  easy.SetOpt(CURLOPT_MAIL_RCPT, recipients.Get());

  TCurlSlist headers(api);
  headers.Append("From: " + message.From);
  headers.Append("To: " + toHeader);
  headers.Append("Subject: " + HeaderText(message.Subject));
  easy.SetOpt(CURLOPT_HTTPHEADER, headers.Get());

  TCurlMime mime(api, easy.Handle());
  mime.AddPart(message.Body, "text/plain; charset=windows-1252");
  if (message.Attachment) {
    curl_mimepart* part = mime.AddPart(message.Attachment->Bytes, "application/octet-stream");
    // Not the library's own file name header, which writes a line break of
    // the name as it is.
    TCurlSlist disposition(api);
    for (const std::string& line : AttachmentDisposition(message.Attachment->FileName))
      disposition.Append(line);
    const CURLcode rc = api.mime_headers(part, disposition.Get(), 1);
    if (rc == CURLE_OK) (void)disposition.Release();  // the part owns it now
    mime.Check(rc);
    mime.Check(api.mime_encoder(part, "base64"));
  }
  easy.SetOpt(CURLOPT_MIMEPOST, mime.Get());

  const CURLcode rc = easy.Perform();
  if (rc == CURLE_ABORTED_BY_CALLBACK && deadline.Passed)
    throw ESmtpError("Échange SMTP abandonné: il a dépassé " +
                     std::to_string(server.WholeSendTimeoutMs) + " ms");
  if (rc != CURLE_OK) throw ESmtpError(easy.ErrorText(rc));
}

}  // namespace korvane
