// One HTTP/1.1 POST to a plain-HTTP URL over the agent's own sockets,
// directly or through an HTTP proxy, on a connection of its own that ends
// with the call. What the configuration service needs, and nothing more: no
// redirect is followed (a 3xx is an answer like any other), no cookie or
// log-in survives the call, and every wait lies within the call's bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/Exceptions.h"

namespace korvane {

// A call that did not give an answer. OutOfReach() tells a server that could
// not be reached at all or in time (name, connection, time-out) from one that
// answered wrongly.
class EHttpError : public Exception {
 public:
  EHttpError(const std::string& message, bool outOfReach)
      : Exception(message), outOfReach_(outOfReach) {}
  const char* ClassName() const override { return "EHttpError"; }
  [[nodiscard]] bool OutOfReach() const { return outOfReach_; }

 private:
  bool outOfReach_;
};

// The answer's body was longer than the call accepts.
class EHttpTooLong : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "EHttpTooLong"; }
};

// Where a URL "http://host[:port]/path" leads.
struct THttpTarget {
  std::string Host;  // without the brackets of an IPv6 address
  uint16_t Port = 80;
  std::string Authority;  // as the URL writes it: the Host header's value
  std::string Path;       // "/" when the URL has none
};

// Raises EHttpError (not out of reach) for a URL of another scheme, with a
// user name, a bad port, or a control character or blank.
THttpTarget ParseHttpUrl(const std::string& url);

// An HTTP proxy as a setting writes it: "host:port", "http://host:port/",
// perhaps with "user:password@" before the host (%XX escapes allowed in
// them). Without a port, 1080.
struct THttpProxy {
  std::string Host;
  uint16_t Port = 1080;
  std::string Credentials;  // "user:password" for Basic authorisation, or empty
};

// Raises EHttpError for a text that names no HTTP proxy; the message never
// shows the password.
THttpProxy ParseHttpProxy(const std::string& text);

struct THttpPost {
  std::string Url;
  std::vector<std::string> HeaderLines;  // "Name: value", after the agent's own
  std::string Body;
  std::string UserAgent;  // none sent when empty
  // The proxy setting: empty for the station's own configuration.
  std::string Proxy;
};

struct THttpBounds {
  long ConnectMs = 10000;  // to set up the connection, the name included
  long CallMs = 60000;     // the whole call, from the name to the last byte
  size_t MaxAnswerBytes = 4 * 1024 * 1024;
};

struct THttpAnswer {
  int Status = 0;
  std::string ContentType;
  std::string Body;
};

// The bytes of the request: its line (the whole URL when it goes to a
// proxy), its header (Host, the proxy's authorisation, User-Agent, Accept,
// the caller's lines, Connection, Content-Length) and its body. Raises EHttpError for a header
// value that holds a line break.
std::string HttpRequestBytes(const THttpTarget& target, const THttpPost& post,
                             const THttpProxy* proxy);

// Sends the request and reads its answer. Raises EHttpError, or EHttpTooLong
// when the answer's body is longer than the bound.
THttpAnswer HttpPost(const THttpPost& post, const THttpBounds& bounds);

}  // namespace korvane
