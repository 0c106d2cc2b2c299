// Without a proxy setting, a POSIX station's calls follow its environment:
// http_proxy names the proxy, no_proxy the hosts reached directly.
#include <gtest/gtest.h>

#include <string>

#include "delivery/ConfigService.h"
#include "delivery/ScriptedService.h"
#include "fakes/SystemKit.h"

namespace korvane {
namespace {

using namespace testkit;

TEST(ConfigServicePosixTest, WithoutASettingTheEnvironmentsProxyIsFollowed) {
  const std::string reply =
      Answer("200 OK", "text/xml", BooleanAnswer("isConfigFileAvailable", "false"));
  for (const bool excluded : {false, true}) {
    SCOPED_TRACE(excluded ? "host in no_proxy" : "no exception");
    Lines proxyHeader, serviceHeader;
    ScriptedServer proxy(Reply(proxyHeader, reply));
    ScriptedServer service(Reply(serviceHeader, reply));
    ScopedEnv env("http_proxy", "http://" + Host(proxy));
    ScopedEnv noProxy("no_proxy", excluded ? "localhost, 127.0.0.1" : nullptr);
    ScopedEnv upperNoProxy("NO_PROXY", nullptr);
    // A name that resolves nowhere: only the proxy can take the call.
    const std::string host = excluded ? Host(service) : "service.invalid:8080";
    TKorvaneConfigService client({host, "k/1", ""});
    EXPECT_FALSE(client.isConfigFileAvailable("a.xml"));
    const Lines& reached = excluded ? serviceHeader : proxyHeader;
    ASSERT_TRUE(excluded ? service.Finished() : proxy.Finished());
    ASSERT_FALSE(reached.empty());
    EXPECT_EQ(reached[0], excluded ? "POST " + kPath + " HTTP/1.1"
                                   : "POST http://service.invalid:8080" + kPath + " HTTP/1.1");
    EXPECT_TRUE((excluded ? proxyHeader : serviceHeader).empty());
  }
}

}  // namespace
}  // namespace korvane
