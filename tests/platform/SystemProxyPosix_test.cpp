// The proxy of a POSIX station: its environment, as the common HTTP clients
// read it (the forms of the values: SystemProxy_test.cpp).
#include <gtest/gtest.h>

#include <string>

#include "fakes/SystemKit.h"
#include "platform/SystemProxy.h"

namespace korvane::platform {
namespace {

TEST(SystemProxyPosix, EnvironmentNamesTheProxyAndItsExceptions) {
  const struct {
    const char* httpProxy;  // nullptr: not set
    const char* httpProxyUpper;
    const char* noProxy;
    const char* noProxyUpper;
    const char* url;
    const char* expected;
  } cases[] = {
      {nullptr, nullptr, nullptr, nullptr, "http://config.example/x", ""},
      {"proxy.lan:3128", nullptr, nullptr, nullptr, "http://config.example/x", "proxy.lan:3128"},
      {"http://proxy.lan:3128/", nullptr, nullptr, nullptr, "http://config.example/x",
       "proxy.lan:3128"},
      {"", nullptr, nullptr, nullptr, "http://config.example/x", ""},
      // HTTP_PROXY may come from a request's "Proxy:" header: never read.
      {nullptr, "evil.example:80", nullptr, nullptr, "http://config.example/x", ""},
      {"proxy.lan:3128", "evil.example:80", nullptr, nullptr, "http://config.example/x",
       "proxy.lan:3128"},
      // no_proxy, else NO_PROXY.
      {"proxy.lan:3128", nullptr, "example", nullptr, "http://config.example/x", ""},
      {"proxy.lan:3128", nullptr, "other.test", nullptr, "http://config.example/x",
       "proxy.lan:3128"},
      {"proxy.lan:3128", nullptr, nullptr, ".example", "http://config.example/x", ""},
      {"proxy.lan:3128", nullptr, "*", nullptr, "http://10.0.0.1:8080/x", ""},
      // A no_proxy that is set, even empty, hides NO_PROXY.
      {"proxy.lan:3128", nullptr, "other.test", "config.example", "http://config.example/x",
       "proxy.lan:3128"},
      {"proxy.lan:3128", nullptr, "", "config.example", "http://config.example/x",
       "proxy.lan:3128"},
      // The loopback host has no exception of its own here.
      {"proxy.lan:3128", nullptr, nullptr, nullptr, "http://127.0.0.1:8080/x", "proxy.lan:3128"},
  };
  for (const auto& c : cases) {
    testkit::ScopedEnv httpProxy("http_proxy", c.httpProxy);
    testkit::ScopedEnv httpProxyUpper("HTTP_PROXY", c.httpProxyUpper);
    testkit::ScopedEnv noProxy("no_proxy", c.noProxy);
    testkit::ScopedEnv noProxyUpper("NO_PROXY", c.noProxyUpper);
    EXPECT_EQ(SystemProxyFor(c.url, 1000), c.expected)
        << "http_proxy=" << (c.httpProxy ? c.httpProxy : "(unset)")
        << " HTTP_PROXY=" << (c.httpProxyUpper ? c.httpProxyUpper : "(unset)")
        << " no_proxy=" << (c.noProxy ? c.noProxy : "(unset)")
        << " NO_PROXY=" << (c.noProxyUpper ? c.noProxyUpper : "(unset)") << " url=" << c.url;
  }
}

// The environment is UTF-8; the agent's text is Windows-1252.
TEST(SystemProxyPosix, EnvironmentTextBecomesTheAgentsText) {
  testkit::ScopedEnv httpProxy("http_proxy", "http://m\xc3\xa9tro.lan:3128/");
  testkit::ScopedEnv noProxy("no_proxy", "caf\xc3\xa9.lan");
  testkit::ScopedEnv noProxyUpper("NO_PROXY", nullptr);
  EXPECT_EQ(SystemProxyFor("http://config.example/x", 1000), "m\xe9tro.lan:3128");
  EXPECT_EQ(SystemProxyFor("http://caf\xe9.lan/x", 1000), "");
}

}  // namespace
}  // namespace korvane::platform
