// An SMTP server given by an IPv6 address, against a small scripted server on
// the IPv6 loopback (::1). The scripted servers of the test kit listen on
// 127.0.0.1 only, hence a POSIX test with a socket of its own.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "delivery/SmtpMail.h"

namespace korvane {
namespace {

// Listens on [::1] at a free port and plays one plain SMTP exchange with the
// first client, keeping the commands it received.
class Ipv6SmtpServer {
 public:
  Ipv6SmtpServer() {
    fd_ = ::socket(AF_INET6, SOCK_STREAM, 0);
    sockaddr_in6 addr{};
    addr.sin6_family = AF_INET6;
    addr.sin6_addr = in6addr_loopback;
    socklen_t size = sizeof addr;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), size) != 0 ||
        ::listen(fd_, 1) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &size) != 0)
      return;
    port_ = ntohs(addr.sin6_port);
    thread_ = std::thread([this] { Play(); });
  }
  ~Ipv6SmtpServer() {
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  int Port() const { return port_; }  // 0: no IPv6 loopback here
  // The commands received; call once the client is done.
  const std::vector<std::string>& Commands() {
    if (thread_.joinable()) thread_.join();
    return commands_;
  }

 private:
  void Play() {
    pollfd wait{fd_, POLLIN, 0};
    if (::poll(&wait, 1, 5000) != 1) return;
    const int peer = ::accept(fd_, nullptr, nullptr);
    if (peer < 0) return;
    const auto send = [peer](const std::string& text) {
      (void)!::write(peer, text.data(), text.size());
    };
    std::string pending;
    const auto readLine = [&](std::string& line) {
      for (;;) {
        const size_t end = pending.find("\r\n");
        if (end != std::string::npos) {
          line = pending.substr(0, end);
          pending.erase(0, end + 2);
          return true;
        }
        pollfd in{peer, POLLIN, 0};
        char buffer[4096];
        if (::poll(&in, 1, 5000) != 1) return false;
        const ssize_t n = ::read(peer, buffer, sizeof buffer);
        if (n <= 0) return false;
        pending.append(buffer, static_cast<size_t>(n));
      }
    };
    send("220 test ESMTP\r\n");
    for (std::string line; readLine(line);) {
      commands_.push_back(line);
      const std::string command = line.substr(0, 4);
      if (command == "DATA") {
        send("354 go on\r\n");
        while (readLine(line) && line != ".") {
        }
        send("250 queued\r\n");
      } else if (command == "QUIT") {
        send("221 bye\r\n");
        break;
      } else {
        send("250 ok\r\n");
      }
    }
    ::close(peer);
  }

  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::vector<std::string> commands_;
};

TEST(SmtpMailPosixTest, AnIpv6ServerAddressIsReachedThroughItsBracketedForm) {
  Ipv6SmtpServer server;
  if (server.Port() == 0) GTEST_SKIP() << "no IPv6 loopback (::1) on this machine";
  TMailMessage message;
  message.From = "agent@example.test";
  message.To = {"ops@example.test"};
  message.Subject = "Korvane: SRV01";
  message.Body = "Result file";
  SendMailSmtp(TSmtpServer{"::1", server.Port()}, message);
  const std::vector<std::string>& got = server.Commands();
  ASSERT_GE(got.size(), 5u) << ::testing::PrintToString(got);
  EXPECT_EQ(got[1], "MAIL FROM:<agent@example.test>");
  EXPECT_EQ(got[2], "RCPT TO:<ops@example.test>");
  EXPECT_EQ(got[3], "DATA");
  EXPECT_EQ(got.back(), "QUIT");
}

}  // namespace
}  // namespace korvane
