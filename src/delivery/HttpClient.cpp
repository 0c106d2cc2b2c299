/*
 * Sends one HTTP POST and reads its answer. ParseHttpUrl splits the URL, ProxyOf takes the
 * setting's proxy or the system's and ParseHttpProxy reads it, and HttpRequestBytes lays out the
 * request. HttpPost then resolves, connects, sends, and feeds each received piece to a
 * THttpAnswerReader until it is done. The whole call has one deadline, taken first; the
 * connection's own bound is cut from what is left of it. Socket and reader errors come out as
 * EHttpError, marked out of reach for failures of name, connection or time-out, or as
 * EHttpTooLong.
 */
#include "delivery/HttpClient.h"

#include <algorithm>
#include <cctype>

#include "base/Convert.h"
#include "base/HostPort.h"
#include "base/PeerText.h"
#include "delivery/HttpAnswer.h"
#include "platform/Deadline.h"
#include "platform/Socket.h"
#include "platform/SystemProxy.h"

namespace korvane {
namespace {

// What one receive may take: enough to fill the answer quickly, little
// enough to be a small buffer.
constexpr size_t kReceiveChunk = 64 * 1024;

bool HasBlankOrControl(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return c == ' ' || IsControlCharacter(c); });
}

// "host", "host:port", "[v6]" or "[v6]:port" into its host and port.
bool SplitAuthority(std::string_view authority, std::string& host, uint16_t& port) {
  THostPort split;
  // The port is left untouched when the authority names none, so the caller's default stays: 80
  // for a URL, 1080 for a proxy.
  if (SplitHostPort(authority, split) != THostPortFault::None) return false;
  host = std::move(split.Host);
  if (split.Port) port = *split.Port;
  return true;
}

