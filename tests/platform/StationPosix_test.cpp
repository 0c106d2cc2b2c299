#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/Station.h"

namespace korvane::platform {
namespace {

// Sets (or, with nullptr, removes) an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    if (old) old_ = old, had_ = true;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~ScopedEnv() { had_ ? ::setenv(name_, old_.c_str(), 1) : ::unsetenv(name_); }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

TEST(StationPosixTest, ComputerNameIsTheHostNameWithoutDomain) {
  char buf[256] = {};
  ASSERT_EQ(::gethostname(buf, sizeof buf - 1), 0);
  std::string host(buf);
  EXPECT_EQ(SystemStation().ComputerName(), host.substr(0, host.find('.')));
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
