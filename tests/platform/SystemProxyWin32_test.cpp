// The proxy of a Windows station: the current user's Internet settings, read
// through WinHTTP (the forms of the lists: SystemProxy_test.cpp). The tests
// write the settings where the system keeps them (fakes/win32/
// InternetSettings.h) and put the previous ones back at the end. An automatic
// configuration script is served by a scripted server on 127.0.0.1.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Win1252.h"
#include "fakes/ScriptedServer.h"
#include "fakes/SystemKit.h"
#include "fakes/win32/InternetSettings.h"
#include "platform/SystemProxy.h"
#include "platform/win32/Win32Common.h"

namespace korvane::platform {
namespace {

using testkit::ScriptedServer;

using Settings = testkit::ScopedInternetSettings;
constexpr uint32_t kDirect = Settings::kDirect, kManualProxy = Settings::kManualProxy,
                   kScript = Settings::kScript, kAutoDetect = Settings::kAutoDetect;

// The Internet settings of the current user, replaced for one test.
class SystemProxyWin32 : public ::testing::Test {
 protected:
  void Write(uint32_t flags, const std::string& proxy, const std::string& bypass,
             const std::string& scriptUrl) {
    ASSERT_TRUE(settings_.Write(flags, proxy, bypass, scriptUrl));
  }

