/*
 * Parses the text forms of proxy settings without asking the system anything. AuthorityOf splits a
 * URL's server part into its lower-case host, the host as written, and a port that defaults to
 * "80". The no_proxy and Windows bypass matchers test those three forms against each entry.
 * HttpProxyFromList picks the HTTP proxy from a Windows list, and ProxyAddress strips the scheme
 * and path. ManualProxyFor runs the bypass check first, so an excluded URL never reaches the list.
 * Entries splits every list and drops empty pieces, so doubled or trailing separators are
 * harmless.
 */
#include "platform/SystemProxy.h"

#include <algorithm>
#include <vector>

#include "base/Wildcard.h"
#include "base/Win1252.h"

namespace korvane::platform {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Both ends are trimmed; an all-blank text becomes empty.
std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The non-empty pieces of `text` between the separators (and blanks, when
// `blanksSeparate`), without the blanks around them.
std::vector<std::string_view> Entries(std::string_view text, std::string_view separators,
                                      bool blanksSeparate) {
  std::vector<std::string_view> out;
  size_t start = 0;
  // The loop runs one step past the end so that the last piece, which has no separator after it,
  // is closed too; text[i] is read only while i is below the size. Example: "a, ,b" with "," gives
  // "a" and "b", and the blank middle piece is dropped.
  for (size_t i = 0; i <= text.size(); ++i) {
    const bool end = i == text.size() || separators.find(text[i]) != std::string_view::npos ||
                     (blanksSeparate && IsBlank(text[i]));
    if (!end) continue;
    const std::string_view entry = TrimBlanks(text.substr(start, i - start));
    if (!entry.empty()) out.push_back(entry);
    start = i + 1;
  }
  return out;
}

// The server part of a URL "scheme://[user@]host[:port]/...".
struct Authority {
  std::string host;     // in lower case, an IPv6 address without its brackets
  std::string written;  // the host as the URL writes it (an IPv6 address in brackets)
  std::string port;     // as written; "80", the port of plain HTTP, when none is
};

Authority AuthorityOf(std::string_view url) {
  const size_t scheme = url.find("://");
  std::string_view rest = scheme == std::string_view::npos ? url : url.substr(scheme + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  const size_t at = rest.rfind('@');
  if (at != std::string_view::npos) rest.remove_prefix(at + 1);

  Authority a;
  std::string_view port;
  if (!rest.empty() && rest.front() == '[') {
    const size_t close = rest.find(']');
    // A bracket that is never closed takes the rest of the text as the host.
    const size_t hostEnd = close == std::string_view::npos ? rest.size() : close;
    a.host = LowerCase(rest.substr(1, hostEnd - 1));
    a.written = "[" + a.host + "]";
    // A port is read only when ":" directly follows "]".
    if (close != std::string_view::npos && close + 1 < rest.size() && rest[close + 1] == ':')
      port = rest.substr(close + 2);
  } else if (std::count(rest.begin(), rest.end(), ':') > 1) {
    a.host = LowerCase(rest);  // an IPv6 address written without its brackets
    a.written = "[" + a.host + "]";
  } else {
    const size_t colon = rest.find(':');
    a.host = LowerCase(rest.substr(0, colon));
    a.written = a.host;
    if (colon != std::string_view::npos) port = rest.substr(colon + 1);
  }
  // An empty port, as in "host:", also becomes "80".
  a.port = port.empty() ? "80" : std::string(port);
  return a;
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Only digits and dots are required, so "1..2" passes as well; no octet range is checked.
bool IsIpv4Literal(std::string_view host) {
  return !host.empty() && host.find_first_not_of("0123456789.") == std::string_view::npos;
}

// An IPv4 or IPv6 address (the latter without its brackets), as a URL writes one.
bool IsIpAddress(std::string_view host) {
  // AuthorityOf has already taken the port off the host, so any colon left means IPv6.
  return IsIpv4Literal(host) || host.find(':') != std::string_view::npos;
}

bool IsLoopback(std::string_view host) {
  return host == "localhost" || host == "::1" ||
         (IsIpv4Literal(host) && host.rfind("127.", 0) == 0);
}

}  // namespace

// Only the scheme before the first "://" is removed. Everything from the first "/" after it is cut
// off. A bare "proxy:3128" is kept as it stands.
std::string ProxyAddress(std::string_view value) {
  value = TrimBlanks(value);
  const size_t scheme = value.find("://");
  if (scheme != std::string_view::npos) value.remove_prefix(scheme + 3);
  return std::string(value.substr(0, value.find('/')));
}

bool NoProxyExcludes(std::string_view noProxy, std::string_view url) {
  const Authority target = AuthorityOf(url);
  const bool isAddress = IsIpAddress(target.host);
  // Entries never yields an empty piece, so entry.front() below is always valid.
  for (std::string_view entry : Entries(noProxy, ",", false)) {
    if (entry == "*") return true;
    if (entry.front() == '[') {
      // For "[::1]:80", find(']') is 4, which gives "::1". Without "]", npos - 1 takes the rest of
      // the entry.
      entry = entry.substr(1, entry.find(']') - 1);  // an IPv6 address, its port after it
    } else if (std::count(entry.begin(), entry.end(), ':') == 1) {
      entry = entry.substr(0, entry.find(':'));  // a name or IPv4 address and its port
    }
    // ".example.com" then matches the same hosts as "example.com": the domain itself and its
    // subdomains.
    if (!entry.empty() && entry.front() == '.') entry.remove_prefix(1);
    if (entry.empty()) continue;
    const std::string name = LowerCase(entry);
    if (target.host == name) return true;
    if (!isAddress && target.host.size() > name.size() && EndsWith(target.host, name) &&
        target.host[target.host.size() - name.size() - 1] == '.')
      return true;
  }
  return false;
}

bool BypassListExcludes(std::string_view bypass, std::string_view url) {
  const Authority target = AuthorityOf(url);
  const bool isAddress = IsIpAddress(target.host);
  // The host with its port, for entries that name one; for example "[::1]:80" or "proxy:8080".
  const std::string withPort = target.written + ":" + target.port;
  // "<-loopback>" counts wherever it appears in the list, because the loopback check runs only
  // after every entry has been tried.
  bool loopbackBypassed = true;
  for (std::string_view raw : Entries(bypass, ";", true)) {
    std::string entry = LowerCase(raw);
    if (entry == "<-loopback>") {
      loopbackBypassed = false;
      continue;
    }
    if (entry == "<local>") {
      // Matches a plain name such as "intranet", but not "intranet.corp" or an address.
      if (!target.host.empty() && !isAddress && target.host.find('.') == std::string::npos)
        return true;
      continue;
    }
    const size_t scheme = entry.find("://");
    if (scheme != std::string::npos) {
      if (entry.compare(0, scheme, "http") != 0) continue;  // another scheme's exception
      entry.erase(0, scheme + 3);
    }
    // "*" stands for any run of characters, "?" for itself; both sides are
    // lower case already.
    const TWildcard pattern(entry, TWildcard::Case::Exact, TWildcard::QuestionMark::Literal);
    // Trying all three forms lets "*.corp", "[::1]" and "proxy:8080" each match their own way of
    // writing the host.
    if (pattern.Matches(target.host) || pattern.Matches(target.written) ||
        pattern.Matches(withPort))
      return true;
  }
  return loopbackBypassed && IsLoopback(target.host);
}

// Only the first entry without "=" is kept. An "http=" entry whose address comes out empty is
// passed over, and the search goes on. Example: "ftp=f:21;p:8080;http=h:3128" gives "h:3128";
// without the http entry it gives "p:8080".
std::string HttpProxyFromList(std::string_view list) {
  std::string_view forEveryScheme;
  for (std::string_view entry : Entries(list, ";", true)) {
    const size_t equals = entry.find('=');
    if (equals == std::string_view::npos) {
      if (forEveryScheme.empty()) forEveryScheme = entry;
      continue;
    }
    if (LowerCase(TrimBlanks(entry.substr(0, equals))) != "http") continue;
    const std::string address = ProxyAddress(entry.substr(equals + 1));
    if (!address.empty()) return address;
  }
  // Empty when the list has no scheme-free entry, which means a direct connection.
  return ProxyAddress(forEveryScheme);
}

std::string ManualProxyFor(std::string_view list, std::string_view bypass, std::string_view url) {
  // An excluded URL goes direct, whatever the list holds.
  if (BypassListExcludes(bypass, url)) return std::string();
  return HttpProxyFromList(list);
}

}  // namespace korvane::platform
