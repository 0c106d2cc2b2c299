// A unix datagram socket standing in for the system's syslog socket: the event
// log of the platform is pointed at it for the life of the object, and the
// datagrams it received can be read back.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/EventLog.h"
#include "platform/posix/EventLogPosix.h"

namespace korvane::testkit {

class SyslogSink {
 public:
  explicit SyslogSink(const std::string& path) : path_(path) {
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    bound_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    platform::SetEventLogTarget(path);
  }
  ~SyslogSink() {
    platform::SetEventLogTarget("");
    if (fd_ >= 0) ::close(fd_);
    ::unlink(path_.c_str());
  }
  SyslogSink(const SyslogSink&) = delete;
  SyslogSink& operator=(const SyslogSink&) = delete;

  bool Bound() const { return bound_; }

  // Every datagram waiting now (datagrams to a local socket arrive at once).
  std::vector<std::string> Received() {
    std::vector<std::string> out;
    char buf[8192];
    for (;;) {
      const ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
      if (n < 0) break;
      out.emplace_back(buf, static_cast<size_t>(n));
    }
    return out;
  }

 private:
  std::string path_;
  int fd_ = -1;
  bool bound_ = false;
};

}  // namespace korvane::testkit
