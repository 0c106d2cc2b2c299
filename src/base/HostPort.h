// A server or listening address as settings write it: "host", "host:port",
// "[IPv6]" or "[IPv6]:port". One reading for every setting of that form, so
// they all take and refuse the same texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// Why a text is not of that form.
enum class THostPortFault {
  None,
  MissingBracket,    // "[" without "]"
  TextAfterBracket,  // "[v6]" followed by something else than ":port"
  UnbracketedIPv6,   // more than one ":" outside brackets
  EmptyHost,
  BadPort,  // not a whole number from 1 to 65535 (at most five digits)
};

struct THostPort {
  std::string Host;              // without the brackets
  std::optional<uint16_t> Port;  // absent when the text names none
};

// Splits `text` into `out`; THostPortFault::None when it is of the form.
THostPortFault SplitHostPort(std::string_view text, THostPort& out);

}  // namespace korvane
