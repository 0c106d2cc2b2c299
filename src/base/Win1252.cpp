/*
 * Converts text between the agent's Windows-1252 bytes and UTF-8 or UTF-16, and applies the code
 * page's letter-case rules byte by byte. Only the 32 bytes 0x80 to 0x9F differ from ISO-8859-1, so
 * kHigh holds just their code points. CodePointOf and ByteOf translate through kHigh in both
 * directions, AppendUtf8 writes one code point out and NextCodePoint reads one in. The case
 * functions map each byte to one byte, so UpperCase, LowerCase and SameText keep a text's length.
 */
#include "base/Win1252.h"

#include <array>
#include <cstdint>

namespace korvane {
namespace {

// Code points of bytes 0x80 to 0x9F; 0 marks the five bytes the code page leaves free.
constexpr std::array<uint16_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// A byte outside 0x80..0x9F is its own code point. A free byte, whose table entry is 0, maps to
// the code point of the same value, so Win1252ToUtf8 keeps every byte.
uint32_t CodePointOf(unsigned char b) {
  if (b >= 0x80 && b <= 0x9F) return kHigh[b - 0x80] ? kHigh[b - 0x80] : b;
  return b;
}

// The inverse of CodePointOf, or -1 when the code page has no byte for cp. The 32-entry search
// runs only for code points outside the two ranges that map straight through.
int ByteOf(uint32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == cp) return 0x80 + i;
  // A code point in 0x80..0x9F that no table entry holds goes back to the byte of the same value,
  // which undoes CodePointOf for the free bytes.
  if (cp >= 0x80 && cp <= 0x9F) return static_cast<int>(cp);  // the free bytes round-trip
  return -1;
}

// Writes 1 to 4 bytes depending on the range of cp. Example: 0xE9 gives 0xC0|(0xE9>>6) = 0xC3,
// then 0x80|(0xE9&0x3F) = 0xA9. The callers in this file pass at most U+10FFFF.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The bytes 0xE0..0xFE sit 0x20 above their capitals at 0xC0..0xDE, so 0xE9 becomes 0xC9; 0xF7 is
// left as it is. The four lowercase letters whose capitals lie in 0x80..0x9F are listed one by
// one.
unsigned char UpperByte(unsigned char c) {
  if (c >= 'a' && c <= 'z') return c - 0x20;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
  switch (c) {
    case 0x9A:
      return 0x8A;  // š
    case 0x9C:
      return 0x8C;  // œ
    case 0x9E:
      return 0x8E;  // ž
    case 0xFF:
      return 0x9F;  // ÿ
    default:
      return c;
  }
}

// Mirrors UpperByte, so LowerByte(UpperByte(c)) gives back c for every byte that UpperByte
// changes.
unsigned char LowerByte(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c + 0x20;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  switch (c) {
    case 0x8A:
      return 0x9A;
    case 0x8C:
      return 0x9C;
    case 0x8E:
      return 0x9E;
    case 0x9F:
      return 0xFF;
    default:
      return c;
  }
}

}  // namespace

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(UpperByte(static_cast<unsigned char>(c)));
  return out;
}

std::string LowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(LowerByte(static_cast<unsigned char>(c)));
  return out;
}

// Bytes at 0x80 and above stay unchanged, whatever the code page makes of them.
std::string UpperCaseAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
  return out;
}

// Both sides are folded through LowerByte, so 0xC9 and 0xE9 compare equal. Texts of different
// lengths are never equal, because folding keeps the length.
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerByte(static_cast<unsigned char>(a[i])) != LowerByte(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Only the last end.size() bytes are compared; an empty end always matches.
bool EndsText(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && SameText(text.substr(text.size() - end.size()), end);
}

bool IsAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

bool NextCodePoint(std::string_view text, size_t& pos, uint32_t& cp) {
  const unsigned char c = static_cast<unsigned char>(text[pos]);
  const size_t len = c < 0x80 ? 1 : c < 0xC2 ? 0 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF5 ? 4 : 0;
  if (len == 0 || pos + len > text.size()) return false;
  // The mask 0x7F >> len keeps the lead byte's payload: 0x1F for two bytes, 0x0F for three, 0x07
  // for four.
  uint32_t v = len == 1 ? c : c & (0x7F >> len);
  for (size_t k = 1; k < len; ++k) {
    const unsigned char cc = static_cast<unsigned char>(text[pos + k]);
    if ((cc & 0xC0) != 0x80) return false;
    v = (v << 6) | (cc & 0x3F);
  }
  // The shortest form only, and only Unicode scalar values.
  static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  // Example: E0 80 80 decodes to v = 0, which is below kMin[3] = 0x800, so it is refused as
  // overlong. pos moves only on success, since the step that advances it comes last.
  if (v < kMin[len] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
  cp = v;
  pos += len;
  return true;
}

std::string Utf8ToWin1252(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size();) {
    uint32_t cp;
    if (!NextCodePoint(in, i, cp)) {
      out += '?';
      ++i;
      continue;
    }
    const int b = ByteOf(cp);
    out += b < 0 ? '?' : static_cast<char>(b);
  }
  return out;
}

std::string Win1252ToUtf8(std::string_view text) {
  std::string out;
  // One extra byte per eight is a guess at how many bytes need more than one UTF-8 byte; the
  // string grows past it if needed.
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) AppendUtf8(out, CodePointOf(static_cast<unsigned char>(c)));
  return out;
}

std::string Latin1ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) AppendUtf8(out, static_cast<unsigned char>(c));
  return out;
}

// utf8 is cleared first and may hold part of the text when false is returned. Example: D83D DE00
// gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
bool Utf16ToUtf8(std::string_view bytes, bool bigEndian, std::string& utf8) {
  if (bytes.size() % 2 != 0) return false;
  auto unit = [&](size_t i) {
    const auto a = static_cast<unsigned char>(bytes[i]),
               b = static_cast<unsigned char>(bytes[i + 1]);
    return bigEndian ? uint32_t(a << 8 | b) : uint32_t(b << 8 | a);
  };
  utf8.clear();
  for (size_t i = 0; i < bytes.size(); i += 2) {
    uint32_t cp = unit(i);
    if (cp >= 0xDC00 && cp <= 0xDFFF) return false;
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      // A high surrogate in the last unit reads low as 0, which fails the range check.
      const uint32_t low = i + 2 < bytes.size() ? unit(i + 2) : 0;
      if (low < 0xDC00 || low > 0xDFFF) return false;
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    AppendUtf8(utf8, cp);
  }
  return true;
}

}  // namespace korvane
