// An ICMP that answers from a script, and a scope that installs one, so that
// the ping check can be driven without a network.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Icmp.h"

namespace korvane::platform {

class FakeIcmp : public IIcmp {
 public:
  // The answers of the requests in order; past its end every request times out.
  std::vector<EchoReply> Script;
  // When set, opening a series fails with this ESocketError message.
  std::string OpenError;

  // What the check did: the addresses it opened series to, and the time-out
  // of each request it sent.
  std::vector<std::string> Opened;
  std::vector<uint32_t> Timeouts;

  std::unique_ptr<IEchoClient> OpenEchoClient(const IpAddress& to) override {
    if (!OpenError.empty()) throw ESocketError(OpenError);
    Opened.push_back(to.ToString());
    return std::make_unique<Client>(*this);
  }

  // An answer as the system gives it for a request of sequence `seq`.
  static EchoReply Answer(EchoStatus status, uint16_t seq, const std::string& from = "127.0.0.1",
                          uint8_t ttl = 64, uint32_t ms = 1) {
    EchoReply r;
    r.Status = status;
    r.Sequence = seq;
    if (status == EchoStatus::TimedOut) return r;
    r.Bytes = 64;
    r.From = from;
    r.Ttl = ttl;
    r.TimeMs = ms;
    return r;
  }

 private:
  class Client : public IEchoClient {
   public:
    explicit Client(FakeIcmp& icmp) : icmp_(icmp) {}
    EchoReply Echo(uint32_t timeoutMs) override {
      const size_t i = icmp_.Timeouts.size();
      icmp_.Timeouts.push_back(timeoutMs);
      if (i < icmp_.Script.size()) return icmp_.Script[i];
      EchoReply r;
      r.Sequence = static_cast<uint16_t>(i + 1);
      r.TimeMs = timeoutMs;
      return r;
    }

   private:
    FakeIcmp& icmp_;
  };
};

// Installs an ICMP for the life of a scope (tests).
class ScopedIcmp {
 public:
  explicit ScopedIcmp(IIcmp& icmp) : previous_(SetIcmp(&icmp)) {}
  ~ScopedIcmp() { SetIcmp(previous_); }
  ScopedIcmp(const ScopedIcmp&) = delete;
  ScopedIcmp& operator=(const ScopedIcmp&) = delete;

 private:
  IIcmp* previous_;
};

}  // namespace korvane::platform
