// Without a proxy setting, a Windows station's calls follow the current
// user's Internet settings, written here where the system keeps them: the
// proxy set by hand, its exceptions, and an automatic configuration script.
// A scripted server on loopback stands for the proxy and records the request.
#include <gtest/gtest.h>

#include <string>

#include "delivery/ConfigService.h"
#include "delivery/ScriptedService.h"
#include "fakes/win32/InternetSettings.h"

namespace korvane {
namespace {

using namespace testkit;

const std::string kService = "service.invalid:8080";  // reachable through a proxy only

std::string Reply() {
  return Answer("200 OK", "text/xml", BooleanAnswer("isConfigFileAvailable", "false"));
}

TEST(ConfigServiceWin32Test, TheProxySetByHandTakesTheCall) {
  ScopedInternetSettings settings;
  Lines header;
  ScriptedServer proxy(testkit::Reply(header, Reply()));
  ASSERT_TRUE(settings.Write(ScopedInternetSettings::kDirect | ScopedInternetSettings::kManualProxy,
                             Host(proxy), "<local>", ""));
  TKorvaneConfigService client({kService, "k/1", ""});
  EXPECT_FALSE(client.isConfigFileAvailable("a.xml"));
  ASSERT_TRUE(proxy.Finished());
  ASSERT_FALSE(header.empty());
  EXPECT_EQ(header[0], "POST http://" + kService + kPath + " HTTP/1.1");
}

TEST(ConfigServiceWin32Test, AHostOfTheExceptionsIsReachedDirectly) {
  ScopedInternetSettings settings;
  Lines proxyHeader, serviceHeader;
  ScriptedServer proxy(testkit::Reply(proxyHeader, Reply()));
  ScriptedServer service(testkit::Reply(serviceHeader, Reply()));
  // The loopback service would be reached directly anyway unless listed so.
  ASSERT_TRUE(settings.Write(ScopedInternetSettings::kDirect | ScopedInternetSettings::kManualProxy,
                             Host(proxy), "<-loopback>;127.0.0.*", ""));
  TKorvaneConfigService client({Host(service), "k/1", ""});
  EXPECT_FALSE(client.isConfigFileAvailable("a.xml"));
  ASSERT_TRUE(service.Finished());
  ASSERT_FALSE(serviceHeader.empty());
  EXPECT_EQ(serviceHeader[0], "POST " + kPath + " HTTP/1.1");
  EXPECT_TRUE(proxyHeader.empty());
}

TEST(ConfigServiceWin32Test, TheAutomaticConfigurationScriptNamesTheProxy) {
  ScopedInternetSettings settings;
  Lines header;
  ScriptedServer proxy(testkit::Reply(header, Reply()));
  const std::string script =
      "function FindProxyForURL(url, host) { return \"PROXY " + Host(proxy) + "\"; }";
  ScriptedServer scriptServer([script](ScriptedServer::Peer& peer) {
    while (std::optional<std::string> line = peer.ReadLine())
      if (line->empty()) break;
    peer.Send(
        "HTTP/1.1 200 OK\r\nContent-Type: application/x-ns-proxy-autoconfig\r\n"
        "Content-Length: " +
        std::to_string(script.size()) + "\r\nConnection: close\r\n\r\n" + script);
    peer.Close();
  });
  ASSERT_TRUE(settings.Write(ScopedInternetSettings::kDirect | ScopedInternetSettings::kScript, "",
                             "", "http://" + Host(scriptServer) + "/proxy.pac"));
  TKorvaneConfigService client({kService, "k/1", ""});
  EXPECT_FALSE(client.isConfigFileAvailable("a.xml"));
  ASSERT_TRUE(proxy.Finished());
  ASSERT_FALSE(header.empty());
  EXPECT_EQ(header[0], "POST http://" + kService + kPath + " HTTP/1.1");
}

}  // namespace
}  // namespace korvane
