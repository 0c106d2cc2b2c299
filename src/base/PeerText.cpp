/*
 * Classifies bytes below 32 and 127 as control characters, and escapes them in peer text so it can
 * join messages.
 */
#include "base/PeerText.h"

namespace korvane {

bool IsControlCharacter(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F;
}

bool HasControlCharacter(std::string_view text) {
  for (const char c : text)
    if (IsControlCharacter(c)) return true;
  return false;
}

std::string PeerText(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\t' || c == '\r' || c == '\n') {
      out += ' ';
    } else if (IsControlCharacter(c)) {
      out += "\\x";
      out += kHex[u >> 4];
      // Worked case: byte 0x07 becomes "\x07". Bytes from 128 up are kept unchanged.
      out += kHex[u & 0x0F];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace korvane
