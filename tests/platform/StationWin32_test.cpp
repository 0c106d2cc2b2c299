// The station as Windows tells it: computer name, remote desktop session and
// the items of the current session.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "base/Convert.h"
#include "base/Win1252.h"
#include "platform/Station.h"

namespace korvane::platform {
namespace {

std::string Environment(const char* name) {
  char buf[512] = {};
  const DWORD n = ::GetEnvironmentVariableA(name, buf, sizeof buf);
  return n > 0 && n < sizeof buf ? std::string(buf, n) : std::string();
}

// The NetBIOS name, upper case as Windows gives it, the one a session sees in
// COMPUTERNAME.
TEST(StationWin32, ComputerNameIsTheUpperCaseNetBiosName) {
  const std::string name = SystemStation().ComputerName();
  ASSERT_FALSE(name.empty());
  EXPECT_EQ(name, UpperCase(name));
  EXPECT_EQ(name.find('.'), std::string::npos);
  const std::string env = Environment("COMPUTERNAME");
  if (!env.empty()) {
    EXPECT_EQ(name, env);
  }
}

// A remote desktop session names itself "RDP-Tcp#n" in SESSIONNAME, the console
// session "Console".
TEST(StationWin32, RemoteSessionFollowsTheSessionKind) {
  const std::string session = Environment("SESSIONNAME");
  if (session.empty()) GTEST_SKIP() << "the session does not say its kind";
  EXPECT_EQ(SystemStation().IsRemoteSession(), session.rfind("RDP-", 0) == 0) << session;
}

// The user name item is known in every session: the text as the terminal
// services give it, with its terminating NUL, which the helpers trim.
TEST(StationWin32, SessionUserNameIsTheLoggedOnUser) {
  char user[256] = {};
  DWORD size = sizeof user;
  ASSERT_TRUE(::GetUserNameA(user, &size));
  std::string text = "before";
  ASSERT_TRUE(SystemStation().QuerySessionInformation(kSessionUserName, text));
  EXPECT_EQ(text, std::string(user) + std::string(1, '\0'));
  EXPECT_EQ(Trim(text), user);
}

}  // namespace
}  // namespace korvane::platform
