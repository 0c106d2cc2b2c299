/*
 * Reads an HTTP request head as its bytes arrive and builds the whole answer to it.
 * TRequestReader::Feed gathers bytes in head_ up to maxHead_ and looks for the empty line that
 * ends the head. It then hands that head to Parse, which checks the request line and each header
 * and ends in Complete or in a refusal status. Once Complete or Refused, the reader keeps that
 * state. AnswerRequest and AnswerRefusal then build the answer through Answer, which adds the
 * fixed security headers and Connection: close.
 */
#include "app/status/HttpRequest.h"

#include <algorithm>

#include "app/status/Metrics.h"
#include "app/status/StatusHtml.h"
#include "base/Win1252.h"

namespace korvane {
namespace {

// The characters of a method's name and of a header's name (tchar).
bool IsToken(std::string_view text) {
  // An empty name is refused. The allowed bytes are digits, ASCII letters and the listed
  // punctuation, so a space, a colon or any byte above 127 fails.
  if (text.empty()) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
  });
}

// A request target's path: visible ASCII only.
bool IsVisible(std::string_view text) {
  // An empty text passes, so Parse checks for an empty target on its own; bytes 33 to 126 pass, so
  // space, DEL and every byte above 127 fail.
  return std::all_of(text.begin(), text.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u > 32 && u < 127;
  });
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The head's next line, without its CR LF (or bare LF); `pos` moves past it.
std::string_view NextLine(std::string_view head, size_t& pos) {
  // Every head Parse reads ends with the empty line that Feed found, so a LF is there for each
  // line Parse asks for.
  const size_t lf = head.find('\n', pos);
  std::string_view line = head.substr(pos, lf - pos);
  pos = lf + 1;
  // Only one trailing CR is removed; a CR anywhere else stays in the line, where a header value
  // refuses it.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

const char* Reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 413:
      return "Content Too Large";
    case 431:
      return "Request Header Fields Too Large";
    case 505:
      return "HTTP Version Not Supported";
    default:
      return "Error";
  }
}

// The page forbids every script, plugin, frame and form; its own inline
// style is all it needs.
constexpr const char* kSecurityHeaders =
    "Content-Security-Policy: default-src 'none'; style-src 'unsafe-inline'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'\r\n"
    "X-Content-Type-Options: nosniff\r\n"
    "Referrer-Policy: no-referrer\r\n"
    "Cache-Control: no-store\r\n";

std::string Answer(int status, const std::string& contentType, const std::string& body,
                   bool withBody, const std::string& extra = "") {
  // Content-Length counts the body even when withBody is false, so a HEAD answer carries the
  // length a GET would. `extra` must be whole header lines ending in CR LF, and it goes just
  // before Connection: close.
  std::string head = "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) + "\r\n";
  head += "Content-Type: " + contentType + "\r\n";
  head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  head += kSecurityHeaders + extra + "Connection: close\r\n\r\n";
  return withBody ? head + body : head;
}

}  // namespace

TRequestReader::State TRequestReader::Refuse(int status) {
  status_ = status;
  return state_ = State::Refused;
}

TRequestReader::State TRequestReader::Feed(std::string_view bytes) {
  // After Complete or Refused, every later call returns that state and its bytes are ignored.
  if (state_ != State::NeedMore) return state_;
  // head_ never grows past maxHead_, since each call appends at most `room` bytes; room is 0 once
  // the head is full.
  const size_t room = maxHead_ - head_.size();
  head_.append(bytes.substr(0, room));
  // The end of the head: an empty line. Each byte is looked at once or twice.
  for (size_t i = scanned_; i < head_.size(); ++i) {
    if (head_[i] != '\n') continue;
    const bool blank = (i >= 1 && head_[i - 1] == '\n') ||
                       (i >= 2 && head_[i - 1] == '\r' && head_[i - 2] == '\n');
    if (blank) {
      // Bytes after the empty line are dropped, so the head Parse reads ends exactly at that empty
      // line.
      head_.resize(i + 1);
      return Parse();
    }
  }
  scanned_ = head_.size();
  // Example: maxHead_ 8192 with 8000 held and 300 bytes arriving: 192 are appended, and with no
  // end among them 300 > 192 gives 431. A head that fills the bound exactly without ending is
  // refused too.
  if (bytes.size() > room || head_.size() >= maxHead_) return Refuse(431);
  return state_;
}

