// Events go to syslog as datagrams on its socket, written here rather than
// through syslog(3) so that the socket can be chosen (tests bind their own) and
// a stalled log daemon never blocks the agent's one thread.
#include "platform/posix/EventLogPosix.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/Win1252.h"
#include "platform/Clock.h"
#include "platform/EventLog.h"
#include "platform/posix/ErrnoText.h"

namespace korvane::platform {
namespace {

constexpr int kFacilityUser = 1 << 3;

std::string& Target() {
  static auto* target = new std::string("/dev/log");  // outlives every logger at exit
  return *target;
}

int Severity(EventType type) {
  switch (type) {
    case EventType::Error:
      return 3;
    case EventType::Warning:
      return 4;
    case EventType::Information:
      break;
  }
  return 6;
}

// "Mmm dd hh:mm:ss", the stamp syslog daemons expect in front of the tag.
std::string Stamp() {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const DateParts p = DecodeDateTime(Now());
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s %2d %02d:%02d:%02d", kMonths[(p.Month + 11) % 12], p.Day,
                p.Hour, p.Minute, p.Second);
  return buf;
}

class SyslogSource : public IEventSource {
 public:
  SyslogSource(int fd, std::string ident) : fd_(fd), ident_(std::move(ident)) {}
  ~SyslogSource() override { ::close(fd_); }

  Outcome Report(EventType type, const std::string& text) override {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string& path = Target();
    if (path.size() >= sizeof addr.sun_path)
      return Outcome::Failure(Utf8ToWin1252(path) + ": chemin de socket trop long");
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const std::string packet = "<" + std::to_string(kFacilityUser | Severity(type)) + ">" +
                               Stamp() + " " + ident_ + "[" + std::to_string(::getpid()) +
                               "]: " + Win1252ToUtf8(text);
    // Dropped rather than waited for when the daemon's queue is full (a
    // failure then, like a socket nobody listens on).
    if (::sendto(fd_, packet.data(), packet.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                 reinterpret_cast<const sockaddr*>(&addr), sizeof addr) < 0) {
      const int err = errno;
      return Outcome::Failure(ErrnoText(err), err);
    }
    return Outcome();
  }

 private:
  int fd_;
  std::string ident_;
};

}  // namespace

Outcome RegisterEventSource(const std::string& sourceName, std::unique_ptr<IEventSource>& source) {
  source.reset();
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    const int err = errno;
    return Outcome::Failure(ErrnoText(err), err);
  }
  source = std::make_unique<SyslogSource>(fd, Win1252ToUtf8(sourceName));
  return Outcome();
}

void SetEventLogTarget(const std::string& socketPath) {
  Target() = socketPath.empty() ? std::string("/dev/log") : socketPath;
}

}  // namespace korvane::platform
