// The forms of the proxy settings, read the same on every system: the address
// of a proxy, the no_proxy list of POSIX, the Windows list of exceptions and
// the Windows proxy list per scheme. What each system reads them from:
// SystemProxyPosix_test.cpp, SystemProxyWin32_test.cpp.
#include "platform/SystemProxy.h"

#include <gtest/gtest.h>

#include <string>

namespace korvane::platform {
namespace {

TEST(SystemProxy, ProxyAddressTakesTheSchemeAndPathAway) {
  const struct {
    const char* value;
    const char* expected;
  } cases[] = {
      {"proxy:3128", "proxy:3128"},
      {"http://proxy:3128", "proxy:3128"},
      {"http://proxy:3128/", "proxy:3128"},
      {"HTTP://Proxy.Example:8080/path/x", "Proxy.Example:8080"},
      {"https://proxy:443", "proxy:443"},
      {"socks5://10.0.0.1:1080", "10.0.0.1:1080"},
      {"  http://proxy:3128/ \t", "proxy:3128"},
      {"proxy", "proxy"},
      {"[::1]:3128", "[::1]:3128"},
      {"http://[fe80::1]:3128/", "[fe80::1]:3128"},
      {"", ""},
      {"   ", ""},
      {"http://", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ProxyAddress(c.value), c.expected) << c.value;
}

TEST(SystemProxy, NoProxyListExcludesTheHostsItNames) {
  const struct {
    const char* noProxy;
    const char* url;
    bool excluded;
  } cases[] = {
      {"", "http://config.example/x", false},
      {"*", "http://config.example/x", true},
      {" * ", "http://10.1.2.3/x", true},
      {"other.example, *", "http://config.example/x", true},
      {"*.example", "http://config.example/x", false},  // no wildcards but "*" alone
      // The host itself, and the names below it.
      {"config.example", "http://config.example/x", true},
      {"config.example", "http://config.example:8080/x", true},
      {"example", "http://config.example/x", true},
      {"example", "http://example/x", true},
      {"example", "http://badexample/x", false},
      {"ample", "http://config.example/x", false},
      {"config.example", "http://example/x", false},
      {"config.example", "http://config.example.org/x", false},
      // A leading "." is the same entry.
      {".example", "http://config.example/x", true},
      {".example", "http://example/x", true},
      {".", "http://config.example/x", false},
      // Letter case aside; blanks around entries; empty entries.
      {"CONFIG.Example", "http://Config.EXAMPLE/x", true},
      {"a.test ,  config.example  ,b.test", "http://config.example/x", true},
      {",, ,", "http://config.example/x", false},
      {"a.test,b.test", "http://config.example/x", false},
      // An entry's port plays no part.
      {"config.example:9999", "http://config.example:8080/x", true},
      {"config.example:9999", "http://config.example/x", true},
      // Addresses compare as text; IPv6 in brackets or not, with a port or not.
      {"10.1.2.3", "http://10.1.2.3:8080/x", true},
      {"10.1.2.3:80", "http://10.1.2.3/x", true},
      {"10.1.2.3", "http://10.1.2.4/x", false},
      {"1.2.3", "http://10.1.2.3/x", false},
      {"2.3", "http://10.1.2.3/x", false},  // an address has no names below it
      {"10.1.2.0", "http://10.1.2.3/x", false},
      {"::1", "http://[::1]:8080/x", true},
      {"[::1]", "http://[::1]/x", true},
      {"[::1]:8080", "http://[::1]/x", true},
      {"fe80::1", "http://[FE80::1]/x", true},
      {"::2", "http://[::1]/x", false},
      // What comes before the host in the URL is not the host.
      {"user", "http://user@config.example/x", false},
      {"config.example", "http://user:pw@config.example/x", true},
      {"config.example", "http://config.example?q=1", true},
      {"config.example", "http://config.example", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NoProxyExcludes(c.noProxy, c.url), c.excluded)
        << "no_proxy=\"" << c.noProxy << "\" url=" << c.url;
}

TEST(SystemProxy, BypassListExcludesTheHostsItMatches) {
  const struct {
    const char* bypass;
    const char* url;
    bool excluded;
  } cases[] = {
      {"", "http://config.example/x", false},
      // Whole names, letter case aside; no suffix matching without "*".
      {"config.example", "http://config.example/x", true},
      {"CONFIG.EXAMPLE", "http://Config.Example/x", true},
      {"example", "http://config.example/x", false},
      // Wildcards anywhere, standing for any run of characters (none too).
      {"*.example", "http://config.example/x", true},
      {"*.example", "http://a.b.example/x", true},
      {"*.example", "http://example/x", false},
      {"*example", "http://example/x", true},
      {"config.*", "http://config.example/x", true},
      {"10.*", "http://10.1.2.3/x", true},
      {"10.*", "http://110.1.2.3/x", false},
      {"*.1.*.3", "http://10.1.2.3/x", true},
      {"c*g.ex*e", "http://config.example/x", true},
      {"c*g.ex*e", "http://config.examples/x", false},
      {"*", "http://config.example/x", true},
      {"**", "http://config.example/x", true},
      // Entries separated by ";" or blanks.
      {"a.test;config.example", "http://config.example/x", true},
      {"a.test config.example", "http://config.example/x", true},
      {" a.test ; ;\tb.test ", "http://config.example/x", false},
      {"a.test;;*.example;", "http://config.example/x", true},
      // A port in an entry is the URL's port (80 when it writes none).
      {"config.example:8080", "http://config.example:8080/x", true},
      {"config.example:8080", "http://config.example/x", false},
      {"config.example:80", "http://config.example/x", true},
      {"config.example:*", "http://config.example:8080/x", true},
      // An entry with a scheme applies to that scheme only.
      {"http://config.example", "http://config.example/x", true},
      {"https://config.example", "http://config.example/x", false},
      // <local>: a name without a dot, not an address.
      {"<local>", "http://intranet/x", true},
      {"<LOCAL>", "http://intranet:8080/x", true},
      {"<local>", "http://config.example/x", false},
      {"<local>", "http://[fe80::1]/x", false},
      {"a.test;<local>", "http://intranet/x", true},
      // The loopback host goes direct, unless the list says <-loopback>.
      {"", "http://localhost/x", true},
      {"", "http://LOCALHOST:8080/x", true},
      {"", "http://127.0.0.1:8080/x", true},
      {"", "http://127.1.2.3/x", true},
      {"", "http://[::1]:8080/x", true},
      {"", "http://127.example/x", false},
      {"", "http://128.0.0.1/x", false},
      {"<-loopback>", "http://127.0.0.1:8080/x", false},
      {"<-loopback>", "http://localhost/x", false},
      {"<-loopback>;127.0.0.1", "http://127.0.0.1/x", true},
      // IPv6 addresses with or without their brackets.
      {"fe80::1", "http://[fe80::1]/x", true},
      {"[fe80::1]", "http://[fe80::1]/x", true},
      {"[fe80::1]:8080", "http://[fe80::1]:8080/x", true},
      {"fe80::*", "http://[fe80::1]/x", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(BypassListExcludes(c.bypass, c.url), c.excluded)
        << "bypass=\"" << c.bypass << "\" url=" << c.url;
}

TEST(SystemProxy, HttpProxyFromListTakesTheHttpEntryOrTheOneForEveryScheme) {
  const struct {
    const char* list;
    const char* expected;
  } cases[] = {
      {"", ""},
      {" ; ", ""},
      {"proxy:3128", "proxy:3128"},
      {"http://proxy:3128/", "proxy:3128"},
      {"proxy:3128;other:8080", "proxy:3128"},
      {"proxy:3128 other:8080", "proxy:3128"},
      {"  proxy:3128  ", "proxy:3128"},
      {"http=web:80;https=tls:443", "web:80"},
      {"https=tls:443;http=web:80", "web:80"},
      {"HTTP=web:80", "web:80"},
      {"http=http://web:80/", "web:80"},
      {"https=tls:443;ftp=files:21", ""},
      {"socks=socks:1080", ""},
      {"https=tls:443 http=web:80", "web:80"},
      // An http= entry is for plain HTTP before one for every scheme.
      {"every:3128;http=web:80", "web:80"},
      {"https=tls:443;every:3128", "every:3128"},
      // An empty http= entry gives no proxy of its own.
      {"http=;every:3128", "every:3128"},
      {"http=", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(HttpProxyFromList(c.list), c.expected) << c.list;
}

TEST(SystemProxy, ManualProxyIsTheListsUnlessTheBypassExcludesTheHost) {
  const struct {
    const char* list;
    const char* bypass;
    const char* url;
    const char* expected;
  } cases[] = {
      {"proxy:3128", "", "http://config.example/x", "proxy:3128"},
      {"proxy:3128", "*.example", "http://config.example/x", ""},
      {"proxy:3128", "*.test", "http://config.example/x", "proxy:3128"},
      {"proxy:3128", "<local>", "http://intranet/x", ""},
      {"https=tls:443", "", "http://config.example/x", ""},
      {"http=web:80;https=tls:443", "a.test", "http://config.example/x", "web:80"},
      {"proxy:3128", "", "http://127.0.0.1:8080/x", ""},
      {"proxy:3128", "<-loopback>", "http://127.0.0.1:8080/x", "proxy:3128"},
      {"", "", "http://config.example/x", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ManualProxyFor(c.list, c.bypass, c.url), c.expected)
        << "list=\"" << c.list << "\" bypass=\"" << c.bypass << "\" url=" << c.url;
}

}  // namespace
}  // namespace korvane::platform