 private:
  Settings settings_;
};

// A server of one automatic configuration script, to one client. `release`,
// when given, holds the answer back until it is set.
ScriptedServer::Script ServeScript(const std::string& script,
                                   std::shared_future<void> release = {}) {
  return [script, release](ScriptedServer::Peer& peer) {
    while (std::optional<std::string> line = peer.ReadLine())
      if (line->empty()) break;
    if (release.valid()) {
      release.wait();
      peer.Close();
      return;
    }
    peer.Send(
        "HTTP/1.1 200 OK\r\nContent-Type: application/x-ns-proxy-autoconfig\r\n"
        "Content-Length: " +
        std::to_string(script.size()) + "\r\nConnection: close\r\n\r\n" + script);
    peer.Close();
  };
}

// Proxies for plain HTTP but for the hosts under direct.example.
const std::string kPac =
    "function FindProxyForURL(url, host) {\n"
    "  if (shExpMatch(url, \"https:*\")) return \"PROXY 127.0.0.1:9443\";\n"
    "  if (dnsDomainIs(host, \".direct.example\")) return \"DIRECT\";\n"
    "  return \"PROXY 127.0.0.1:3128; PROXY 127.0.0.1:3129; DIRECT\";\n"
    "}\n";

std::string ScriptUrl(const ScriptedServer& server) {
  return "http://127.0.0.1:" + std::to_string(server.Port()) + "/proxy.pac";
}

TEST_F(SystemProxyWin32, ManualProxyIsTakenWhenEnabled) {
  Write(kDirect | kManualProxy, "127.0.0.1:3128", "", "");
  EXPECT_EQ(SystemProxyFor("http://config.example/soap", 2000), "127.0.0.1:3128");
  // The same list, not in use: a direct connection.
  Write(kDirect, "127.0.0.1:3128", "", "");
  EXPECT_EQ(SystemProxyFor("http://config.example/soap", 2000), "");
  // Per scheme: the plain-HTTP entry; none of it, a direct connection.
  Write(kDirect | kManualProxy, "https=127.0.0.1:9443;http=127.0.0.1:3129", "", "");
  EXPECT_EQ(SystemProxyFor("http://config.example/soap", 2000), "127.0.0.1:3129");
  Write(kDirect | kManualProxy, "https=127.0.0.1:9443", "", "");
  EXPECT_EQ(SystemProxyFor("http://config.example/soap", 2000), "");
}

TEST_F(SystemProxyWin32, ManualProxyExceptionsAreDirect) {
  Write(kDirect | kManualProxy, "127.0.0.1:3128", "*.direct.example;<local>", "");
  EXPECT_EQ(SystemProxyFor("http://config.direct.example/soap", 2000), "");
  EXPECT_EQ(SystemProxyFor("http://intranet:8080/soap", 2000), "");
  EXPECT_EQ(SystemProxyFor("http://127.0.0.1:8080/soap", 2000), "");
  EXPECT_EQ(SystemProxyFor("http://config.example/soap", 2000), "127.0.0.1:3128");
  Write(kDirect | kManualProxy, "127.0.0.1:3128", "<-loopback>", "");
  EXPECT_EQ(SystemProxyFor("http://127.0.0.1:8080/soap", 2000), "127.0.0.1:3128");
}

TEST_F(SystemProxyWin32, ScriptChoosesTheProxy) {
  {
    ScriptedServer server(ServeScript(kPac));
    Write(kDirect | kScript, "", "", ScriptUrl(server));
    EXPECT_EQ(SystemProxyFor("http://config.example/soap", 5000), "127.0.0.1:3128");
    ASSERT_TRUE(server.Finished());
    ASSERT_FALSE(server.Received().empty());
    EXPECT_EQ(server.Received().front(), "GET /proxy.pac HTTP/1.1");
  }
  {
    ScriptedServer server(ServeScript(kPac));
    Write(kDirect | kScript, "", "", ScriptUrl(server));
    EXPECT_EQ(SystemProxyFor("http://config.direct.example/soap", 5000), "");
  }
  // The script's answer before the proxy set by hand.
  {
    ScriptedServer server(ServeScript(kPac));
    Write(kDirect | kManualProxy | kScript, "127.0.0.1:8888", "", ScriptUrl(server));
    EXPECT_EQ(SystemProxyFor("http://config.example/soap", 5000), "127.0.0.1:3128");
  }
}

// A script that cannot be had leaves the proxy set by hand, if any.
TEST_F(SystemProxyWin32, ScriptOutOfReachLeavesTheManualProxy) {
  const std::string url =
      "http://127.0.0.1:" + std::to_string(testkit::ClosedPort()) + "/proxy.pac";
  Write(kDirect | kManualProxy | kScript, "127.0.0.1:8888", "", url);
  EXPECT_EQ(SystemProxyFor("http://config.example/soap", 5000), "127.0.0.1:8888");
  Write(kDirect | kScript, "", "", url);
  EXPECT_EQ(SystemProxyFor("http://config.example/soap", 5000), "");
  // A script that is no script.
  ScriptedServer server(ServeScript("this is not a script {"));
  Write(kDirect | kManualProxy | kScript, "127.0.0.1:8888", "", ScriptUrl(server));
  EXPECT_EQ(SystemProxyFor("http://config.example/soap", 5000), "127.0.0.1:8888");
}

// A script server that never answers keeps the caller no longer than its
// bound; the fetch left running does not stop the next call from getting a
// script once it ends.
TEST_F(SystemProxyWin32, SilentScriptServerKeepsTheCallerNoLongerThanItsBound) {
  std::promise<void> release;
  ScriptedServer silent(ServeScript(kPac, release.get_future().share()));
  Write(kDirect | kManualProxy | kScript, "127.0.0.1:8888", "", ScriptUrl(silent));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(SystemProxyFor("http://config.example/soap", 500), "127.0.0.1:8888");
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(elapsed, std::chrono::milliseconds(450));
  EXPECT_LT(elapsed, std::chrono::milliseconds(1500));
  release.set_value();
  ASSERT_TRUE(silent.Finished());

  ScriptedServer server(ServeScript(kPac));
  Write(kDirect | kManualProxy | kScript, "127.0.0.1:8888", "", ScriptUrl(server));
  EXPECT_EQ(SystemProxyFor("http://config.example/soap", 5000), "127.0.0.1:3128");
}

// The names of the libraries the running program imports at its start,
// delay-loaded ones too, in lower case.
std::vector<std::string> ImportedLibraries() {
  const auto* base = reinterpret_cast<const BYTE*>(::GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY* dirs = nt->OptionalHeader.DataDirectory;
  std::vector<std::string> names;
  if (dirs[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress != 0)
    for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(
             base + dirs[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress);
         d->Name != 0; ++d)
      names.push_back(LowerCase(reinterpret_cast<const char*>(base + d->Name)));
  if (dirs[IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT].VirtualAddress != 0)
    for (auto* d = reinterpret_cast<const IMAGE_DELAYLOAD_DESCRIPTOR*>(
             base + dirs[IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT].VirtualAddress);
         d->DllNameRVA != 0; ++d)
      names.push_back(LowerCase(reinterpret_cast<const char*>(base + d->DllNameRVA)));
  return names;
}

// The program does not import WinHTTP: it is loaded by the first call, from
// the system folder, and stays.
TEST_F(SystemProxyWin32, WinHttpIsNotImportedButLoadedFromTheSystemFolder) {
  const std::vector<std::string> imported = ImportedLibraries();
  EXPECT_NE(std::find(imported.begin(), imported.end(), "kernel32.dll"), imported.end());
  EXPECT_EQ(std::find(imported.begin(), imported.end(), "winhttp.dll"), imported.end());

  // A script keeps the library for the life of the process (a script that
  // could not be fetched too): the loading can then be seen.
  Write(kDirect | kScript, "", "",
        "http://127.0.0.1:" + std::to_string(testkit::ClosedPort()) + "/proxy.pac");
  EXPECT_EQ(SystemProxyFor("http://config.example/soap", 2000), "");
  const HMODULE winhttp = ::GetModuleHandleW(L"winhttp.dll");
  ASSERT_NE(winhttp, nullptr);
  wchar_t path[MAX_PATH] = {}, system[MAX_PATH] = {};
  ASSERT_GT(::GetModuleFileNameW(winhttp, path, MAX_PATH), 0u);
  ASSERT_GT(::GetSystemDirectoryW(system, MAX_PATH), 0u);
  EXPECT_TRUE(SameText(FromUtf16(path), FromUtf16(system) + "\\winhttp.dll"))
      << FromUtf16(path) << " / " << FromUtf16(system);
}

// The automatic detection, on by default, is not followed: the proxy set by
// hand (or none) is taken. Without a script nothing of WinHTTP stays loaded
// after the call, nor the script engine it brings (ctest runs each test in a
// process of its own).
TEST_F(SystemProxyWin32, TheAutomaticDetectionIsNotFollowed) {
  Write(kDirect | kAutoDetect | kManualProxy, "127.0.0.1:3128", "", "");
  EXPECT_EQ(SystemProxyFor("http://config.example/soap", 2000), "127.0.0.1:3128");
  Write(kDirect | kAutoDetect, "", "", "");
  EXPECT_EQ(SystemProxyFor("http://config.example/soap", 2000), "");
  EXPECT_EQ(::GetModuleHandleW(L"winhttp.dll"), nullptr);
  EXPECT_EQ(::GetModuleHandleW(L"jsproxy.dll"), nullptr);
}

}  // namespace
}  // namespace korvane::platform
