// ICMP echo over a raw socket, which needs root or CAP_NET_RAW, else over an
// ICMP datagram socket, which the system grants to the groups listed in
// net.ipv4.ping_group_range. A raw socket sees every ICMP message that reaches
// the host, so answers are matched to the series by identifier, sequence and
// data. On a datagram socket the system picks the identifier and hands over
// only echo replies that carry it; ICMP errors come through the socket's error
// queue, with the request they quote.
#include <arpa/inet.h>
#include <linux/errqueue.h>
#include <linux/icmp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>

#include "platform/Icmp.h"
#include "platform/posix/ErrnoText.h"
#include "platform/posix/IcmpMessages.h"
#include "platform/posix/UniqueHandle.h"

namespace korvane::platform {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr size_t kReceiveBuffer = 2048;  // more than any answer to our 64-byte requests
constexpr size_t kQuotingIpHeader = 20;  // the quoted IPv4 header of our request, no options

uint32_t ElapsedMs(SteadyClock::time_point since) {
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - since).count());
}

// What is left until `deadline`, for ppoll; zero once it has passed.
timespec Left(SteadyClock::time_point deadline) {
  const auto left = deadline - SteadyClock::now();
  if (left <= SteadyClock::duration::zero()) return timespec{0, 0};
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
  return timespec{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
}

std::string AddressText(const icmp::Ipv4& a) {
  IpAddress ip;
  std::copy(a.begin(), a.end(), ip.bytes.begin());
  return ip.ToString();
}

icmp::Ipv4 AddressOf(const sockaddr_in& sin) {
  icmp::Ipv4 a{};
  std::memcpy(a.data(), &sin.sin_addr, 4);
  return a;
}

// A header for recvmsg that reads into `iov`, the sender's address into
// `from` and the control messages into `control`.
msghdr MessageHeader(iovec& iov, sockaddr_in& from, char* control, size_t controlSize) {
  msghdr msg{};
  msg.msg_name = &from;
  msg.msg_namelen = sizeof from;
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = controlSize;
  return msg;
}

EchoStatus StatusOf(icmp::Match m) {
  switch (m) {
    case icmp::Match::Reply:
      return EchoStatus::Reply;
    case icmp::Match::Unreachable:
      return EchoStatus::Unreachable;
    case icmp::Match::TtlExceeded:
      return EchoStatus::TtlExceeded;
    default:
      return EchoStatus::NotEcho;
  }
}

bool Refused(int err) {
  return err == EPERM || err == EACCES;
}

class PosixEchoClient : public IEchoClient {
 public:
  PosixEchoClient(UniqueFd fd, bool datagram, const IpAddress& to)
      : fd_(std::move(fd)), datagram_(datagram) {
    std::copy(to.bytes.begin(), to.bytes.begin() + 4, request_.To.begin());
    std::random_device random;
    request_.Identifier = static_cast<uint16_t>(random());
    request_.CheckIdentifier = !datagram;
    for (uint8_t& b : request_.Data) b = static_cast<uint8_t>(random());
  }

  EchoReply Echo(uint32_t timeoutMs) override {
    request_.Sequence = ++sequence_;
    const std::vector<uint8_t> packet =
        icmp::EchoRequest(request_.Identifier, request_.Sequence, request_.Data);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    std::memcpy(&to.sin_addr, request_.To.data(), 4);

    const SteadyClock::time_point start = SteadyClock::now();
    const SteadyClock::time_point deadline = start + std::chrono::milliseconds(timeoutMs);
    if (::sendto(fd_.get(), packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&to),
                 sizeof to) < 0) {
      const int err = errno;
      throw ESocketError("Envoi de la requête d'écho ICMP vers " + AddressText(request_.To) +
                         " impossible : " + ErrnoText(err));
    }
    EchoReply reply;
    reply.Sequence = request_.Sequence;
    for (;;) {
      pollfd p{fd_.get(), POLLIN, 0};
      const timespec left = Left(deadline);
      const int n = ::ppoll(&p, 1, &left, nullptr);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        const int err = errno;
        throw ESocketError("Attente de la réponse ICMP impossible : " + ErrnoText(err));
      }
      if (n == 0) break;
      if ((p.revents & POLLERR) && ReadErrorQueue(reply)) break;
      if ((p.revents & POLLIN) && ReadMessage(reply)) break;
    }
    reply.TimeMs = ElapsedMs(start);
    return reply;
  }

 private:
  // One message of the socket's queue; true when it answers the request under
  // way, whose reply it then fills in.
  bool ReadMessage(EchoReply& reply) {
    uint8_t buffer[kReceiveBuffer];
    sockaddr_in from{};
    char control[CMSG_SPACE(sizeof(int))] = {};
    iovec iov{buffer, sizeof buffer};
    msghdr msg = MessageHeader(iov, from, control, sizeof control);
    const ssize_t n = ::recvmsg(fd_.get(), &msg, MSG_DONTWAIT);
    // A failure here is an error the queue reported already (datagram
    // sockets give it once more), or a message gone meanwhile.
    if (n < 0) return false;
    const size_t size = std::min(static_cast<size_t>(n), sizeof buffer);

    const uint8_t* message = buffer;
    size_t messageSize = size;
    uint8_t ttl = 0;
    icmp::Ipv4 sender = AddressOf(from);
    if (!datagram_) {
      icmp::IpHeader ip;
      if (!icmp::ReadIpHeader(buffer, size, ip)) return false;
      message += ip.Length;
      messageSize -= ip.Length;
      ttl = ip.Ttl;
      sender = ip.From;
    } else {
      ttl = TtlOf(msg);
    }
    const icmp::Match m = icmp::MatchMessage(message, messageSize, sender, request_);
    if (m == icmp::Match::Foreign) return false;
    reply.Status = StatusOf(m);
    reply.Type = messageSize > 0 ? message[0] : 0;
    reply.Code = messageSize > 1 ? message[1] : 0;
    reply.Bytes = static_cast<uint32_t>(messageSize);
    reply.From = AddressText(sender);
    reply.Ttl = ttl;
    return true;
  }

  // The errors the system holds for a datagram socket (raw sockets read them
  // as messages); true when one is about the request under way.
  bool ReadErrorQueue(EchoReply& reply) {
    for (;;) {
      uint8_t quoted[kReceiveBuffer];
      sockaddr_in from{};
      char control[512] = {};
      iovec iov{quoted, sizeof quoted};
      msghdr msg = MessageHeader(iov, from, control, sizeof control);
      const ssize_t n = ::recvmsg(fd_.get(), &msg, MSG_ERRQUEUE | MSG_DONTWAIT);
      if (n < 0) break;
      const sock_extended_err* ee = nullptr;
      for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_RECVERR)
          ee = reinterpret_cast<const sock_extended_err*>(CMSG_DATA(c));
      }
      if (ee == nullptr || ee->ee_origin != SO_EE_ORIGIN_ICMP) continue;
      const size_t size = std::min(static_cast<size_t>(n), sizeof quoted);
      const icmp::Match m = icmp::MatchQuotedRequest(ee->ee_type, quoted, size, request_);
      if (m == icmp::Match::Foreign) continue;
      const auto* offender = reinterpret_cast<const sockaddr_in*>(SO_EE_OFFENDER(ee));
      reply.Status = StatusOf(m);
      reply.Type = ee->ee_type;
      reply.Code = ee->ee_code;
      // The error message held its header, the IP header of our request and
      // what it quoted of our ICMP message.
      reply.Bytes = static_cast<uint32_t>(icmp::kHeaderSize + kQuotingIpHeader + size);
      reply.From = offender->sin_family == AF_INET ? AddressText(AddressOf(*offender))
                                                   : AddressText(AddressOf(from));
      reply.Ttl = TtlOf(msg);
      ClearPendingError();
      return true;
    }
    ClearPendingError();
    return false;
  }

  // The error the queue left pending on the socket, so that the next read
  // does not report it again.
  void ClearPendingError() {
    int err = 0;
    socklen_t len = sizeof err;
    ::getsockopt(fd_.get(), SOL_SOCKET, SO_ERROR, &err, &len);
  }

  static uint8_t TtlOf(msghdr& msg) {
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
      if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TTL) {
        int ttl = 0;
        std::memcpy(&ttl, CMSG_DATA(c), sizeof ttl);
        return static_cast<uint8_t>(ttl);
      }
    }
    return 0;
  }

  UniqueFd fd_;
  bool datagram_;
  icmp::Request request_;
  uint16_t sequence_ = 0;
};

