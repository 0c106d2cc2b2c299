#include "delivery/SmtpMail.h"

#include <string_view>

#include "base/Exceptions.h"
#include "base/Win1252.h"
#include "delivery/CurlLibrary.h"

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

}  // namespace

std::vector<std::string> SplitAddresses(const std::string& text) {
  std::vector<std::string> out;
  std::string current;
  for (const char c : text + ",") {
    if (c == ',' || c == ';') {
      if (!current.empty()) out.push_back(current);
      current.clear();
    } else if (c != ' ' && c != '\t') {
      current += c;
    }
  }
  return out;
}

std::string HeaderText(const std::string& win1252) {
  if (IsPlainAscii(win1252)) return win1252;
  return "=?UTF-8?B?" + Base64(Win1252ToUtf8(win1252)) + "?=";
}

void SendMailSmtp(const TSmtpServer& server, const TMailMessage& message) {
  TCurlEasy easy;
  const TCurlApi& api = easy.Api();
  easy.SetOpt(CURLOPT_URL, ("smtp://" + server.Host + ":" + std::to_string(server.Port)).c_str());
  easy.SetOpt(CURLOPT_CONNECTTIMEOUT_MS, server.ConnectTimeoutMs);
  easy.SetOpt(CURLOPT_TIMEOUT_MS, server.WholeSendTimeoutMs);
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
    mime.Check(api.mime_filename(part, Win1252ToUtf8(message.Attachment->FileName).c_str()));
    mime.Check(api.mime_encoder(part, "base64"));
  }
  easy.SetOpt(CURLOPT_MIMEPOST, mime.Get());

  const CURLcode rc = easy.Perform();
  if (rc != CURLE_OK) throw ESmtpError(easy.ErrorText(rc));
}

}  // namespace korvane
