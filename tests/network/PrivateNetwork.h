// Private networks for the ICMP tests: a child process in a network namespace
// of its own that holds nothing but loopback, so that nothing a test sends can
// leave the machine, and whose ICMP settings the test chooses without
// touching the station's. An ICMP responder can serve inside it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace korvane::testkit {

// How the responder answers each echo request that reaches its namespace.
enum class IcmpAnswer {
  // Echo replies that are not this request's: another identifier, another
  // sequence, other data; what other programs' echo traffic looks like.
  ForeignEchoes,
  ForeignEchoesThenEcho,  // the same, then the request's own echo reply
  Error,                  // an ICMP error of Type and Code quoting the request
  // An echo reply to every request of an identifier but its second, which
  // gets a message of Type (and Code) instead: an error quoting the request
  // for the error types, else a message with the request's identifier and
  // sequence.
  OtherTypeOnSecond,
};

struct IcmpResponder {
  IcmpAnswer Answer = IcmpAnswer::ForeignEchoes;
  uint8_t Type = 0;
  uint8_t Code = 0;
  // When set, one line "identifier sequence" per request received is appended.
  std::string RequestLog;
};

// Serves echo requests with a raw socket until killed; writes one byte to
// `readyFd` (when not -1) once it listens. The system's own echo replies must
// be off (icmp_echo_ignore_all) for its answers to be the only ones.
[[noreturn]] void ServeIcmpRequests(const IcmpResponder& responder, int readyFd);

struct PrivateNetwork {
  bool EchoIgnoreAll = false;          // the system answers no echo request itself
  std::string PingGroupRange = "1 0";  // the groups allowed ICMP datagram sockets
  bool DropRawSockets = false;         // the body runs without CAP_NET_RAW
  std::optional<IcmpResponder> Responder;
};

// Why this process cannot make private networks; empty when it can (root).
std::string NoPrivateNetworkReason();

// Runs `body` in a child process inside a new private network and gives what
// it returned, or a text beginning with "child:" when the child failed.
std::string InPrivateNetwork(const PrivateNetwork& network,
                             const std::function<std::string()>& body);

}  // namespace korvane::testkit
