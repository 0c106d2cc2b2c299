/*
 * Classifies code points and short tokens for the XML well-formedness check. The name tests scan
 * small tables of inclusive code point ranges. FirstForbiddenCharacter walks the text one UTF-8
 * sequence at a time and stops at the first one that fails to decode or that IsXmlChar rejects.
 */
#include "support/XmlCharacters.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "base/Win1252.h"

namespace korvane::xml {
namespace {

using Range = std::pair<uint32_t, uint32_t>;

// Each pair is an inclusive range; IsNameChar accepts these ranges as well as those of kNameMore.
constexpr Range kNameStart[] = {
    {':', ':'},       {'A', 'Z'},       {'_', '_'},       {'a', 'z'},
    {0xC0, 0xD6},     {0xD8, 0xF6},     {0xF8, 0x2FF},    {0x370, 0x37D},
    {0x37F, 0x1FFF},  {0x200C, 0x200D}, {0x2070, 0x218F}, {0x2C00, 0x2FEF},
    {0x3001, 0xD7FF}, {0xF900, 0xFDCF}, {0xFDF0, 0xFFFD}, {0x10000, 0xEFFFF}};
constexpr Range kNameMore[] = {{'-', '-'},   {'.', '.'},     {'0', '9'},
                               {0xB7, 0xB7}, {0x300, 0x36F}, {0x203F, 0x2040}};

template <size_t N>
bool InRanges(uint32_t cp, const Range (&ranges)[N]) {
  // This is a linear scan over the 16 or 6 ranges of the given table.
  for (const Range& r : ranges)
    if (cp >= r.first && cp <= r.second) return true;
  return false;
}

}  // namespace

bool IsNameStart(uint32_t cp) {
  return InRanges(cp, kNameStart);
}
bool IsNameChar(uint32_t cp) {
  return IsNameStart(cp) || InRanges(cp, kNameMore);
}

bool IsXmlChar(uint32_t cp) {
  return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
         (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// 'b' gives 11 with hex and -1 without it.
int DigitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hex) return -1;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsVersionNumber(std::string_view v) {
  // "1.0" and "1.10" pass; "1." and "2.0" do not.
  return v.size() > 2 && v.substr(0, 2) == "1." &&
         std::all_of(v.begin() + 2, v.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsEncodingName(std::string_view e) {
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  // "UTF-8" passes; "8bit" and empty text do not.
  return !e.empty() && letter(e[0]) && std::all_of(e.begin(), e.end(), [&](char c) {
    return letter(c) || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
  });
}

bool IsPredefinedEntity(std::string_view name) {
  return name == "lt" || name == "gt" || name == "amp" || name == "apos" || name == "quot";
}

std::optional<XmlFault> FirstForbiddenCharacter(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    const size_t at = pos;
    uint32_t cp = 0;
    // at keeps the byte offset where the sequence begins, because pos is moved only by
    // NextCodePoint.
    if (!NextCodePoint(text, pos, cp)) return XmlFault{"séquence UTF-8 incorrecte", at};
    if (IsXmlChar(cp)) continue;
    char code[16];
    // A control character shows as, for example, "U+0001", and a noncharacter as "U+FFFE". The
    // 16-byte buffer holds any 32-bit value in this form.
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
    return XmlFault{std::string("caractère interdit ") + code, at};
  }
  return std::nullopt;
}

}  // namespace korvane::xml
