#include <fcntl.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "fakes/TestKit.h"
#include "platform/Socket.h"

namespace korvane::platform {
namespace {

// Ends the child with a message on standard error when a step fails.
void Require(bool ok, const char* step) {
  if (ok) return;
  std::fprintf(stderr, "%s: %s\n", step, std::strerror(errno));
  std::_Exit(2);
}

// A private view of the system in which the only name server is a socket that
// never answers: the station's resolver configuration is replaced for this
// process alone, and the loopback of a network of its own carries the queries.
void UseSilentNameServer(const std::string& scratch) {
  Require(::unshare(CLONE_NEWNS | CLONE_NEWNET) == 0, "unshare");
  Require(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0, "mount private");
  const std::string conf = scratch + "/resolv.conf";
  testkit::WriteText(conf, "nameserver 127.0.0.1\noptions timeout:30 attempts:5\n");
  Require(::mount(conf.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) == 0,
          "bind resolv.conf");

  const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
  Require(s >= 0, "socket");
  ifreq ifr{};
  std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
  Require(::ioctl(s, SIOCGIFFLAGS, &ifr) == 0, "lo flags");
  ifr.ifr_flags |= IFF_UP;
  Require(::ioctl(s, SIOCSIFFLAGS, &ifr) == 0, "lo up");

  // Bound and never read: queries arrive and no answer ever leaves.
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(53);
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  Require(::bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0, "bind port 53");
}

// A name server that takes the query and never answers would hold the
// system's look-up for minutes (here 5 attempts of 30 s); the caller is back
// at the bound with the error.
TEST(ResolveHostDeathTest, SilentNameServerCostsTheBoundOnly) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root for a private network and resolver";
  testkit::TempDir tmp;
  EXPECT_EXIT(
      {
        UseSilentNameServer(tmp.path());
        const auto start = std::chrono::steady_clock::now();
        std::string message;
        try {
          ResolveHost("stalled.example", 500);
        } catch (const EHostNotFound& e) {
          message = e.what();
        }
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();
        std::fprintf(stderr, "[%s] after %s\n", message.c_str(),
                     ms >= 450 && ms < 1500 ? "the bound" : std::to_string(ms).c_str());
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0),
      "\\[Pas de réponse à la résolution du nom stalled.example en 500 ms\\] after the bound");
}

}  // namespace
}  // namespace korvane::platform
