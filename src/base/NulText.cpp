/*
 * Detects NUL bytes in text, builds the French message refusing them, and writes them visibly as
 * \0 for messages.
 */
#include "base/NulText.h"

namespace korvane {

bool HasNul(std::string_view text) {
  return text.find('\0') != std::string_view::npos;
}

std::string NulRefused(std::string_view where) {
  return "Caractère NUL refusé dans " + std::string(where);
}

std::string ShowNul(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  for (char c : text) {
    if (c == '\0')
      out += "\\0";
    else
      out += c;
  }
  return out;
}

}  // namespace korvane