void SetOption(int fd, int level, int name, const void* value, socklen_t size) {
  if (::setsockopt(fd, level, name, value, size) != 0) {
    const int err = errno;
    throw ESocketError("Réglage du socket ICMP impossible : " + ErrnoText(err));
  }
}

class PosixIcmp : public IIcmp {
 public:
  std::unique_ptr<IEchoClient> OpenEchoClient(const IpAddress& to) override {
    if (to.family != IpAddress::Family::IPv4)
      throw ESocketError("Ping limité à IPv4 : " + to.ToString());
    UniqueFd raw(::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP));
    if (raw) {
      // Echo requests reach a raw socket too, ours among them on loopback:
      // spare the series from reading them.
      icmp_filter filter{1u << icmp::kEchoRequest};
      SetOption(raw.get(), SOL_RAW, ICMP_FILTER, &filter, sizeof filter);
      return std::make_unique<PosixEchoClient>(std::move(raw), false, to);
    }
    const int rawErr = errno;
    if (!Refused(rawErr))
      throw ESocketError("Ouverture d'un socket ICMP brut impossible : " + ErrnoText(rawErr));
    UniqueFd datagram(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP));
    if (!datagram) {
      const int err = errno;
      if (Refused(err) || err == EPROTONOSUPPORT || err == ESOCKTNOSUPPORT)
        throw ESocketError(
            "Ping impossible : le système ne permet à ce processus aucun socket ICMP "
            "(un socket brut demande root ou la capacité CAP_NET_RAW, un socket datagramme "
            "un groupe du processus dans net.ipv4.ping_group_range)");
      throw ESocketError("Ouverture d'un socket ICMP datagramme impossible : " + ErrnoText(err));
    }
    const int on = 1;
    SetOption(datagram.get(), IPPROTO_IP, IP_RECVERR, &on, sizeof on);
    SetOption(datagram.get(), IPPROTO_IP, IP_RECVTTL, &on, sizeof on);
    return std::make_unique<PosixEchoClient>(std::move(datagram), true, to);
  }
};

}  // namespace

IIcmp& SystemIcmp() {
  static PosixIcmp icmp;
  return icmp;
}

}  // namespace korvane::platform
