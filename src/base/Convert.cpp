/*
 * Parses and formats text with fixed rules that do not depend on locale. It reads integers in
 * decimal or hexadecimal, bare unsigned digits and decimal floats, trims text and encodes Base64.
 * The Try functions return false on any malformed input; StrToInt throws EConvertError and
 * StrToIntDef falls back to a default.
 */
#include "base/Convert.h"

#include <charconv>

#include "base/Exceptions.h"

namespace korvane {

bool TryStrToInt(std::string_view s, int32_t& out) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  // Only leading spaces are skipped; any trailing character makes the parse fail.
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  int base = 10;
  if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // This rejects "", "-", "$" and "0x" with no digits after them.
  if (i >= s.size()) return false;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return false;
    v = v * base + d;
    // The bound keeps v*base within int64 and still admits a magnitude of 2147483648 for
    // "-2147483648".
    if (v > 0x100000000LL) return false;
  }
  // An unsigned hex value fills all 32 bits, so "$FFFFFFFF" gives -1, while "-$10" takes the
  // signed path and gives -16.
  if (base == 16 && v <= 0xFFFFFFFFLL && !negative) {  // hexadecimal may spell the sign bit
    out = static_cast<int32_t>(static_cast<uint32_t>(v));
    return true;
  }
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<int32_t>(v);
  return true;
}

int32_t StrToInt(std::string_view text) {
  int32_t v;
  if (!TryStrToInt(text, v))
    throw EConvertError("'" + std::string(text) + "' n'est pas une valeur entière correcte");
  return v;
}

int32_t StrToIntDef(std::string_view text, int32_t def) {
  int32_t v;
  return TryStrToInt(text, v) ? v : def;
}

bool TryDigitsToUInt32(std::string_view text, uint32_t& out) {
  if (text.empty()) return false;
  uint64_t v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    // The check after each digit keeps v far below uint64 overflow, so "4294967296" fails at its
    // last digit.
    v = v * 10 + static_cast<uint64_t>(c - '0');
    if (v > UINT32_MAX) return false;
  }
  out = static_cast<uint32_t>(v);
  return true;
}

bool TryStrToFloat(std::string_view s, double& out) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  // Checked here, then read by from_chars, which knows no "+" but would take
  // "inf", "nan" and hexadecimal forms.
  std::string text;
  if (i < s.size() && (s[i] == '-' || s[i] == '+'))
    if (s[i++] == '-') text += '-';
  size_t digits = 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9')
      ++digits;
    else if (c == '.' && !point)
      point = true;
    else
      break;
    text += c;
  }
  // At least one digit is needed, so ".5" and "5." parse and "." fails.
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    text += s[i++];
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) text += s[i++];
    size_t exponentDigits = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++exponentDigits) text += s[i];
    if (exponentDigits == 0) return false;
  }
  if (i != s.size()) return false;
  double v = 0;
  const char* end = text.data() + text.size();
  // An out-of-range value such as "1e999" makes from_chars report an error, and the parse then
  // fails.
  const auto [stop, error] = std::from_chars(text.data(), end, v);
  if (error != std::errc() || stop != end) return false;
  out = v;
  return true;
}

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return std::string(s.substr(b, e - b));
}

std::string_view TrimSpaces(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  size_t b = 0, e = s.size();
  while (b < e && space(s[b])) ++b;
  while (e > b && space(s[e - 1])) --e;
  // The view points into s, so it must not outlive the caller's text.
  return s.substr(b, e - b);
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Base64(std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
    uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
    if (n > 1) v |= static_cast<uint8_t>(bytes[i + 1]) << 8;
    if (n > 2) v |= static_cast<uint8_t>(bytes[i + 2]);
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    // One remaining byte pads twice, so "M" (0x4D) gives the indices 19 and 16, which is "TQ==".
    out += n > 1 ? kDigits[(v >> 6) & 63] : '=';
    out += n > 2 ? kDigits[v & 63] : '=';
  }
  return out;
}

}  // namespace korvane
