/*
 * Splits a "host", "host:port", "[v6]" or "[v6]:port" text into a host and an optional port, and
 * returns the first THostPortFault found. On a fault found after the host, out keeps that host.
 */
#include "base/HostPort.h"

namespace korvane {
namespace {

bool ReadPort(std::string_view digits, uint16_t& port) {
  // Five digits at most keep the value far from unsigned overflow. Leading zeros are accepted
  // ("00080" is 80), but 0 is refused.
  if (digits.empty() || digits.size() > 5) return false;
  unsigned value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value == 0 || value > 65535) return false;
  port = static_cast<uint16_t>(value);
  return true;
}

}  // namespace

THostPortFault SplitHostPort(std::string_view text, THostPort& out) {
  out = {};
  std::string_view rest;  // ":port" or nothing
  if (!text.empty() && text.front() == '[') {
    const size_t close = text.find(']');
    if (close == std::string_view::npos) return THostPortFault::MissingBracket;
    out.Host = std::string(text.substr(1, close - 1));
    rest = text.substr(close + 1);
    if (!rest.empty() && rest.front() != ':') return THostPortFault::TextAfterBracket;
  } else {
    const size_t colon = text.find(':');
    // Two colons outside brackets are taken as an IPv6 address.
    if (colon != std::string_view::npos && text.find(':', colon + 1) != std::string_view::npos)
      return THostPortFault::UnbracketedIPv6;
    out.Host = std::string(text.substr(0, colon));
    if (colon != std::string_view::npos) rest = text.substr(colon);
  }
  if (out.Host.empty()) return THostPortFault::EmptyHost;
  if (rest.empty()) return THostPortFault::None;
  uint16_t port = 0;
  // Skips the ':'. Worked case: "host:" leaves no digits and gives BadPort.
  if (!ReadPort(rest.substr(1), port)) return THostPortFault::BadPort;
  out.Port = port;
  return THostPortFault::None;
}

}  // namespace korvane
