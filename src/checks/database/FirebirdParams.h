// The names of the database parameters a settings file may hand to a
// connection: every parameter of the client library's header, each with the
// kind of value the server reads for it.
#pragma once

#include <span>
#include <string_view>

namespace korvane {

enum class TDpbKind {
  Text,    // the value's bytes, at most 255
  Number,  // a signed 32-bit integer, four bytes
  Byte,    // an integer from 0 to 255, one byte
  Flag,    // no value: the name alone says it
};

struct TDpbName {
  const char* Name;  // without the isc_dpb_ prefix, lower case
  unsigned char Code;
  TDpbKind Kind;
};

// The whole table, in the order of the codes.
std::span<const TDpbName> DpbNames();
// The entry of a name written with or without the prefix, letter case
// ignored; nullptr when there is none.
const TDpbName* FindDpbName(std::string_view name);

}  // namespace korvane
