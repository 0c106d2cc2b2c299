/*
 * Builds throwaway network namespaces for the ICMP tests. InPrivateNetwork forks a child that
 * unshares its network, raises loopback and writes the ICMP sysctls. The child may then fork a
 * ServeIcmpRequests responder and wait for its ready byte, and may drop CAP_NET_RAW. It then runs
 * the body and returns the body's text through a pipe. The responder reads echo requests on a raw
 * socket and answers each one as its mode asks, with Send checksumming every message.
 * NoPrivateNetworkReason checks once whether root and namespaces are available.
 */
#include "network/PrivateNetwork.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <map>
#include <vector>

#include "base/Exceptions.h"

namespace korvane::testkit {
namespace {

constexpr uint8_t kEchoReply = 0;
constexpr uint8_t kEchoRequest = 8;
constexpr size_t kMaxQuoted = 548;  // an error stays within 576 bytes, as routers keep it

// Internet checksum: adds big-endian 16-bit words, pads an odd last byte with a zero low byte,
// folds the carries back in and complements the sum; bytes 08 00 00 00 sum to 0x0800 and give
// 0xF7FF.
uint16_t Checksum(const std::vector<uint8_t>& m) {
  uint32_t sum = 0;
  for (size_t i = 0; i + 1 < m.size(); i += 2) sum += static_cast<uint32_t>((m[i] << 8) | m[i + 1]);
  if (m.size() % 2 == 1) sum += static_cast<uint32_t>(m.back()) << 8;
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint16_t>(~sum);
}

void Send(int fd, const sockaddr_in& to, std::vector<uint8_t> m) {
  // The checksum field must be zero while summing, or its old value would be folded into the new
  // one.
  m[2] = m[3] = 0;
  const uint16_t sum = Checksum(m);
  m[2] = static_cast<uint8_t>(sum >> 8);
  m[3] = static_cast<uint8_t>(sum);
  ::sendto(fd, m.data(), m.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

// The ICMP error types that quote the offending datagram: destination unreachable, source quench,
// redirect, time exceeded and parameter problem.
bool QuotesADatagram(uint8_t type) {
  return type == 3 || type == 4 || type == 5 || type == 11 || type == 12;
}

// An error of `type` quoting the request's IP datagram, or a message of that
// type carrying the request's identifier and sequence.
std::vector<uint8_t> OtherType(uint8_t type, uint8_t code, const uint8_t* packet, size_t size,
                               const uint8_t* request) {
  const bool quoting = QuotesADatagram(type);
  // After the header: the quoted datagram, or room for what a timestamp reply holds.
  std::vector<uint8_t> m(8 + (quoting ? std::min(size, kMaxQuoted) : 12), 0);
  m[0] = type;
  m[1] = code;
  // The whole received IP datagram is quoted, header included, cut to kMaxQuoted bytes; an 84-byte
  // datagram gives a 92-byte message.
  if (quoting)
    std::copy(packet, packet + (m.size() - 8), m.begin() + 8);
  else
    std::copy(request + 4, request + 8, m.begin() + 4);
  return m;
}

// Sends three near-copies of the expected reply, each differing in one field, so a client must
// match the identifier, the sequence and the payload to find its own reply.
void ForeignEchoes(int fd, const sockaddr_in& to, const std::vector<uint8_t>& reply) {
  std::vector<uint8_t> m = reply;
  m[4] ^= 0x55;  // another identifier
  Send(fd, to, m);
  m = reply;
  m[6] ^= 0x03;  // another sequence
  Send(fd, to, m);
  m = reply;
  if (m.size() > 8) m[8] ^= 0xFF;  // other data: another program using the same identifier
  Send(fd, to, m);
}

void WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    // Stops on an error or a zero-length write without retrying, so the text can end up silently
    // cut short.
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

bool WriteSysctl(const char* path, const std::string& value) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::write(fd, value.data(), value.size()) == static_cast<ssize_t>(value.size());
  ::close(fd);
  return ok;
}

bool LoopbackUp() {
  const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  ifreq ifr{};
  std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
  bool ok = ::ioctl(s, SIOCGIFFLAGS, &ifr) == 0;
  ifr.ifr_flags = static_cast<short>(ifr.ifr_flags | IFF_UP);
  ok = ok && ::ioctl(s, SIOCSIFFLAGS, &ifr) == 0;
  ::close(s);
  return ok;
}

bool DropRawSockets() {
  // Version 3 takes two data structs; CAP_NET_RAW is below 32, so only data[0] holds its bit.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  const uint32_t raw = 1u << CAP_NET_RAW;
  data[0].effective &= ~raw;
  data[0].permitted &= ~raw;
  data[0].inheritable &= ~raw;
  // Clearing the permitted set as well keeps the body from raising the capability again.
  return ::syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

void ServeIcmpRequests(const IcmpResponder& responder, int readyFd) {
  const int fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
  // Without a raw socket the ready byte is never written, so the waiting parent sees the pipe
  // close instead.
  if (fd < 0) ::_exit(90);
  const int log =
      responder.RequestLog.empty()
          ? -1
          : ::open(responder.RequestLog.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  // Readiness is signalled only once the socket exists, so requests sent after the ready byte
  // reach it.
  if (readyFd >= 0) {
    WriteAll(readyFd, "r");
    ::close(readyFd);
  }
  std::map<uint16_t, int> requestsOf;  // requests seen, by identifier
  for (;;) {
    uint8_t packet[2048];
    sockaddr_in from{};
    socklen_t fromLen = sizeof from;
    const ssize_t n =
        ::recvfrom(fd, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
    // Raw ICMP sockets deliver the IP header too; anything shorter than a minimal 20-byte header
    // is skipped.
    if (n < 20) continue;
    const size_t size = static_cast<size_t>(n);
    // IHL counts 32-bit words, so 5 gives a 20-byte header. At least 8 bytes of ICMP header must
    // follow it.
    const size_t ihl = static_cast<size_t>(packet[0] & 0x0F) * 4;
    if (size < ihl + 8 || packet[ihl] != kEchoRequest) continue;
    const uint8_t* request = packet + ihl;
    const uint16_t id = static_cast<uint16_t>((request[4] << 8) | request[5]);
    const uint16_t seq = static_cast<uint16_t>((request[6] << 8) | request[7]);
    if (log >= 0) WriteAll(log, std::to_string(id) + " " + std::to_string(seq) + "\n");
    // Requests are counted per identifier so that OtherTypeOnSecond can single out the second of
    // each; the counts last as long as the responder does.
    const int nth = ++requestsOf[id];

    // The reply copies the request's ICMP message, keeping identifier, sequence and data; only the
    // type changes, and Send recomputes the checksum.
    std::vector<uint8_t> reply(request, static_cast<const uint8_t*>(packet) + size);
    reply[0] = kEchoReply;
    switch (responder.Answer) {
      case IcmpAnswer::ForeignEchoes:
        ForeignEchoes(fd, from, reply);
        break;
      case IcmpAnswer::ForeignEchoesThenEcho:
        ForeignEchoes(fd, from, reply);
        Send(fd, from, reply);
        break;
      case IcmpAnswer::Error:
        Send(fd, from, OtherType(responder.Type, responder.Code, packet, size, request));
        break;
      case IcmpAnswer::OtherTypeOnSecond:
        if (nth == 2)
          Send(fd, from, OtherType(responder.Type, responder.Code, packet, size, request));
        else
          Send(fd, from, reply);
        break;
    }
  }
}

// Computed once per process; unshare is tried in a forked child so that the test process keeps its
// own namespace.
std::string NoPrivateNetworkReason() {
  static const std::string reason = [] {
    if (::geteuid() != 0) return std::string("needs root: network namespaces and raw ICMP sockets");
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(::unshare(CLONE_NEWNET) == 0 ? 0 : 1);
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
      return std::string("network namespaces are not available to this process");
    return std::string();
  }();
  return reason;
}

std::string InPrivateNetwork(const PrivateNetwork& network,
                             const std::function<std::string()>& body) {
  int out[2];
  // Every child output, result or failure text, travels through this pipe.
  if (::pipe2(out, O_CLOEXEC) != 0) return "child: no pipe";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(out[0]);
    // Reports the failed step with errno and exits 1 before the body runs.
    auto fail = [&](const char* what) {
      WriteAll(out[1], std::string("child: ") + what + ": " + std::strerror(errno));
      ::_exit(1);
    };
    if (::unshare(CLONE_NEWNET) != 0) fail("unshare");
    if (!LoopbackUp()) fail("loopback");
    if (!WriteSysctl("/proc/sys/net/ipv4/icmp_echo_ignore_all", network.EchoIgnoreAll ? "1" : "0"))
      fail("icmp_echo_ignore_all");
    if (!WriteSysctl("/proc/sys/net/ipv4/ping_group_range", network.PingGroupRange))
      fail("ping_group_range");
    pid_t responder = -1;
    if (network.Responder) {
      int ready[2];
      if (::pipe2(ready, O_CLOEXEC) != 0) fail("pipe");
      // Forked after loopback and the sysctls so it lives in the new namespace, and before the
      // capability drop so it keeps CAP_NET_RAW.
      responder = ::fork();
      if (responder == 0) {
        ::close(ready[0]);
        ::close(out[1]);
        ServeIcmpRequests(*network.Responder, ready[1]);
      }
      ::close(ready[1]);
      char c = 0;
      // Blocks until the responder listens; end of file means it died first.
      if (responder < 0 || ::read(ready[0], &c, 1) != 1) fail("responder");
      ::close(ready[0]);
    }
    if (network.DropRawSockets && !DropRawSockets()) fail("capset");
    std::string result;
    // Exceptions become the result text instead of escaping into the forked copy of the test
    // runner.
    try {
      result = body();
    } catch (const Exception& e) {
      result = std::string("exception ") + e.ClassName() + ": " + e.what();
    } catch (const std::exception& e) {
      result = std::string("exception: ") + e.what();
    }
    // The responder never returns on its own, so it is killed and reaped before the child exits.
    if (responder > 0) {
      ::kill(responder, SIGKILL);
      ::waitpid(responder, nullptr, 0);
    }
    WriteAll(out[1], result);
    ::_exit(0);
  }
  ::close(out[1]);
  // Reads until every write end is closed, which means the child has exited.
  std::string result;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) result.append(buffer, n);
  ::close(out[0]);
  int status = 0;
  // A failed fork still gets here safely: out[1] was already closed, so the read returned at once.
  if (pid < 0) return "child: fork failed";
  ::waitpid(pid, &status, 0);
  // A bad exit without a "child:" text, such as a crash in the body, gets that prefix so callers
  // can still recognise the failure.
  if ((!WIFEXITED(status) || WEXITSTATUS(status) != 0) && result.rfind("child:", 0) != 0)
    result = "child: ended abnormally; " + result;
  return result;
}

}  // namespace korvane::testkit
