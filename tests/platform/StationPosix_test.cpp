#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "base/Win1252.h"
#include "fakes/SystemKit.h"
#include "platform/Station.h"

namespace korvane::platform {
namespace {

using testkit::ScopedEnv;

// The computer's name as Windows gives it: upper case, without the domain, so
// that a logger configuration written for a station selects the same loggers.
TEST(StationPosixTest, ComputerNameIsTheHostNameUpperCasedWithoutDomain) {
  char buf[256] = {};
  ASSERT_EQ(::gethostname(buf, sizeof buf - 1), 0);
  std::string host(buf);
  host = host.substr(0, host.find('.'));
  EXPECT_EQ(SystemStation().ComputerName(), UpperCase(host));
}

// Host names of several forms, set in a namespace of their own by a child
// process so the machine's name is never touched.
TEST(StationPosixTest, ComputerNameOfSeveralHostNames) {
  const struct {
    const char* host;
    const char* name;
  } cases[] = {{"pc042", "PC042"},
               {"Poste-Lyon.example.org", "POSTE-LYON"},
               {"SRV1.lan", "SRV1"},
               {"x", "X"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(pipeFds[0]);
      int code = 2;  // no namespace of its own for the host name here
      if (::unshare(CLONE_NEWUTS) == 0 && ::sethostname(c.host, std::strlen(c.host)) == 0) {
        const std::string name = SystemStation().ComputerName();
        code = ::write(pipeFds[1], name.data(), name.size()) == ssize_t(name.size()) ? 0 : 1;
      }
      ::_exit(code);
    }
    ::close(pipeFds[1]);
    std::string got;
    char chunk[64];
    for (ssize_t n; (n = ::read(pipeFds[0], chunk, sizeof chunk)) > 0;) got.append(chunk, n);
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "no UTS namespace for this process";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(got, c.name);
  }
}

TEST(StationPosixTest, SshSessionIsRemoteAndItsClientIsTheAddress) {
  ScopedEnv client("SSH_CLIENT", nullptr);
  ScopedEnv connection("SSH_CONNECTION", nullptr);
  std::string text;
  EXPECT_FALSE(SystemStation().IsRemoteSession());
  EXPECT_FALSE(SystemStation().QuerySessionInformation(kSessionClientName, text));
  {
    ScopedEnv c("SSH_CONNECTION", "192.168.1.20 50122 10.0.0.5 22");
    EXPECT_TRUE(SystemStation().IsRemoteSession());
    ASSERT_TRUE(SystemStation().QuerySessionInformation(kSessionClientName, text));
    EXPECT_EQ(text, "192.168.1.20");
  }
  ScopedEnv c("SSH_CLIENT", "fe80::1 50122 22");
  EXPECT_TRUE(SystemStation().IsRemoteSession());
  ASSERT_TRUE(SystemStation().QuerySessionInformation(kSessionClientName, text));
  EXPECT_EQ(text, "fe80::1");
  EXPECT_FALSE(SystemStation().QuerySessionInformation(3, text));
}

}  // namespace
}  // namespace korvane::platform
