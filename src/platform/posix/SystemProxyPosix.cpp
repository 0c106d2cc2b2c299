#include <cstdlib>

#include "base/Win1252.h"
#include "platform/SystemProxy.h"

namespace korvane::platform {

// The variables as the common HTTP clients read them. The proxy of plain HTTP
// is taken from http_proxy in lower case only: a CGI program gets HTTP_PROXY
// from the "Proxy:" header of the request it serves. The exceptions come from
// no_proxy, or NO_PROXY when that is not set. The system's text is UTF-8.
std::string SystemProxyFor(const std::string& url, int /*timeoutMs*/) {
  try {
    const char* proxy = std::getenv("http_proxy");
    if (proxy == nullptr) return std::string();
    const char* noProxy = std::getenv("no_proxy");
    if (noProxy == nullptr) noProxy = std::getenv("NO_PROXY");
    if (noProxy != nullptr && NoProxyExcludes(Utf8ToWin1252(noProxy), url)) return std::string();
    return ProxyAddress(Utf8ToWin1252(proxy));
  } catch (...) {  // memory exhausted: a direct connection
    return std::string();
  }
}

}  // namespace korvane::platform
