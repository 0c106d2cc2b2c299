// ICMP echo through the system's ICMP service (IcmpSendEcho of iphlpapi),
// which needs no privilege. The service picks the identifier and hands over
// only what answers its own request, so the series has nothing to sort out;
// it reports what came back as a status, from which the ICMP type and code of
// the answer are read.
// Winsock first, and iphlpapi.h before icmpapi.h, which uses its types.
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <icmpapi.h>
// clang-format on

#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "platform/Icmp.h"
#include "platform/win32/Win32Common.h"

namespace korvane::platform {
namespace {

using SteadyClock = std::chrono::steady_clock;
using UniqueIcmpHandle = UniqueWinHandle<::IcmpCloseHandle, -1>;

constexpr size_t kHeaderSize = 8;    // ICMP type, code, checksum, identifier, sequence
constexpr size_t kDataSize = 56;     // data of each request, as other pings send
constexpr size_t kCookieSize = 8;    // the series' own first data bytes
constexpr size_t kQuotingSize = 28;  // an error's quote: our IPv4 header and 8 bytes of our request

uint32_t ElapsedMs(SteadyClock::time_point since) {
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - since).count());
}

// What came back, by the service's status: the echo status and the ICMP type
// and code of the answer.
struct Answer {
  EchoStatus Status;
  uint8_t Type;
  uint8_t Code;
};

// The statuses that tell of an answer, with what it was.
constexpr struct {
  ULONG Status;
  Answer What;
} kAnswers[] = {
    {IP_SUCCESS, {EchoStatus::Reply, 0, 0}},
    {IP_REQ_TIMED_OUT, {EchoStatus::TimedOut, 0, 0}},
    {IP_DEST_NET_UNREACHABLE, {EchoStatus::Unreachable, 3, 0}},
    {IP_DEST_HOST_UNREACHABLE, {EchoStatus::Unreachable, 3, 1}},
    {IP_DEST_PROT_UNREACHABLE, {EchoStatus::Unreachable, 3, 2}},
    {IP_DEST_PORT_UNREACHABLE, {EchoStatus::Unreachable, 3, 3}},
    // destination unreachable, fragmentation needed
    {IP_PACKET_TOO_BIG, {EchoStatus::Unreachable, 3, 4}},
    {IP_TTL_EXPIRED_TRANSIT, {EchoStatus::TtlExceeded, 11, 0}},
    {IP_TTL_EXPIRED_REASSEM, {EchoStatus::TtlExceeded, 11, 1}},
    {IP_SOURCE_QUENCH, {EchoStatus::NotEcho, 4, 0}},
    {IP_PARAM_PROBLEM, {EchoStatus::NotEcho, 12, 0}},
};

// The statuses of the service that tell of a request that could not go out.
constexpr ULONG kNotSent[] = {IP_BAD_REQ,       IP_BAD_ROUTE,      IP_BAD_DESTINATION,
                              IP_BUF_TOO_SMALL, IP_NO_RESOURCES,   IP_BAD_OPTION,
                              IP_HW_ERROR,      IP_OPTION_TOO_BIG, IP_GENERAL_FAILURE};

// What came back, by the service's status. False for a status that tells of no
// answer but of a request that could not go out.
bool AnswerOf(ULONG status, Answer& a) {
  for (const auto& known : kAnswers) {
    if (known.Status != status) continue;
    a = known.What;
    return true;
  }
  for (const ULONG notSent : kNotSent)
    if (notSent == status) return false;
  // Another status of the service is an answer of some other kind; a system
  // error code is a request that did not go out.
  if (status <= IP_STATUS_BASE || status > IP_GENERAL_FAILURE) return false;
  a = {EchoStatus::NotEcho, 0, 0};
  return true;
}

std::string AddressText(ULONG address) {
  IpAddress ip;
  std::memcpy(ip.bytes.data(), &address, 4);
  return ip.ToString();
}

class Win32EchoClient : public IEchoClient {
 public:
  Win32EchoClient(UniqueIcmpHandle handle, const IpAddress& to) : handle_(std::move(handle)) {
    std::memcpy(&to_, to.bytes.data(), 4);
    std::random_device random;
    for (size_t i = 0; i < kDataSize; ++i)
      data_[i] = i < kCookieSize ? static_cast<uint8_t>(random()) : static_cast<uint8_t>(i);
  }

  EchoReply Echo(uint32_t timeoutMs) override {
    EchoReply reply;
    reply.Sequence = ++sequence_;
    // The reply, the data it echoes, an ICMP error's quote and the status block
    // the service appends.
    std::vector<uint8_t> buffer(sizeof(ICMP_ECHO_REPLY) + kDataSize + 8 + 64, 0);
    const SteadyClock::time_point start = SteadyClock::now();
    const DWORD n = ::IcmpSendEcho(handle_.get(), to_, data_, static_cast<WORD>(kDataSize), nullptr,
                                   buffer.data(), static_cast<DWORD>(buffer.size()), timeoutMs);
    const auto* r = reinterpret_cast<const ICMP_ECHO_REPLY*>(buffer.data());
    // No reply: the status is the error; an error answer may have filled the
    // buffer all the same (its address is then set).
    const ULONG status = n > 0 ? r->Status : ::GetLastError();
    Answer a{};
    if (!AnswerOf(status, a))
      throw ESocketError("Envoi de la requête d'écho ICMP vers " + AddressText(to_) +
                         " impossible : " + SystemErrorText(status));
    reply.Status = a.Status;
    reply.Type = a.Type;
    reply.Code = a.Code;
    if (a.Status != EchoStatus::TimedOut) {
      if (a.Status == EchoStatus::Reply)
        reply.Bytes = static_cast<uint32_t>(kHeaderSize + r->DataSize);
      else  // the service keeps the error message to itself: the least it held
        reply.Bytes = static_cast<uint32_t>(kHeaderSize + kQuotingSize);
      if (r->Address != 0) reply.From = AddressText(r->Address);
      reply.Ttl = r->Options.Ttl;
    }
    reply.TimeMs = ElapsedMs(start);
    return reply;
  }

 private:
  UniqueIcmpHandle handle_;
  IPAddr to_ = 0;
  uint8_t data_[kDataSize] = {};
  uint16_t sequence_ = 0;
};

class Win32Icmp : public IIcmp {
 public:
  std::unique_ptr<IEchoClient> OpenEchoClient(const IpAddress& to) override {
    if (to.family != IpAddress::Family::IPv4)
      throw ESocketError("Ping limité à IPv4 : " + to.ToString());
    UniqueIcmpHandle handle(::IcmpCreateFile());
    if (!handle)
      throw ESocketError("Ouverture du service ICMP impossible : " +
                         SystemErrorText(::GetLastError()));
    return std::make_unique<Win32EchoClient>(std::move(handle), to);
  }
};

}  // namespace

IIcmp& SystemIcmp() {
  static Win32Icmp icmp;
  return icmp;
}

}  // namespace korvane::platform
