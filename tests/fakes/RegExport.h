// Registry exports as the registry editor writes them, for the tests of their
// reading.
#pragma once

#include <string>

namespace korvane::testkit {

// UTF-16 LE with byte order mark, as the registry editor saves version 5 exports.
inline std::string Utf16Le(const std::u16string& text) {
  std::string out = "\xFF\xFE";
  for (char16_t c : text) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

}  // namespace korvane::testkit