TRequestReader::State TRequestReader::Parse() {
  std::string_view head = head_;
  size_t pos = 0;
  // Blank lines before the request line are allowed.
  std::string_view line = NextLine(head, pos);
  while (line.empty() && pos < head.size()) line = NextLine(head, pos);

  // The request line needs exactly two spaces. "GET /metrics?x=1 HTTP/1.1" gives sp1 = 3 and sp2 =
  // 16; a third space, or fewer than two, is 400.
  const size_t sp1 = line.find(' ');
  const size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
  if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos)
    return Refuse(400);
  const std::string_view method = line.substr(0, sp1);
  const std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  const std::string_view version = line.substr(sp2 + 1);
  if (!IsToken(method) || target.empty() || target.front() != '/' || !IsVisible(target))
    return Refuse(400);
  // A badly written version is 400; a well-formed one that is neither 1.1 nor 1.0, such as
  // "HTTP/2.0", is 505.
  if (version.size() != 8 || version.substr(0, 5) != "HTTP/" || !IsVisible(version))
    return Refuse(400);
  if (version != "HTTP/1.1" && version != "HTTP/1.0") return Refuse(505);

  for (line = NextLine(head, pos); !line.empty(); line = NextLine(head, pos)) {
    const size_t colon = line.find(':');
    // The name must be a token right up to the colon, so a folded line that starts with a space,
    // or a space before the colon, is 400.
    if (colon == std::string_view::npos || !IsToken(line.substr(0, colon))) return Refuse(400);
    const std::string_view name = line.substr(0, colon);
    const std::string_view value = Trimmed(line.substr(colon + 1));
    if (std::any_of(value.begin(), value.end(),
                    [](char c) { return c == '\0' || c == '\r' || c == '\n'; }))
      return Refuse(400);
    // When Accept comes more than once, the last value wins.
    if (SameText(name, "Accept")) request_.Accept = std::string(value);
    // Any Content-Length but "0" ("00" included) and any Transfer-Encoding refuse at once. This
    // happens before the method and path are checked, so a header fault outranks 405 and 404.
    const bool body =
        (SameText(name, "Content-Length") && value != "0") || SameText(name, "Transfer-Encoding");
    if (body) return Refuse(413);
  }

  // The method is checked before the path, so "POST /x" gets 405, not 404.
  if (method != "GET" && method != "HEAD") return Refuse(405);
  // The query is cut off: "/metrics?a=1" becomes "/metrics". The path is compared exactly, so
  // "/metrics/" is 404.
  const std::string_view path = target.substr(0, target.find('?'));
  if (path != "/" && path != "/metrics") return Refuse(404);
  // request_ is filled only here, once every check has passed.
  request_.Method = std::string(method);
  request_.Path = std::string(path);
  return state_ = State::Complete;
}

std::string AnswerRequest(const THttpRequest& request, const TStatusSnapshot& snapshot) {
  const bool withBody = request.Method != "HEAD";
  if (request.Path == "/metrics") {
    const TMetricsForm form = MetricsFormFor(request.Accept);
    return Answer(200, MetricsContentType(form), MetricsText(snapshot, form), withBody);
  }
  // Every path but "/metrics" gets the page; the reader completes only for "/" and "/metrics".
  return Answer(200, "text/html; charset=utf-8", StatusPageHtml(snapshot), withBody);
}

std::string AnswerRefusal(int status) {
  // A refusal always carries its body, since the status alone cannot tell a HEAD from a GET. 405
  // adds Allow. Example body: "404 Not Found\n".
  const std::string allow = status == 405 ? "Allow: GET, HEAD\r\n" : "";
  return Answer(status, "text/plain; charset=utf-8",
                std::to_string(status) + " " + Reason(status) + "\n", true, allow);
}

}  // namespace korvane