// The %XX escapes of a proxy's user name or password undone.
std::string Unescaped(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A '%' not followed by two hex digits is kept as it stands: "50%" stays "50%".
    if (text[i] == '%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 &&
        HexDigitValue(text[i + 2]) >= 0) {
      // "%40" gives '@', so a password may hold characters that would otherwise end the user part.
      out += static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

void CheckHeaderValue(const std::string& line) {
  if (HasControlCharacter(line))
    throw EHttpError("Ligne d'en-tête refusée (caractère de contrôle) : " + PeerText(line), false);
}

// Milliseconds left before `deadline`, at most `cap`.
int Within(platform::SteadyClock::time_point deadline, long cap) {
  return std::min(platform::MillisecondsLeft(deadline), static_cast<int>(cap));
}

// The proxy a call goes through: the setting's, else the station's own, if any.
std::optional<THttpProxy> ProxyOf(const THttpPost& post, int lookupMs) {
  // An empty setting asks the system for this URL's proxy, within lookupMs; an empty answer means
  // a direct connection.
  const std::string text =
      post.Proxy.empty() ? platform::SystemProxyFor(post.Url, lookupMs) : post.Proxy;
  if (text.empty()) return std::nullopt;
  return ParseHttpProxy(text);
}

}  // namespace

THttpTarget ParseHttpUrl(const std::string& url) {
  const auto refused = [&url](const char* why) {
    return EHttpError("Adresse refusée (" + std::string(why) + ") : \"" + PeerText(url) + "\"",
                      false);
  };
  constexpr std::string_view kScheme = "http://";
  if (url.compare(0, kScheme.size(), kScheme) != 0) throw refused("pas http://");
  if (HasBlankOrControl(url)) throw refused("blanc ou caractère de contrôle");
  const size_t start = kScheme.size();
  const size_t slash = url.find_first_of("/?#", start);
  THttpTarget target;
  target.Authority = url.substr(start, slash == std::string::npos ? slash : slash - start);
  // A user part is refused so that it never reaches the Host header.
  if (target.Authority.find('@') != std::string::npos) throw refused("nom d'utilisateur");
  if (!SplitAuthority(target.Authority, target.Host, target.Port)) throw refused("hôte ou port");
  // A fragment is the client's own: it never goes into the request line.
  const size_t fragment = url.find('#', start);
  target.Path = slash == std::string::npos ? "/" : url.substr(slash, fragment - slash);
  if (target.Path.empty() || target.Path.front() != '/') target.Path.insert(0, "/");
  return target;
}

THttpProxy ParseHttpProxy(const std::string& text) {
  std::string_view rest = text;
  // A scheme stands before any user information, and is made of letters: a
  // "://" further on belongs to a password.
  const size_t scheme = rest.find("://");
  const bool hasScheme =
      scheme != std::string_view::npos && scheme < rest.find('@') &&
      std::all_of(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(scheme),
                  [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
  if (hasScheme) {
    const std::string_view name = rest.substr(0, scheme);
    if (name != "http" && name != "HTTP")
      throw EHttpError("Proxy non pris en charge (seul un proxy HTTP l'est) : " +
                           PeerText(std::string(name)) + "://",
                       false);
    rest.remove_prefix(scheme + 3);
  }
  if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  THttpProxy proxy;
  // The last '@' splits, so an '@' inside the password stays in the user part: "u:p@ss@host" gives
  // the host "host".
  const size_t at = rest.rfind('@');
  if (at != std::string_view::npos) {
    const std::string_view user = rest.substr(0, at);
    const size_t colon = user.find(':');
    // Split at the first ':', so a password may itself hold ':'; a user without a password gives
    // "user:".
    proxy.Credentials = Unescaped(user.substr(0, colon)) + ":" +
                        (colon == std::string_view::npos ? "" : Unescaped(user.substr(colon + 1)));
    rest.remove_prefix(at + 1);
  }
  // The message shows the host part alone: what comes before "@" may be a password.
  if (HasBlankOrControl(rest) || rest.find('/') != std::string_view::npos ||
      !SplitAuthority(rest, proxy.Host, proxy.Port))
    throw EHttpError("Proxy incorrect : \"" + PeerText(rest) + "\"", false);
  return proxy;
}

std::string HttpRequestBytes(const THttpTarget& target, const THttpPost& post,
                             const THttpProxy* proxy) {
  std::vector<std::string> lines;
  // A proxy needs the whole URL; a server gets the path alone.
  lines.push_back("POST " + (proxy != nullptr ? post.Url : target.Path) + " HTTP/1.1");
  // The Host header names the target even when the request goes through a proxy.
  lines.push_back("Host: " + target.Authority);
  if (proxy != nullptr && !proxy->Credentials.empty())
    lines.push_back("Proxy-Authorization: Basic " + Base64(proxy->Credentials));
  if (!post.UserAgent.empty()) lines.push_back("User-Agent: " + post.UserAgent);
  lines.push_back("Accept: */*");
  lines.insert(lines.end(), post.HeaderLines.begin(), post.HeaderLines.end());
  // One call, one connection: the server may close it after its answer.
  lines.push_back("Connection: close");
  lines.push_back("Content-Length: " + std::to_string(post.Body.size()));
  std::string bytes;
  for (const std::string& line : lines) {
    // The check covers every line, the caller's and the User-Agent included; the body is not
    // checked.
    CheckHeaderValue(line);
    bytes += line;
    bytes += "\r\n";
  }
  bytes += "\r\n";
  bytes += post.Body;
  return bytes;
}

THttpAnswer HttpPost(const THttpPost& post, const THttpBounds& bounds) {
  // The call's deadline starts before the proxy lookup, so the lookup's time counts against
  // CallMs.
  const auto deadline = platform::DeadlineIn(static_cast<int>(bounds.CallMs));
  const THttpTarget target = ParseHttpUrl(post.Url);
  const std::optional<THttpProxy> proxy = ProxyOf(post, Within(deadline, bounds.ConnectMs));
  const std::string bytes = HttpRequestBytes(target, post, proxy ? &*proxy : nullptr);
  const std::string& host = proxy ? proxy->Host : target.Host;
  const uint16_t port = proxy ? proxy->Port : target.Port;

  platform::TcpConnection connection;
  try {
    // The name and the connection share the connection's bound.
    const auto connected = platform::DeadlineIn(Within(deadline, bounds.ConnectMs));
    const std::vector<platform::IpAddress> addresses =
        platform::ResolveHost(host, platform::MillisecondsLeft(connected));
    connection.Connect(host, addresses, port, platform::MillisecondsLeft(connected));
  } catch (const platform::ESocketError& e) {
    throw EHttpError(e.Message(), true);
  }

  THttpAnswerReader reader(bounds.MaxAnswerBytes);
  try {
    connection.Send(bytes, platform::MillisecondsLeft(deadline));
    while (!reader.Done()) {
      const std::string received =
          connection.Receive(platform::MillisecondsLeft(deadline), kReceiveChunk);
      // An empty receive means the server closed: Finish either ends a body read up to the close,
      // which makes the loop stop, or raises.
      if (received.empty())
        reader.Finish();
      else
        reader.Feed(received);
    }
  } catch (const platform::EReadTimeout&) {
    throw EHttpError("Pas de réponse complète de " + PeerText(host) + " en " +
                         std::to_string(bounds.CallMs) + " ms",
                     true);
  } catch (const platform::ESocketError& e) {
    throw EHttpError(e.Message(), false);
  } catch (const EHttpAnswerTooLong& e) {
    throw EHttpTooLong(e.Message());
  } catch (const EHttpAnswerError& e) {
    throw EHttpError(e.Message(), false);
  }
  // The body is moved out of the reader rather than copied.
  return THttpAnswer{reader.Status(), reader.ContentType(), std::move(reader.Body())};
}

}  // namespace korvane
